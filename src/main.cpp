// SPDX-License-Identifier: MIT
#include <istream>
#include <ostream>

#include "console_streams.h"
#include "menu.h"

int main()
{
    // Static, so that nothing can fail to be allocated for them.
    static console::StandardInput standardInput;
    static console::StandardOutput standardOutput;
    std::istream input(&standardInput);
    std::ostream output(&standardOutput);
    input.tie(&output);
    runConsole(input, output);
    return 0;
}
