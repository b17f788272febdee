// SPDX-License-Identifier: MIT
#include <cstdio>
#include <iostream>

#include "line_input.h"
#include "menu.h"

int main()
{
    // Standard input and output are C stdio's streams underneath. Static
    // buffers mean nothing can fail to be allocated there; input from a file
    // arrives in blocks of this size, and output leaves in one write per
    // line, as the dialogue flushes every line it writes.
    static char inputBuffer[1 << 16];
    static char outputBuffer[1 << 16];
    std::setvbuf(stdin, inputBuffer, _IOFBF, sizeof inputBuffer);
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);

    static console::LineInput inputLines(stdin);
    std::istream input(&inputLines);
    input.tie(&std::cout);
    runConsole(input, std::cout);
    return 0;
}
