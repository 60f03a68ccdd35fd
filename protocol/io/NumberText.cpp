/*
 * Turns numbers into text that does not depend on the locale, and holds the decimal separator for
 * display texts. Both FormatGeneral overloads go through FormatGeneralDigits, which prints the
 * exact decimal value, rounds that digit string by hand and then lays it out in fixed or
 * scientific form. The display separator is not applied here by itself: a caller fetches it with
 * DisplayDecimalSeparator and passes it in.
 */
#include "protocol/io/NumberText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace NorvanePacketLibrary::IO {

namespace {

// Setter and getter share this one object, created at first use, so it is ready even for a caller
// that runs during static initialisation.
std::function<std::string()>& DisplaySeparatorSource() {
    static std::function<std::string()> source;
    return source;
}

// Enough fraction digits in "%.*e" for glibc to print every significant digit
// exactly (the longest expansion of a float has 112, of a double 767), so
// that the rounding below works on the exact decimal value.
constexpr int FLOAT_EXACT_PRECISION = 120;
constexpr int DOUBLE_EXACT_PRECISION = 780;

// Needs 1 <= precision <= exactPrecision, as the digit at index `precision` decides the rounding.
std::string FormatGeneralDigits(double value, int precision, int exactPrecision,
                                std::string_view decimalSeparator) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-Infinity" : "Infinity";
    }
    if (value == 0.0) {
        return "0";
    }
    const bool isNegative = std::signbit(value);

    // The longest case is 1 digit, the point, 780 digits, "e-308" and the terminator: 788 of 796
    // bytes.
    char exact[DOUBLE_EXACT_PRECISION + 16];
    std::snprintf(exact, sizeof exact, "%.*e", exactPrecision, std::fabs(value));
    // exact = "d.ddd…e±xx", with the C locale's decimal point
    std::string digits;
    digits.reserve(static_cast<std::size_t>(exactPrecision) + 1);
    const char* cursor = exact;
    for (; *cursor != 'e'; ++cursor) {
        if (*cursor >= '0' && *cursor <= '9') {
            digits.push_back(*cursor);
        }
    }
    int exponent = std::atoi(cursor + 1);

    // Halves away from zero: the digit after the kept ones decides alone,
    // since the digits are exact.
    const bool isRoundingUp = digits[static_cast<std::size_t>(precision)] >= '5';
    digits.resize(static_cast<std::size_t>(precision));
    if (isRoundingUp) {
        // The carry runs left through the nines. When all kept digits are nines, a 1 goes in front
        // and the exponent grows: 999999999999999.5 at 15 digits becomes "1" with exponent 15,
        // hence "1E+15".
        int i = precision - 1;
        while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
            digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        } else {
            ++digits[static_cast<std::size_t>(i)];
        }
    }
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }

    std::string text;
    if (isNegative) {
        text.push_back('-');
    }
    // Tested after the carry, which can change the form: 0.0001F is really 9.9999997E-05, rounds
    // up to exponent -4 and so prints as "0.0001".
    if (exponent >= precision || exponent < -4) {
        text.push_back(digits[0]);
        if (digits.size() > 1) {
            text.append(decimalSeparator);
            text.append(digits, 1);
        }
        char exponentText[16];
        std::snprintf(exponentText, sizeof exponentText, "E%c%02d", exponent < 0 ? '-' : '+',
                      std::abs(exponent));
        text.append(exponentText);
    } else if (exponent >= 0) {
        const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
        // Dropped zeros before the point must come back: 1200 has digits "12" and exponent 3, so
        // two zeros are added.
        if (digits.size() <= integerDigits) {
            text.append(digits);
            text.append(integerDigits - digits.size(), '0');
        } else {
            text.append(digits, 0, integerDigits);
            text.append(decimalSeparator);
            text.append(digits, integerDigits);
        }
    } else {
        text.push_back('0');
        text.append(decimalSeparator);
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text.append(digits);
    }
    return text;
}

} // namespace

std::string FormatGeneral(float value, std::string_view decimalSeparator) {
    return FormatGeneralDigits(static_cast<double>(value), 7, FLOAT_EXACT_PRECISION,
                               decimalSeparator);
}

// Different doubles can share a text: 0.1 + 0.2 and 0.3 both give "0.3".
std::string FormatGeneral(double value, std::string_view decimalSeparator) {
    return FormatGeneralDigits(value, 15, DOUBLE_EXACT_PRECISION, decimalSeparator);
}

std::string FormatInteger(std::int64_t value) {
    return std::to_string(value);
}

std::string FormatInteger(std::uint64_t value) {
    return std::to_string(value);
}

void SetDisplayDecimalSeparatorSource(std::function<std::string()> source) {
    DisplaySeparatorSource() = std::move(source);
}

std::string DisplayDecimalSeparator() {
    const auto& source = DisplaySeparatorSource();
    // An empty answer from the source also becomes ".", or 1.5 would read as 15.
    std::string separator = source ? source() : std::string();
    return separator.empty() ? std::string(".") : separator;
}

} // namespace NorvanePacketLibrary::IO
