// SPDX-License-Identifier: MIT
// The standard streams where there is no POSIX: C's stdin and stdout, in the
// C library's own text mode (on Windows, each line feed leaves as CR LF and
// Ctrl+Z ends the input).
#include <cstddef>
#include <cstdio>

#include "console_streams.h"

namespace console {
namespace {

// stdin's own buffer, static so that nothing can fail to be allocated.
char stdinBuffer[1 << 16];

// Whether stdio refused to leave stdout unbuffered.
bool stdoutBuffered = false;

}  // namespace

StandardInput::StandardInput() noexcept
{
    // Should stdio refuse the buffer, it keeps one of its own, which serves
    // as well: underflow() takes a line at a time either way.
    static_cast<void>(std::setvbuf(stdin, stdinBuffer, _IOFBF, sizeof stdinBuffer));
}

// Takes at most one line: stdio would wait for its whole buffer to fill.
StandardInput::int_type StandardInput::underflow()
{
    std::size_t length = 0;
    while (length < sizeof buffer_) {
        const int c = std::getc(stdin);
        if (c == EOF) {
            break;
        }
        buffer_[length++] = static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    if (length == 0) {
        return traits_type::eof();
    }
    setg(buffer_, buffer_, buffer_ + length);
    return traits_type::to_int_type(buffer_[0]);
}

// Unbuffered, so that each put is one write. Should stdio keep its buffer,
// each put is flushed instead, so that a prompt is never held back.
StandardOutput::StandardOutput() noexcept
{
    stdoutBuffered = std::setvbuf(stdout, nullptr, _IONBF, 0) != 0;
}

// Returns fewer bytes than `count` when the output has failed.
std::streamsize StandardOutput::xsputn(const char_type* text, std::streamsize count)
{
    const std::size_t written = std::fwrite(text, 1, static_cast<std::size_t>(count), stdout);
    if (stdoutBuffered && std::fflush(stdout) != 0) {
        return 0;
    }
    return static_cast<std::streamsize>(written);
}

}  // namespace console
