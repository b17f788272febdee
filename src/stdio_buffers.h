// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <streambuf>

namespace console {

// The console's standard streams as stream buffers. Input goes through C's
// stdio, which gives every platform its own console conventions (on
// Windows, in text mode, Ctrl+Z ends the input).

// A stream buffer over a C input stream. Each refill takes at most one
// line, so an interactive user is never waited on beyond the line typed,
// and the reads then take their characters from memory. Its storage is part
// of the object: nothing is allocated.
class LineInput : public std::streambuf {
public:
    explicit LineInput(std::FILE* source) noexcept : source_(source) {}

protected:
    int_type underflow() override;

private:
    std::FILE* source_;
    char line_[4096];
};

// A stream buffer over the standard output: whatever is put leaves at
// once, in one write per call, so there is never anything to flush; the
// dialogue puts each line whole. How it writes is the platform's own: on
// POSIX systems straight to the file descriptor, elsewhere through C's
// unbuffered stdout (on Windows that keeps the console's text mode).
class LineOutput : public std::streambuf {
public:
    LineOutput() noexcept;

protected:
    std::streamsize xsputn(const char_type* text, std::streamsize count) override;
    int_type overflow(int_type c) override;
};

}  // namespace console
