#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace NorvanePacketLibrary::IO {

// The culture-independent "general" number text: at most 7 (float) or 15
// (double) significant digits, halves rounded away from zero on the exact
// value, trailing zeros dropped, scientific form ("1.234568E+07", "1E-05")
// when the decimal exponent reaches the digit count or falls below -4.
// NaN, Infinity and -Infinity are spelled out; zero of either sign is "0".
// `decimalSeparator` stands between the integer and the fraction digits.
std::string FormatGeneral(float value, std::string_view decimalSeparator = ".");
std::string FormatGeneral(double value, std::string_view decimalSeparator = ".");

// Decimal digits, "-" for negative values, no group separators.
std::string FormatInteger(std::int64_t value);
std::string FormatInteger(std::uint64_t value);

} // namespace NorvanePacketLibrary::IO
