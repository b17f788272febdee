// SPDX-License-Identifier: MIT
#pragma once

// The dialogue driven in this process, through string streams: the whole
// output of a session as the dialogue itself writes it, which a test of the
// program compares with what the program wrote.
#include <sstream>
#include <string>

#include "menu.h"

namespace dialogue {

// What the program must write when `input` is its standard input.
inline std::string outputFor(const std::string& input)
{
    std::istringstream in(input);
    std::ostringstream out;
    runConsole(in, out);
    return out.str();
}

}  // namespace dialogue
