#pragma once

#include <cstdint>
#include <functional>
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

// The decimal separator of texts meant for people (the value objects'
// ToString): what `source` returns, asked at every use, so that it follows
// the program's culture; "." until a source is set or without one. Set it at
// start-up, before any other thread formats such a text.
void SetDisplayDecimalSeparatorSource(std::function<std::string()> source);
std::string DisplayDecimalSeparator();

// Decimal digits, "-" for negative values, no group separators.
std::string FormatInteger(std::int64_t value);
std::string FormatInteger(std::uint64_t value);

} // namespace NorvanePacketLibrary::IO
