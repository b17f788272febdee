// SPDX-License-Identifier: MIT
// The standard streams on POSIX systems: read(2) and write(2) on file
// descriptors 0 and 1, with no stdio layer in between. A terminal in its
// usual mode hands read(2) one line at a time.
#include <unistd.h>

#include <csignal>
#include <cstddef>

#include "console_streams.h"

namespace console {

StandardInput::StandardInput() noexcept = default;

// The program installs no signal handler, so neither read(2) nor write(2)
// is ever interrupted (EINTR): a failure is the stream's end.
StandardInput::int_type StandardInput::underflow()
{
    const ssize_t got = ::read(STDIN_FILENO, buffer_, sizeof buffer_);
    if (got <= 0) {
        return traits_type::eof();
    }
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(buffer_[0]);
}

// A reader that goes away is a write error like any other, such as a full
// disk: the write fails with EPIPE instead of the signal ending the program,
// whose exit status is always 0.
StandardOutput::StandardOutput() noexcept
{
    // It can fail only for a signal number that does not exist.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
}

std::streamsize StandardOutput::xsputn(const char_type* text, std::streamsize count)
{
    std::streamsize written = 0;
    while (written < count) {
        const ssize_t result = ::write(STDOUT_FILENO, text + written, static_cast<std::size_t>(count - written));
        if (result <= 0) {
            break;
        }
        written += result;
    }
    return written;
}

}  // namespace console
