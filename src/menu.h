// SPDX-License-Identifier: MIT
#pragma once

#include <iosfwd>

// The whole dialogue: creates a head, runs the menu on it until the user
// leaves, then destroys the list. Writes nothing if the head cannot be
// created.
void runConsole(std::istream& in, std::ostream& out) noexcept;
