// SPDX-License-Identifier: MIT
// The standard output on POSIX systems: each put is one write(2), with no
// stdio layer in between.
#include <unistd.h>

#include <cerrno>

#include "stdio_buffers.h"

namespace console {

LineOutput::LineOutput() noexcept = default;

std::streamsize LineOutput::xsputn(const char_type* text, std::streamsize count)
{
    std::streamsize written = 0;
    while (written < count) {
        const ssize_t result = ::write(STDOUT_FILENO, text + written, static_cast<std::size_t>(count - written));
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result <= 0) {
            break;
        }
        written += result;
    }
    return written;
}

LineOutput::int_type LineOutput::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    const char_type character = traits_type::to_char_type(c);
    return xsputn(&character, 1) == 1 ? c : traits_type::eof();
}

}  // namespace console
