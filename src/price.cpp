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

// The text handed to the converter: "-0.", the kept digits and the 1 that
// may stand for dropped ones (or zeros up to digitsOffTheFastPath), 'e', and
// an exponent of a sign and up to ten digits.
class ConversionText {
public:
    void push(char c) noexcept { text_[length_++] = c; }
    void pushExponent(std::int64_t exponent) noexcept
    {
        length_ = static_cast<std::size_t>(std::to_chars(text_ + length_, text_ + capacity, exponent).ptr - text_);
    }
    [[nodiscard]] const char* begin() const noexcept { return text_; }
    [[nodiscard]] const char* end() const noexcept { return text_ + length_; }

private:
    static constexpr std::size_t capacity = 3 + std::max(DecimalDigits::keptDigits + 1, digitsOffTheFastPath) + 1 + 11;
    char text_[capacity];  // only the first length_ characters are ever read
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

void DecimalDigits::addDigit(char digit, bool beforePoint) noexcept
{
    if (digitCount_ == 0 && digit == '0') {
        if (!beforePoint) {
            --pointPosition_;
        }
        return;
    }
    if (beforePoint) {
        ++pointPosition_;
    }
    if (digitCount_ < keptDigits) {
        digits_[digitCount_++] = digit;
    } else if (digit != '0' && digitCount_ == keptDigits) {
        digits_[digitCount_++] = '1';
    }
}

void DecimalDigits::addExponentDigit(char digit) noexcept
{
    exponent_ = std::min(exponent_ * 10 + (digit - '0'), exponentLimit);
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
    const fast_float::from_chars_result result = fast_float::from_chars(text.begin(), text.end(), converted);
    // The converter gives infinity for a magnitude beyond the double range
    // and zero for one below it, without reporting either.
    const bool inRange = std::isfinite(converted) && (converted != 0.0 || digitCount_ == 0);
    if (result.ec != std::errc{} || result.ptr != text.end() || !inRange) {
        return false;
    }
    price = narrowToFloat(converted);
    return true;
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
