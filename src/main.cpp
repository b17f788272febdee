// SPDX-License-Identifier: MIT
#include <istream>
#include <ostream>

#include "console_streams.h"
#include "menu.h"

namespace {

// Static, so that nothing can fail to be allocated for them.
console::StandardInput standardInput;
console::StandardOutput standardOutput;

}  // namespace

int main()
{
    std::istream input(&standardInput);
    std::ostream output(&standardOutput);
    input.tie(&output);
    runConsole(input, output);
    return 0;
}
