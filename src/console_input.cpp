// SPDX-License-Identifier: MIT
#include "console_input.h"

#include <charconv>
#include <cstddef>
#include <istream>
#include <streambuf>
#include <system_error>

#include "price.h"

namespace console {
namespace {

using Traits = std::char_traits<char>;
constexpr int endOfInput = Traits::eof();

// What isspace() takes for white space in the C locale, whatever the
// program's locale: space, tab, line feed, vertical tab, form feed,
// carriage return.
bool isCLocaleSpace(int c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(int c) noexcept
{
    return c >= '0' && c <= '9';
}

// Walks over the characters of an item. Each is taken from the input when
// it is reached, and finish() puts back the first one that does not belong
// to the item, so that it stays pending. Taking each character and putting
// back only the last is cheaper than peeking at every one.
class Cursor {
public:
    explicit Cursor(std::streambuf& input) : input_(input), current_(input.sbumpc()) {}
    [[nodiscard]] int current() const noexcept { return current_; }
    int advance() { return current_ = input_.sbumpc(); }
    // Returns the character that stays pending: endOfInput, or the one put back.
    int finish()
    {
        if (current_ != endOfInput) {
            input_.sungetc();
        }
        return current_;
    }

private:
    std::streambuf& input_;
    int current_;
};

// Starts a read: gives up at once on a stream that is not good, or whose
// tied output has failed for good (nobody would see the prompt it answers),
// flushes the tied output so that a prompt is visible before the program
// waits, and skips white space. Returns the input positioned at the item's
// first character, or nullptr, with the stream failed, when no item is left.
std::streambuf* beginRead(std::istream& in)
{
    std::ostream* const tied = in.tie();
    // A stream without a buffer is bad from the start, so a tied stream
    // that passes has one.
    if (!in.good() || (tied != nullptr && tied->bad())) {
        in.setstate(std::ios_base::failbit);
        return nullptr;
    }
    // Straight to the tied stream's buffer, as console_output.cpp writes
    // lines: its sentry and state would only add work.
    if (tied != nullptr) {
        tied->rdbuf()->pubsync();
    }
    std::streambuf* input = in.rdbuf();
    Cursor cursor(*input);
    while (cursor.current() != endOfInput && isCLocaleSpace(cursor.current())) {
        cursor.advance();
    }
    if (cursor.finish() == endOfInput) {
        in.setstate(std::ios_base::eofbit | std::ios_base::failbit);
        return nullptr;
    }
    return input;
}

// Ends a word or number read: records the end of input if the item reached it,
// and fails the stream if the item is not to be stored.
bool finishRead(std::istream& in, int pending, bool stored)
{
    std::ios_base::iostate state = std::ios_base::goodbit;
    if (pending == endOfInput) {
        state |= std::ios_base::eofbit;
    }
    if (!stored) {
        state |= std::ios_base::failbit;
    }
    in.setstate(state);
    return stored;
}

// Takes a number's optional sign, '+' or '-'. Returns whether it was '-';
// without a sign the cursor is left where it was.
bool takeSign(Cursor& cursor)
{
    const int c = cursor.current();
    if (c == '+' || c == '-') {
        cursor.advance();
    }
    return c == '-';
}

// Ten significant digits cover the 32-bit range; an eleventh means the
// value is out of range whatever the digits are.
constexpr std::size_t int32Digits = 10;

// An integer's characters as scanned from the stream, ready for from_chars:
// an optional '-' and the significant digits. Leading zeros are never kept,
// so the buffer holds every integer in range, however many digits were typed.
struct ScannedInt32 {
    char text[1 + int32Digits];  // only the first length are ever read
    std::size_t length = 0;
    bool hasDigit = false;
    bool tooLong = false;

    void push(char c) noexcept { text[length++] = c; }
};

ScannedInt32 scanInt32(std::streambuf& input, int& pending)
{
    ScannedInt32 scanned;
    Cursor cursor(input);
    if (takeSign(cursor)) {
        scanned.push('-');
    }
    std::size_t significant = 0;
    for (int c = cursor.current(); c != endOfInput && isDigit(c); c = cursor.advance()) {
        scanned.hasDigit = true;
        if (c == '0' && significant == 0) {
            continue;
        }
        if (significant == int32Digits) {
            scanned.tooLong = true;
            continue;
        }
        scanned.push(static_cast<char>(c));
        ++significant;
    }
    if (scanned.hasDigit && significant == 0) {
        scanned.push('0');
    }
    pending = cursor.finish();
    return scanned;
}

struct ScannedDecimal {
    DecimalDigits digits;
    bool hasDigit = false;
    bool complete = true;  // false when an exponent letter lacks its digits
};

ScannedDecimal scanDecimal(std::streambuf& input, int& pending)
{
    ScannedDecimal scanned;
    Cursor cursor(input);
    if (takeSign(cursor)) {
        scanned.digits.setNegative();
    }
    int c = cursor.current();
    for (; c != endOfInput && isDigit(c); c = cursor.advance()) {
        scanned.hasDigit = true;
        scanned.digits.addIntegerDigit(static_cast<char>(c));
    }
    if (c == '.') {
        for (c = cursor.advance(); c != endOfInput && isDigit(c); c = cursor.advance()) {
            scanned.hasDigit = true;
            scanned.digits.addFractionDigit(static_cast<char>(c));
        }
    }
    if (scanned.hasDigit && (c == 'e' || c == 'E')) {
        cursor.advance();
        const bool negativeExponent = takeSign(cursor);
        c = cursor.current();
        scanned.complete = c != endOfInput && isDigit(c);
        for (; c != endOfInput && isDigit(c); c = cursor.advance()) {
            scanned.digits.addExponentDigit(static_cast<char>(c));
        }
        if (negativeExponent) {
            scanned.digits.negateExponent();
        }
    }
    pending = cursor.finish();
    return scanned;
}

}  // namespace

bool readChoice(std::istream& in, char& choice)
{
    std::streambuf* input = beginRead(in);
    if (input == nullptr) {
        return false;
    }
    choice = Traits::to_char_type(input->sbumpc());
    return true;
}

bool readWord(std::istream& in, std::span<char> word)
{
    word[0] = '\0';
    std::streambuf* input = beginRead(in);
    if (input == nullptr) {
        return false;
    }
    const std::size_t storable = word.size() - 1;
    std::size_t length = 0;
    Cursor cursor(*input);
    for (int c = cursor.current(); c != endOfInput && !isCLocaleSpace(c); c = cursor.advance()) {
        if (length < storable) {
            word[length++] = Traits::to_char_type(c);
        }
    }
    word[length] = '\0';
    return finishRead(in, cursor.finish(), true);
}

bool readInt32(std::istream& in, std::int32_t& value)
{
    std::streambuf* input = beginRead(in);
    if (input == nullptr) {
        return false;
    }
    int pending = endOfInput;
    const ScannedInt32 scanned = scanInt32(*input, pending);
    std::int32_t converted = 0;
    bool stored = scanned.hasDigit && !scanned.tooLong &&
                  std::from_chars(scanned.text, scanned.text + scanned.length, converted).ec == std::errc{};
    if (stored) {
        value = converted;
    }
    return finishRead(in, pending, stored);
}

bool readPrice(std::istream& in, float& value)
{
    std::streambuf* input = beginRead(in);
    if (input == nullptr) {
        return false;
    }
    int pending = endOfInput;
    const ScannedDecimal scanned = scanDecimal(*input, pending);
    const bool stored = scanned.hasDigit && scanned.complete && scanned.digits.toPrice(value);
    return finishRead(in, pending, stored);
}

}  // namespace console
