// SPDX-License-Identifier: MIT
#pragma once

#include <streambuf>

namespace console {

// The program's standard input and output as stream buffers. How they reach
// the system is the platform's own, and the build picks it: on POSIX systems
// straight through file descriptors 0 and 1; elsewhere through C's stdio,
// which on Windows keeps the console's text mode (CR LF line ends, and
// Ctrl+Z ending the input).

// On POSIX systems a stream that another program has made non-blocking is
// waited on, asleep, until it is ready: it is neither ended nor broken.

// Standard input. A refill never waits for more than the system has ready
// (on a terminal, the line typed), so an interactive user is never waited
// on beyond it, while input from a file arrives in large blocks. Its
// storage is part of the object: nothing is allocated.
class StandardInput : public std::streambuf {
public:
    StandardInput() noexcept;

protected:
    int_type underflow() override;

private:
    char buffer_[1 << 16];
};

// Standard output. Whatever is put leaves at once, in one write per call,
// so nothing ever waits to be flushed. Only puts of whole texts (sputn) are
// taken, as the dialogue puts each line whole; a put that takes fewer bytes
// than it was given means that the output has failed for good.
class StandardOutput : public std::streambuf {
public:
    StandardOutput() noexcept;

protected:
    std::streamsize xsputn(const char_type* text, std::streamsize count) override;
};

}  // namespace console
