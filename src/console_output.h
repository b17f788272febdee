// SPDX-License-Identifier: MIT
#pragma once

// The console's line writes, as the dialogue uses them; the rules for a
// price's text are in price.h. No locale is involved anywhere.
//
// Every line, its newline included, is written in one piece and flushed:
// one write per line on an unbuffered output. Once a write or a flush has
// failed, the stream is set bad and nothing more is written to it: whoever
// was to read it has gone, or there is no room left.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string_view>

namespace console {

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

// Writes `text` and a newline as one line.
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

// Writes a record's listing line, each value at its natural width and the
// price as formatPrice writes it:
//   NO: 1 | Naziv procesora: P4 | Brzina procesora: 800 | Cena procesora: 199.5
void writeListingLine(std::ostream& out, const ListedRecord& record);

}  // namespace console
