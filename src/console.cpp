// SPDX-License-Identifier: MIT
#include "console.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <istream>
#include <limits>
#include <ostream>
#include <streambuf>
#include <system_error>

namespace console {
namespace {

using Traits = std::char_traits<char>;
constexpr int endOfInput = Traits::eof();

bool isDigit(int c) noexcept { return c >= '0' && c <= '9'; }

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

// Starts a read: gives up at once on a stream that is not good, flushes
// the tied output so that a prompt is visible before the program waits,
// and skips white space. Returns the input positioned at the item's first
// character, or nullptr, with the stream failed, when no item is left.
std::streambuf* beginRead(std::istream& in)
{
    if (!in.good()) {
        in.setstate(std::ios_base::failbit);
        return nullptr;
    }
    if (std::ostream* tied = in.tie()) {
        tied->flush();
    }
    std::streambuf* input = in.rdbuf();
    Cursor cursor(*input);
    while (cursor.current() != endOfInput && isBlank(cursor.current())) {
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

// A number's characters as scanned from the stream, ready for from_chars.
// Leading zeros are never kept, so a bounded buffer holds every number the
// grammar allows, however many digits were typed.
template <std::size_t Capacity>
class NumberText {
public:
    void push(char c) noexcept { text_[length_++] = c; }
    [[nodiscard]] const char* begin() const noexcept { return text_; }
    [[nodiscard]] const char* end() const noexcept { return text_ + length_; }
    [[nodiscard]] char* cursor() noexcept { return text_ + length_; }
    [[nodiscard]] char* limit() noexcept { return text_ + Capacity; }
    void advanceTo(char* position) noexcept { length_ = static_cast<std::size_t>(position - text_); }

private:
    char text_[Capacity];  // only the first length_ characters are ever read
    std::size_t length_ = 0;
};

// Ten significant digits cover the 32-bit range; an eleventh means the
// value is out of range whatever the digits are.
constexpr std::size_t int32Digits = 10;

struct ScannedInt32 {
    NumberText<1 + int32Digits> text;  // optional '-', significant digits
    bool hasDigit = false;
    bool tooLong = false;
};

ScannedInt32 scanInt32(std::streambuf& input, int& pending)
{
    ScannedInt32 scanned;
    Cursor cursor(input);
    int c = cursor.current();
    if (c == '+' || c == '-') {
        if (c == '-') {
            scanned.text.push('-');
        }
        c = cursor.advance();
    }
    std::size_t significant = 0;
    for (; c != endOfInput && isDigit(c); c = cursor.advance()) {
        scanned.hasDigit = true;
        if (c == '0' && significant == 0) {
            continue;
        }
        if (significant == int32Digits) {
            scanned.tooLong = true;
            continue;
        }
        scanned.text.push(static_cast<char>(c));
        ++significant;
    }
    if (scanned.hasDigit && significant == 0) {
        scanned.text.push('0');
    }
    pending = cursor.finish();
    return scanned;
}

// A decimal number is kept as its significant digits and the position of
// the decimal point relative to them: value = 0.DIGITS x 10^exponent. A
// double's correct rounding never depends on more than 767 significant
// digits, so beyond keptDigits only whether any dropped digit was non-zero
// matters; a trailing 1 stands for those.
constexpr std::size_t keptDigits = 800;
// Exponents beyond this are out of double range whatever the digits are;
// saturating keeps the arithmetic in range on absurdly long input.
constexpr std::int64_t exponentLimit = 1'000'000'000;

struct ScannedDecimal {
    bool negative = false;
    bool hasDigit = false;
    bool complete = true;  // false when an exponent letter lacks its digits
    char digits[keptDigits + 1];  // only the first digitCount are ever read
    std::size_t digitCount = 0;
    std::int64_t pointPosition = 0;
    std::int64_t exponent = 0;

    void addDigit(char digit, bool beforePoint) noexcept
    {
        hasDigit = true;
        if (digitCount == 0 && digit == '0') {
            if (!beforePoint) {
                --pointPosition;
            }
            return;
        }
        if (beforePoint) {
            ++pointPosition;
        }
        if (digitCount < keptDigits) {
            digits[digitCount++] = digit;
        } else if (digit != '0' && digitCount == keptDigits) {
            digits[digitCount++] = '1';
        }
    }
};

ScannedDecimal scanDecimal(std::streambuf& input, int& pending)
{
    ScannedDecimal scanned;
    Cursor cursor(input);
    int c = cursor.current();
    if (c == '+' || c == '-') {
        scanned.negative = c == '-';
        c = cursor.advance();
    }
    for (; c != endOfInput && isDigit(c); c = cursor.advance()) {
        scanned.addDigit(static_cast<char>(c), true);
    }
    if (c == '.') {
        for (c = cursor.advance(); c != endOfInput && isDigit(c); c = cursor.advance()) {
            scanned.addDigit(static_cast<char>(c), false);
        }
    }
    if (scanned.hasDigit && (c == 'e' || c == 'E')) {
        c = cursor.advance();
        bool negativeExponent = false;
        if (c == '+' || c == '-') {
            negativeExponent = c == '-';
            c = cursor.advance();
        }
        scanned.complete = c != endOfInput && isDigit(c);
        for (; c != endOfInput && isDigit(c); c = cursor.advance()) {
            scanned.exponent = std::min(scanned.exponent * 10 + (c - '0'), exponentLimit);
        }
        if (negativeExponent) {
            scanned.exponent = -scanned.exponent;
        }
    }
    pending = cursor.finish();
    return scanned;
}

// "-0.", the kept digits and the 1 that may stand for dropped ones, 'e',
// and an exponent of a sign and up to ten digits.
using DecimalText = NumberText<3 + (keptDigits + 1) + 1 + 11>;

DecimalText decimalText(const ScannedDecimal& scanned) noexcept
{
    DecimalText text;
    if (scanned.negative) {
        text.push('-');
    }
    if (scanned.digitCount == 0) {
        text.push('0');
        return text;
    }
    text.push('0');
    text.push('.');
    for (std::size_t i = 0; i < scanned.digitCount; ++i) {
        text.push(scanned.digits[i]);
    }
    text.push('e');
    const std::int64_t exponent = std::clamp(scanned.pointPosition + scanned.exponent,
                                             -exponentLimit, exponentLimit);
    text.advanceTo(std::to_chars(text.cursor(), text.limit(), exponent).ptr);
    return text;
}

// Rounds to the nearest float as IEEE 754 does, infinity included. A plain
// cast of a double beyond the float range is undefined behaviour in C++, so
// the overflow case is decided here: from halfway between the largest
// float and 2^128 on, the nearest value is infinity.
float narrowToFloat(double value) noexcept
{
    constexpr double overflowThreshold = 0x1.ffffffp127;
    if (std::fabs(value) >= overflowThreshold) {
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

}  // namespace

LineInput::int_type LineInput::underflow()
{
    if (gptr() < egptr()) {
        return Traits::to_int_type(*gptr());
    }
    std::size_t length = 0;
    while (length < sizeof line_) {
        const int c = std::getc(source_);
        if (c == EOF) {
            break;
        }
        line_[length++] = static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    if (length == 0) {
        return endOfInput;
    }
    setg(line_, line_, line_ + length);
    return Traits::to_int_type(line_[0]);
}

bool isBlank(int c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void writeWholeLine(std::ostream& out, std::string_view line)
{
    // Straight to the stream buffer: the stream's sentry and state would
    // only add work, as output failures are not acted on anyway.
    if (std::streambuf* output = out.rdbuf()) {
        output->sputn(line.data(), static_cast<std::streamsize>(line.size()));
        output->pubsync();
    }
}

void writeLine(std::ostream& out, std::string_view text)
{
    // Room for the longest of the dialogue's own texts and its newline.
    char line[64];
    if (text.size() >= sizeof line) {
        writeWholeLine(out, text);
        writeWholeLine(out, "\n");
        return;
    }
    std::copy(text.begin(), text.end(), line);
    line[text.size()] = '\n';
    writeWholeLine(out, {line, text.size() + 1});
}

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
    if (word.empty()) {
        return false;
    }
    word[0] = '\0';
    std::streambuf* input = beginRead(in);
    if (input == nullptr) {
        return false;
    }
    const std::size_t storable = word.size() - 1;
    std::size_t length = 0;
    Cursor cursor(*input);
    for (int c = cursor.current(); c != endOfInput && !isBlank(c); c = cursor.advance()) {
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
                  std::from_chars(scanned.text.begin(), scanned.text.end(), converted).ec == std::errc{};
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
    bool stored = scanned.hasDigit && scanned.complete;
    double converted = 0.0;
    if (stored) {
        const DecimalText text = decimalText(scanned);
        stored = std::from_chars(text.begin(), text.end(), converted).ec == std::errc{};
    }
    if (stored) {
        value = narrowToFloat(converted);
    }
    return finishRead(in, pending, stored);
}

char* formatPrice(char* first, float price) noexcept
{
    char* const last = first + priceTextCapacity;
    char* end = std::to_chars(first, last, static_cast<double>(price), std::chars_format::general, 6).ptr;
    char* const exponentMark = std::find(first, end, 'e');
    if (exponentMark == end) {
        return end;
    }
    // to_chars writes at least two exponent digits; the listing wants three.
    char* const digits = exponentMark + 2;
    const auto digitCount = end - digits;
    if (digitCount < 3) {
        const auto padding = 3 - digitCount;
        std::copy_backward(digits, end, end + padding);
        std::fill(digits, digits + padding, '0');
        end += padding;
    }
    return end;
}

}  // namespace console
