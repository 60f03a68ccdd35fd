/*
 * Pins down how a culture is chosen and how numbers and dates are written and read with it. Most
 * tests walk a table of inputs and expected texts, while the fixed-decimal format is also compared
 * with RoundedExpansion, a separate calculation on decimal digits, over thousands of values. The
 * current culture is shared by the whole process, so the tests that change it reset it afterwards,
 * either directly or through ScopedLocaleEnvironment.
 */
#include "engine/Culture.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace Engine {
namespace {

TEST(CultureTest, LocaleNamesGiveSeparatorAndDateForm) {
    struct Case {
        const char* locale;
        const char* separator;
        const char* datePattern;
    };
    // Encoding and modifier suffixes do not matter, nor do a hyphen or lower case in "de-de". "C",
    // "POSIX" and unknown languages get the invariant form MM/dd/yyyy, which differs from the
    // American M/d/yyyy in its padding.
    const Case cases[] = {
        {"de_DE.UTF-8", ",", "dd.MM.yyyy"},
        {"en_US", ".", "M/d/yyyy"},
        {"en_US.UTF-8", ".", "M/d/yyyy"},
        {"en_GB.UTF-8", ".", "dd/MM/yyyy"},
        {"fr_FR@euro", ",", "dd/MM/yyyy"},
        {"de-de", ",", "dd.MM.yyyy"},
        {"de_LI.UTF-8", ",", "dd.MM.yyyy"}, // territory unknown: the language's main culture
        {"en", ".", "M/d/yyyy"},
        {"C", ".", "MM/dd/yyyy"},
        {"C.UTF-8", ".", "MM/dd/yyyy"},
        {"POSIX", ".", "MM/dd/yyyy"},
        {"", ".", "MM/dd/yyyy"},
        {"xx_YY.UTF-8", ".", "MM/dd/yyyy"},
    };
    for (const Case& c : cases) {
        const Culture culture = Culture::FromLocaleName(c.locale);
        EXPECT_EQ(culture.DecimalSeparator, c.separator) << c.locale;
        EXPECT_EQ(culture.ShortDatePattern, c.datePattern) << c.locale;
    }
}

// Replaces the four locale variables for one scope and puts the old values back at its end; a null
// argument unsets the variable. The constructor leaves the current culture alone, so a test has to
// call ResetCurrent itself before it reads Current.
class ScopedLocaleEnvironment {
public:
    ScopedLocaleEnvironment(const char* all, const char* numeric, const char* time,
                            const char* lang) {
        Set("LC_ALL", all);
        Set("LC_NUMERIC", numeric);
        Set("LC_TIME", time);
        Set("LANG", lang);
    }
    ~ScopedLocaleEnvironment() {
        for (const auto& [name, value] : saved) {
            // A variable that did not exist before is removed again, not left behind as an empty
            // one.
            value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
        }
        // Has to come after the loop, so that the culture is next derived from the restored
        // variables and not from the test's.
        Culture::ResetCurrent();
    }

private:
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may become invalid once the variable changes.
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // Keeps only pointers to the names, which is enough because Set is called with string
    // literals.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

TEST(CultureTest, EnvironmentVariablesAreTakenInOrder) {
    struct Case {
        const char* all;
        const char* numeric;
        const char* time;
        const char* lang;
        const char* separator;
        const char* datePattern;
    };
    // LC_ALL beats the specific variables, and those beat LANG. The separator follows LC_NUMERIC
    // and the date form follows LC_TIME, so the fourth row combines a German comma with an
    // American date.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", ",", "dd.MM.yyyy"},
        {"en_GB.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", ".", "dd/MM/yyyy"},
        {"", nullptr, nullptr, "fr_FR.UTF-8", ",", "dd/MM/yyyy"}, // empty counts as unset
        {nullptr, "de_DE.UTF-8", nullptr, "en_US.UTF-8", ",", "M/d/yyyy"},
        {nullptr, nullptr, "en_GB.UTF-8", "en_US.UTF-8", ".", "dd/MM/yyyy"},
        {nullptr, nullptr, nullptr, nullptr, ".", "MM/dd/yyyy"},
    };
    for (const Case& c : cases) {
        ScopedLocaleEnvironment environment(c.all, c.numeric, c.time, c.lang);
        // The constructor changed only the environment; this makes Current take it up.
        Culture::ResetCurrent();
        EXPECT_EQ(Culture::Current().DecimalSeparator, c.separator);
        EXPECT_EQ(Culture::Current().ShortDatePattern, c.datePattern);
    }
}

TEST(CultureTest, SetCurrentReplacesTheDeviceCulture) {
    Culture::SetCurrent(Culture::FromLocaleName("de_DE"));
    EXPECT_EQ(Culture::Current().FormatFixed(2.5f, 1), "2,5");
    Culture::SetCurrent(Culture::Invariant());
    EXPECT_EQ(Culture::Current().FormatFixed(2.5f, 1), "2.5");
    // Without this, later tests in the same process would go on with the invariant culture.
    Culture::ResetCurrent();
}

TEST(CultureTest, FixedDecimals) {
    const Culture& invariant = Culture::Invariant();
    struct Case {
        float value;
        int decimals;
        const char* expected;
    };
    // Rounding looks at the float's exact value: 12.25 is a true half and goes up to 12.3, while
    // 0.05f lies slightly above 0.05 and gives 0.1. A negative value that rounds to zero loses its
    // sign, as -0.04 shows.
    const Case cases[] = {
        {0.0f, 1, "0.0"},
        {30.0f, 1, "30.0"},
        {12.34f, 1, "12.3"},
        {12.25f, 1, "12.3"},
        {-1.25f, 1, "-1.3"}, // exact halves go away from zero
        {9.96f, 1, "10.0"},
        {0.5f, 0, "1"},
        {2.5f, 0, "3"},
        {-0.04f, 1, "0.0"},
        {-0.0f, 1, "0.0"},
        {0.05f, 1, "0.1"},
        {123.456f, 2, "123.46"},
        {1e10f, 1, "10000000000.0"},
        {0.001f, 1, "0.0"},
        // The longest exact expansions a float has, whole and in its last digits.
        {std::numeric_limits<float>::max(), 0, "340282346638528859811704183484516925440"},
        {std::numeric_limits<float>::denorm_min(), 45,
         "0.000000000000000000000000000000000000000000001"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(invariant.FormatFixed(c.value, c.decimals), c.expected)
            << c.value << " F" << c.decimals;
    }
    EXPECT_EQ(Culture::FromLocaleName("de_DE").FormatFixed(12.34f, 1), "12,3");
    EXPECT_EQ(invariant.FormatFixed(std::numeric_limits<float>::quiet_NaN(), 1), "NaN");
}

// The exact decimal expansion of |value| rounded at `decimals`, halves away
// from zero, written out digit by digit: the meaning of FormatFixed.
std::string RoundedExpansion(float value, int decimals) {
    std::array<char, 256> buffer{};
    // Widening to double is exact, and a float has at most 149 decimals, so 160 of them show the
    // value in full. The longest result is 39 integer digits, the point and 160 decimals, which
    // fits the buffer.
    const auto written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                      std::fabs(static_cast<double>(value)), std::chars_format::fixed, 160);
    std::string exact(buffer.data(), written.ptr);
    const std::size_t point = exact.find('.');
    // The point is left out so that a carry can run from the decimals straight into the integer
    // part.
    std::string digits = exact.substr(0, point) + exact.substr(point + 1, decimals);
    // As the expansion is exact, the first dropped digit decides alone: 5 or more means at least
    // half. Working on the absolute value makes halves go away from zero for both signs.
    if (exact[point + 1 + static_cast<std::size_t>(decimals)] >= '5') {
        std::size_t i = digits.size();
        // For 9.96 at one decimal the digits are "99" and the next is 6. Both nines turn to 0, `i`
        // reaches 0 and a leading 1 makes "100", which is later split into "10.0".
        while (i > 0 && digits[i - 1] == '9') {
            digits[--i] = '0';
        }
        if (i == 0) {
            digits.insert(digits.begin(), '1');
        } else {
            ++digits[i - 1];
        }
    }
    // Counted after the carry, so that an added leading digit falls to the integer part.
    const std::size_t integerDigits = digits.size() - static_cast<std::size_t>(decimals);
    const bool isZero = digits.find_first_not_of('0') == std::string::npos;
    std::string text = value < 0.0f && !isZero ? "-" : "";
    text += digits.substr(0, integerDigits);
    if (decimals > 0) {
        text += "." + digits.substr(integerDigits);
    }
    return text;
}

TEST(CultureTest, FixedDecimalsAreTheExactExpansionRounded) {
    const Culture& invariant = Culture::Invariant();
    // The fixed seed lets a failing value come up again on the next run.
    std::mt19937 random{20240501};
    std::uniform_real_distribution<float> mantissa{-10.0f, 10.0f};
    std::uniform_int_distribution<int> exponent{-16, 24};
    std::vector<float> values;
    for (int i = 0; i < 4000; ++i) {
        // Scaling by powers of two from -16 to 24 spreads the values from tiny fractions to about
        // 1.7e8, so both leading zeros and long integer parts occur.
        values.push_back(std::ldexp(mantissa(random), exponent(random)));
    }
    // Exact halves at each count of decimals, and their neighbours.
    for (float half : {0.5f, 2.5f, 0.25f, 1.75f, 0.125f, 0.0625f, 1e12f + 0.5f}) {
        values.push_back(half);
        values.push_back(-half);
        // A neighbour must not be taken for the half itself: without decimals 0.5 gives "1", but
        // 0.49999997 just below it gives "0".
        values.push_back(std::nextafter(half, 0.0f));
        values.push_back(std::nextafter(half, 10.0f));
    }
    for (float value : values) {
        for (int decimals : {0, 1, 2, 3, 6, 12, 13, 20}) {
            // The message shows the value in hexadecimal, which identifies the float exactly where
            // a short decimal could not.
            ASSERT_EQ(invariant.FormatFixed(value, decimals), RoundedExpansion(value, decimals))
                << std::hexfloat << value << " F" << decimals;
        }
    }
}

TEST(CultureTest, IntegerWithMinimumDigits) {
    EXPECT_EQ(Culture::FormatInteger(7, 2), "07");
    EXPECT_EQ(Culture::FormatInteger(0, 2), "00");
    EXPECT_EQ(Culture::FormatInteger(123, 2), "123");
    // The minimum counts digits only; the sign comes on top.
    EXPECT_EQ(Culture::FormatInteger(-7, 2), "-07");
    // The smallest 64-bit integer has no positive counterpart, so an implementation that simply
    // negated it first would overflow.
    EXPECT_EQ(Culture::FormatInteger(5, 0), "5");
    EXPECT_EQ(Culture::FormatInteger(std::numeric_limits<std::int64_t>::min(), 2),
              "-9223372036854775808");
}

TEST(CultureTest, GeneralNumberFormat) {
    const Culture& invariant = Culture::Invariant();
    struct Case {
        float value;
        const char* expected;
    };
    // Seven significant digits are kept: 1234567 fits as it is, but 12345678 has eight and becomes
    // 1.234568E+07. On the small side 0.0001234 stays plain while 0.00001 switches to an exponent,
    // which has at least two digits.
    const Case cases[] = {
        {300.0f, "300"},
        {90.5f, "90.5"},
        {0.1f, "0.1"},
        {4.0f, "4"},
        {1.25f, "1.25"},
        {1234567.0f, "1234567"},
        {12345678.0f, "1.234568E+07"},
        {0.00001f, "1E-05"},
        {0.0001234f, "0.0001234"},
        {-0.5f, "-0.5"},
        {-0.0f, "0"},
        {0.099999998f, "0.1"}, // a carry out of the seventh digit
        {std::numeric_limits<float>::infinity(), "Infinity"},
        {-std::numeric_limits<float>::infinity(), "-Infinity"},
        {std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(invariant.FormatNumber(c.value), c.expected) << c.value;
    }
    const Culture german = Culture::FromLocaleName("de_DE");
    EXPECT_EQ(german.FormatNumber(90.5f), "90,5");
    // The culture's separator is used in the exponent form too.
    EXPECT_EQ(german.FormatNumber(0.000015f), "1,5E-05");
}

TEST(CultureTest, ShortDateFollowsThePattern) {
    // Day and month are different single digits, so that the results show both their order and
    // whether they are padded.
    const Support::DateTime date = Support::DateTime::FromCivil(2020, 7, 9);
    EXPECT_EQ(Culture::FromLocaleName("de_DE").FormatShortDate(date), "09.07.2020");
    EXPECT_EQ(Culture::FromLocaleName("en_US").FormatShortDate(date), "7/9/2020");
    EXPECT_EQ(Culture::FromLocaleName("en_GB").FormatShortDate(date), "09/07/2020");
    EXPECT_EQ(Culture::Invariant().FormatShortDate(date), "07/09/2020");
    Culture custom;
    // Single letters are not padded, and "yy" keeps the last two digits of the year with their
    // zero, so 2005 becomes 05.
    custom.ShortDatePattern = "d-M-yy";
    EXPECT_EQ(custom.FormatShortDate(Support::DateTime::FromCivil(2005, 3, 5)), "5-3-05");
}

TEST(CultureTest, InvariantParsing) {
    const Culture& invariant = Culture::Invariant();
    struct Accepted {
        const char* text;
        float expected;
    };
    // Blanks may surround a number but not split it. A value too small for a float, such as 1e-50,
    // is accepted as zero.
    const Accepted accepted[] = {
        {"1.5", 1.5f},    {"-1.25", -1.25f},  {".75", 0.75f},    {"-.5", -0.5f},
        {"5.", 5.0f},     {"0", 0.0f},        {"  2.5\t", 2.5f}, {"+3", 3.0f},
        {"1e3", 1000.0f}, {"1.5E-2", 0.015f}, {"1e-50", 0.0f},   {"007", 7.0f},
    };
    for (const Accepted& a : accepted) {
        const std::optional<float> value = invariant.ParseFloat(a.text);
        ASSERT_TRUE(value.has_value()) << a.text;
        EXPECT_FLOAT_EQ(*value, a.expected) << a.text;
    }
    // 1e39 lies above the largest float, about 3.4e38, and is refused instead of becoming
    // infinity. NaN and Infinity are not read back, although the formatting methods write them.
    const char* rejected[] = {"",    " ",   "1,5",      "1.000.5", "abc",  "1.5abc",
                              "1 5", "NaN", "Infinity", "inf",     "1e",   "--1",
                              "-",   ".",   "1e39",     "0x10",    "1.5.", "e5"};
    for (const char* text : rejected) {
        EXPECT_FALSE(invariant.ParseFloat(text).has_value()) << text;
    }
}

// Straight to the nearest float, never through a double first (which would
// round twice), up to the largest float and down to the smallest.
TEST(CultureTest, ParsingRoundsOnceToTheNearestFloat) {
    const Culture& invariant = Culture::Invariant();
    // The midpoint between 1 and the next float is 1.000000059604644775390625, and this text lies
    // just above it, so the upper float is right. A double would round the text to the midpoint
    // itself, and the tie would then fall to 1.
    EXPECT_EQ(invariant.ParseFloat("1.00000005960464477550"), std::nextafter(1.0f, 2.0f));
    EXPECT_EQ(invariant.ParseFloat("3.4028235e38"), std::numeric_limits<float>::max());
    EXPECT_EQ(invariant.ParseFloat("1.401298e-45"), std::numeric_limits<float>::denorm_min());
    EXPECT_FALSE(invariant.ParseFloat("3.5e38").has_value());
}

TEST(CultureTest, IntegersTakeTheSameBlanksAsFloats) {
    // One past the largest 64-bit value yields no result instead of wrapping round. A fraction or
    // an exponent is refused even when the value is whole, as in "1.0" and "1e3".
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"40", 40},
        {" \t40\r\n", 40},
        {"+7", 7},
        {"-7", -7},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"4 0", std::nullopt},
        {"+-1", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(Culture::ParseInteger(text), expected) << text;
    }
}

TEST(CultureTest, ParsingWithTheDeviceSeparator) {
    const Culture german = Culture::FromLocaleName("de_DE");
    // The fallback of 0 turns a failed parse into an ordinary mismatch, with no access to an empty
    // optional.
    EXPECT_FLOAT_EQ(german.ParseFloat("1,5").value_or(0.0f), 1.5f);
    EXPECT_FLOAT_EQ(german.ParseFloat("-,25").value_or(0.0f), -0.25f);
    EXPECT_FALSE(german.ParseFloat("1.5").has_value()); // no group separators either
}

} // namespace
} // namespace Engine
