// SPDX-License-Identifier: MIT
#pragma once

// The console's reads, as the dialogue uses them; the rules for a price's
// value are in price.h. Input is a stream of items separated by white space;
// every read first skips white space, takes exactly the characters its
// grammar allows, and leaves the first character that cannot continue the
// item pending. No locale is involved anywhere.
//
// A read fails by setting failbit on the stream and storing nothing; while
// the stream is not good (failed, or at end of input), or the output tied to
// it has failed for good (it is bad), every read fails at once without
// touching the input: nobody would see the prompt that the read answers.
// Reading up to the end of input sets eofbit, as the standard extractors do.

#include <cstdint>
#include <iosfwd>
#include <span>

namespace console {

// Takes the next single character.
bool readChoice(std::istream& in, char& choice);

// Takes the next word: every byte up to white space or end of input. The
// first `word.size() - 1` bytes are stored and terminated; the rest of a
// longer word is consumed and dropped. On failure the word is left empty.
// `word` has room for the terminator at least.
bool readWord(std::istream& in, std::span<char> word);

// Takes [+-]digits, leading zeros of any length allowed. A value outside
// the 32-bit range consumes all its digits and fails.
bool readInt32(std::istream& in, std::int32_t& value);

// Takes [+-]digits[.digits] (at least one digit in all) and an optional
// exponent [eE][+-]digits. The value is read with double range and narrowed
// to float, so 1e39 is stored as infinity; it fails only when the double
// would be infinite or when non-zero digits round to zero in double. An
// exponent letter without a digit after it fails, its characters consumed.
bool readPrice(std::istream& in, float& value);

}  // namespace console
