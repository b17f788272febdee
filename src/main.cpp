#include <cstdio>
#include <iostream>

#include "processor_node.h"

int main()
{
    // The standard streams sit on C stdio. Giving stdio static buffers means
    // no allocation can fail in them, input from a file arrives in large
    // blocks, and output leaves in one write per flushed line.
    static char inputBuffer[1 << 16];
    static char outputBuffer[1 << 16];
    std::setvbuf(stdin, inputBuffer, _IOFBF, sizeof inputBuffer);
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);

    ProcessorNode::runConsole(std::cin, std::cout);
    return 0;
}
