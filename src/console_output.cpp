// SPDX-License-Identifier: MIT
#include "console_output.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <limits>
#include <ostream>
#include <streambuf>

#include "price.h"

namespace console {
namespace {

// Writes `line`, which ends with its newline, as every line is written
// (see console_output.h).
void writeWholeLine(std::ostream& out, std::string_view line)
{
    // Once the output has failed, nobody reads what follows. (A stream
    // without a buffer is bad from the start.)
    if (!out.good()) {
        return;
    }
    // Straight to the stream buffer: the stream's sentry would only add work.
    std::streambuf* const output = out.rdbuf();
    const auto size = static_cast<std::streamsize>(line.size());
    if (output->sputn(line.data(), size) != size || output->pubsync() != 0) {
        out.setstate(std::ios_base::badbit);
    }
}

// The listing line's own texts, around its four values.
constexpr std::string_view ordinalLabel = "NO: ";
constexpr std::string_view nameLabel = " | Naziv procesora: ";
constexpr std::string_view speedLabel = " | Brzina procesora: ";
constexpr std::string_view priceLabel = " | Cena procesora: ";
// A 32-bit integer's text: a sign and up to ten digits.
constexpr std::size_t int32TextCapacity = 1 + std::numeric_limits<std::int32_t>::digits10 + 1;
// Every piece at its longest and the newline, so that to_chars always has
// room for a number.
constexpr std::size_t listingLineCapacity = ordinalLabel.size() + int32TextCapacity + nameLabel.size() +
                                            listedNameCapacity + speedLabel.size() + int32TextCapacity +
                                            priceLabel.size() + priceTextCapacity + 1;

char* appendText(char* end, std::string_view text) noexcept
{
    return std::copy(text.begin(), text.end(), end);
}

}  // namespace

void writeLine(std::ostream& out, FixedText text)
{
    char line[FixedText::capacity + 1];
    const std::string_view view = text.view();
    std::copy(view.begin(), view.end(), line);
    line[view.size()] = '\n';
    writeWholeLine(out, {line, view.size() + 1});
}

void writeListingLine(std::ostream& out, const ListedRecord& record)
{
    // Built whole, so that it reaches the output in one write.
    char line[listingLineCapacity];  // only up to end is ever written out
    char* const limit = line + listingLineCapacity;
    char* end = appendText(line, ordinalLabel);
    end = std::to_chars(end, limit, record.ordinal).ptr;
    end = appendText(end, nameLabel);
    end = appendText(end, record.name);
    end = appendText(end, speedLabel);
    end = std::to_chars(end, limit, record.speed).ptr;
    end = appendText(end, priceLabel);
    end = formatPrice(end, record.price);
    *end++ = '\n';
    writeWholeLine(out, {line, static_cast<std::size_t>(end - line)});
}

}  // namespace console
