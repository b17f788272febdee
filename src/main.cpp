// SPDX-License-Identifier: MIT
#include <cstdio>
#include <istream>
#include <ostream>

#include "menu.h"
#include "stdio_buffers.h"

int main()
{
    // A static input buffer means nothing can fail to be allocated there;
    // input from a file arrives in blocks of this size. Output is not
    // buffered: the dialogue flushes every line it writes anyway, and each
    // line then leaves in one write of its own, with nothing left to flush.
    static char inputBuffer[1 << 16];
    std::setvbuf(stdin, inputBuffer, _IOFBF, sizeof inputBuffer);

    static console::LineInput inputLines(stdin);
    static console::LineOutput outputLines;
    std::istream input(&inputLines);
    std::ostream output(&outputLines);
    input.tie(&output);
    runConsole(input, output);
    return 0;
}
