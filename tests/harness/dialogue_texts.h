// SPDX-License-Identifier: MIT
#pragma once

// The dialogue's fixed output, as the end-to-end tests expect it.
#include <string>

namespace dialogue {

inline const std::string menu =
    "Izaberite opciju (unesite slovo i pritisnite ENTER)\n"
    "\n"
    "(a) Unos\n"
    "(b) Pregled\n"
    "(c) Brisanje\n"
    "(d) Pregled po brzini procesora\n"
    "(e) Izlaz\n"
    "\n";

inline const std::string recordPrompts =
    "Unesite ime\n"
    "Unesite brzinu\n"
    "Unesite cenu (ceo ili decimalan broj)\n";

inline const std::string ordinalPrompt = "Unesite redni broj\n";

inline const std::string notImplemented = "Nije implementirano\n";

// `text` `times` times over, for long sessions.
inline std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

}  // namespace dialogue
