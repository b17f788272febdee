// SPDX-License-Identifier: MIT
#include "price.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace console {
namespace {

// Where double arithmetic runs in a wider format (x87: FLT_EVAL_METHOD 2),
// the converter's fast path, the digits times an exact power of ten, rounds
// twice: once to the wide format, once to double. Digits beyond what a
// 64-bit integer holds keep the converter to its exact integer algorithm;
// trailing zeros change no value.
constexpr bool excessPrecision = FLT_EVAL_METHOD != 0 && FLT_EVAL_METHOD != 1;
constexpr std::size_t digitsOffTheFastPath = 20;

// An exponent's text: a sign and up to the ten digits of exponentLimit.
constexpr std::size_t exponentTextCapacity = 11;
constexpr std::int64_t firstElevenDigitNumber = 10'000'000'000;
static_assert(DecimalDigits::exponentLimit < firstElevenDigitNumber,
              "an exponent's text must fit exponentTextCapacity");

// The text handed to the converter: "-0.", the kept digits and the 1 that
// may stand for dropped ones (or zeros up to digitsOffTheFastPath), 'e', and
// the exponent.
class ConversionText {
public:
    void push(char c) noexcept { text_[length_++] = c; }
    // `exponent` lies within exponentLimit, whose text always fits.
    void pushExponent(std::int64_t exponent) noexcept
    {
        length_ = static_cast<std::size_t>(std::to_chars(text_ + length_, text_ + capacity, exponent).ptr - text_);
    }
    [[nodiscard]] const char* begin() const noexcept { return text_; }
    [[nodiscard]] const char* end() const noexcept { return text_ + length_; }

private:
    static constexpr std::size_t capacity =
        3 + std::max(DecimalDigits::keptDigits + 1, digitsOffTheFastPath) + 1 + exponentTextCapacity;
    // Only the first length_ characters are ever read. Zero-filled all the
    // same, as static analysis cannot follow what to_chars writes.
    char text_[capacity]{};
    std::size_t length_ = 0;
};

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

void DecimalDigits::addIntegerDigit(char digit) noexcept
{
    // A leading zero before the point moves nothing.
    if (digitCount_ == 0 && digit == '0') {
        return;
    }
    ++pointPosition_;
    keep(digit);
}

void DecimalDigits::addFractionDigit(char digit) noexcept
{
    // A leading zero after the point moves the first significant digit
    // one place down.
    if (digitCount_ == 0 && digit == '0') {
        --pointPosition_;
        return;
    }
    keep(digit);
}

void DecimalDigits::keep(char digit) noexcept
{
    if (digitCount_ < keptDigits) {
        digits_[digitCount_++] = digit;
    } else if (digit != '0' && digitCount_ == keptDigits) {
        digits_[digitCount_++] = '1';
    }
}

void DecimalDigits::addExponentDigit(char digit) noexcept
{
    constexpr std::int64_t base = 10;
    exponent_ = std::min(exponent_ * base + (digit - '0'), exponentLimit);
}

bool DecimalDigits::toPrice(float& price) const noexcept
{
    ConversionText text;
    if (negative_) {
        text.push('-');
    }
    text.push('0');
    if (digitCount_ > 0) {
        text.push('.');
        for (std::size_t i = 0; i < digitCount_; ++i) {
            text.push(digits_[i]);
        }
        if constexpr (excessPrecision) {
            for (std::size_t i = digitCount_; i < digitsOffTheFastPath; ++i) {
                text.push('0');
            }
        }
        text.push('e');
        text.pushExponent(std::clamp(pointPosition_ + exponent_, -exponentLimit, exponentLimit));
    }
    double converted = 0.0;
    // The text is well formed and is read whole.
    const fast_float::from_chars_result result = fast_float::from_chars(text.begin(), text.end(), converted);
    // Later versions of the converter may report a range error, where the
    // one Debian packages gives infinity or zero without a report.
    if (result.ec != std::errc{}) {  // GCOVR_EXCL_BR_LINE: never set by the converter the tests build with
        return false;                // GCOVR_EXCL_LINE: as above
    }
    // Infinity for a magnitude beyond the double range, zero for one below it.
    if (!std::isfinite(converted) || (converted == 0.0 && digitCount_ > 0)) {
        return false;
    }
    price = narrowToFloat(converted);
    return true;
}

// A listed price: a sign, the first digit, the point and five more digits,
// 'e', the exponent's sign and its three digits.
constexpr int significantDigits = 6;
static_assert(priceTextCapacity >= 1 + 1 + 1 + (significantDigits - 1) + 2 + 3, "a price's text must fit");
constexpr double smallestWithTwoExponentDigits = 1e-99;
constexpr double firstWithThreeExponentDigits = 1e100;
static_assert(std::numeric_limits<float>::max() < firstWithThreeExponentDigits &&
                  std::numeric_limits<float>::denorm_min() >= smallestWithTwoExponentDigits,
              "a float's decimal exponent has two digits");

char* formatPrice(char* first, float price) noexcept
{
    char* const last = first + priceTextCapacity;
    char* const end =
        std::to_chars(first, last, static_cast<double>(price), std::chars_format::general, significantDigits).ptr;
    char* const exponentMark = std::find(first, end, 'e');
    if (exponentMark == end) {
        return end;
    }
    // For a float's value to_chars writes two exponent digits, as a float's
    // decimal exponent lies within +-45; the listing wants three.
    char* const digits = exponentMark + 2;
    std::copy_backward(digits, end, end + 1);
    *digits = '0';
    return end + 1;
}

}  // namespace console
