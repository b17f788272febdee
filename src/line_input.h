// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <streambuf>

namespace console {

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

}  // namespace console
