// SPDX-License-Identifier: MIT
#pragma once

// The console's reads and line writes, as the dialogue uses them; the
// rules for a price's value and text are in price.h. Input is a stream of
// items separated by white space; every read first skips white space, takes
// exactly the characters its grammar allows, and leaves the first character
// that cannot continue the item pending. No locale is involved anywhere.
//
// A read fails by setting failbit on the stream and storing nothing; while
// the stream is not good (failed, or at end of input), or the output tied to
// it has failed for good (it is bad), every read fails at once without
// touching the input: nobody would see the prompt that the read answers.
// Reading up to the end of input sets eofbit, as the standard extractors do.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string_view>

namespace console {

// Space, tab, line feed, vertical tab, form feed, carriage return.
[[nodiscard]] bool isBlank(int c) noexcept;

// Writes `line`, which ends with its newline, in one piece and flushes it:
// one write per line on an unbuffered output. Once a write or a flush has
// failed, the stream is set bad and nothing more is written to it: whoever
// was to read it has gone, or there is no room left.
void writeWholeLine(std::ostream& out, std::string_view line);

// One of the dialogue's own texts: a string literal short enough, as the
// compiler checks, for its line to be built in place.
class FixedText {
public:
    static constexpr std::size_t capacity = 63;

    template <std::size_t Size>
    constexpr FixedText(const char (&text)[Size]) noexcept  // implicit: the dialogue passes literals
        : text_(text, Size - 1)
    {
        static_assert(Size - 1 <= capacity, "a dialogue text must fit writeLine's line");
    }
    [[nodiscard]] constexpr std::string_view view() const noexcept { return text_; }

private:
    std::string_view text_;
};

// Writes `text` and a newline as writeWholeLine does.
void writeLine(std::ostream& out, FixedText text);

// The longest name a listing line has room for.
inline constexpr std::size_t listedNameCapacity = 256;

// What a listing line shows of one record. `name` has at most
// listedNameCapacity bytes.
struct ListedRecord {
    std::int32_t ordinal;
    std::string_view name;
    std::int32_t speed;
    float price;
};

// Writes a record's listing line as writeWholeLine does, each value at its
// natural width and the price as formatPrice writes it:
//   NO: 1 | Naziv procesora: P4 | Brzina procesora: 800 | Cena procesora: 199.5
void writeListingLine(std::ostream& out, const ListedRecord& record);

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
