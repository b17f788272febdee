#include <cstdio>
#include <iostream>

#include "processor_node.h"

int main()
{
    // The standard streams sit on C stdio. A static input buffer cannot fail
    // to be allocated and makes input from a file arrive in large blocks.
    // Output needs no buffer at all: the dialogue hands over every line in
    // one piece and flushes it at once, so each line is one write as it is.
    static char inputBuffer[1 << 16];
    std::setvbuf(stdin, inputBuffer, _IOFBF, sizeof inputBuffer);
    std::setvbuf(stdout, nullptr, _IONBF, 0);

    ProcessorNode::runConsole(std::cin, std::cout);
    return 0;
}
