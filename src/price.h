// SPDX-License-Identifier: MIT
#pragma once

// A price's digits as typed, their conversion to the stored value, and the
// text a listing shows for it. No locale and no platform's C library is
// involved: the same input gives the same bytes everywhere.

#include <cstddef>
#include <cstdint>

namespace console {

// A decimal number reduced to what its value depends on: the significant
// digits and the position of the decimal point relative to them, so that
// value = 0.DIGITS x 10^(pointPosition + exponent). Leading zeros are never
// kept, and beyond keptDigits only whether any dropped digit was non-zero
// matters (a double's correct rounding never depends on more than 767
// significant digits; a trailing 1 stands for the dropped ones), so the
// storage is bounded however many digits were typed.
class DecimalDigits {
public:
    static constexpr std::size_t keptDigits = 800;
    // Exponents beyond this are out of double range whatever the digits
    // are; saturating keeps the arithmetic in range on absurdly long input.
    static constexpr std::int64_t exponentLimit = 1'000'000'000;

    void setNegative() noexcept { negative_ = true; }
    // A digit before the decimal point, and one after it.
    void addIntegerDigit(char digit) noexcept;
    void addFractionDigit(char digit) noexcept;
    void addExponentDigit(char digit) noexcept;
    void negateExponent() noexcept { exponent_ = -exponent_; }

    // Converts to the nearest double and narrows that to float as IEEE 754
    // does, so 1e39 gives infinity. Fails, leaving `price` unchanged, when
    // the double would be infinite (1e400) or when non-zero digits round to
    // zero in double (1e-400); 1e-310 is stored.
    bool toPrice(float& price) const noexcept;

private:
    bool negative_ = false;
    char digits_[keptDigits + 1];  // only the first digitCount_ are ever read
    std::size_t digitCount_ = 0;
    std::int64_t pointPosition_ = 0;
    std::int64_t exponent_ = 0;

    // Keeps a significant digit, or notes that a dropped one was non-zero.
    void keep(char digit) noexcept;
};

// Longest text formatPrice writes: "-1.23457e-045".
inline constexpr std::size_t priceTextCapacity = 16;

// Writes `price` as printf's %g would (six significant digits, ties to
// even) but with at least three exponent digits: 1234567 is "1.23457e+006",
// 0.00001 is "1e-005". Infinity is "inf" or "-inf". Returns the end of the
// text; `first` must have room for priceTextCapacity characters.
char* formatPrice(char* first, float price) noexcept;

}  // namespace console
