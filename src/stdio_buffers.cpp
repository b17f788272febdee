// SPDX-License-Identifier: MIT
#include "stdio_buffers.h"

namespace console {

// Refills line_ from source_ up to and including the next newline; a line longer than its 4096
// bytes arrives over several calls.
LineInput::int_type LineInput::underflow()
{
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    std::size_t length = 0;
    while (length < sizeof line_) {
        const int c = std::getc(source_);
        if (c == EOF) {
            break;
        }
        line_[length++] = static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    // Characters read before EOF are still delivered, so a last line without a newline is kept.
    if (length == 0) {
        return traits_type::eof();
    }
    setg(line_, line_, line_ + length);
    return traits_type::to_int_type(line_[0]);
}

}  // namespace console
