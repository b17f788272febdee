// SPDX-License-Identifier: MIT
// The standard output where there is no POSIX: C's stdout, unbuffered, so
// that each put is one write, in the C library's own text mode (on Windows,
// each line feed leaves as CR LF).
#include <cstdio>

#include "stdio_buffers.h"

namespace console {

LineOutput::LineOutput() noexcept
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

std::streamsize LineOutput::xsputn(const char_type* text, std::streamsize count)
{
    return static_cast<std::streamsize>(std::fwrite(text, 1, static_cast<std::size_t>(count), stdout));
}

LineOutput::int_type LineOutput::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    return std::fputc(c, stdout) == EOF ? traits_type::eof() : c;
}

}  // namespace console
