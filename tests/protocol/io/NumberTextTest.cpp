/*
 * Checks number-to-text conversion against exact expected strings. The float and double overloads
 * share one general format but keep seven and fifteen significant digits, while the integer
 * function gives plain decimal digits. The tables cluster where the form changes: rounding, the
 * switch to an exponent, negative zero and non-finite values.
 */
#include "protocol/io/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using NorvanePacketLibrary::IO::FormatGeneral;
using NorvanePacketLibrary::IO::FormatInteger;

// Trailing zeros are dropped. A value that needs eight integer digits, or lies below 0.0001,
// switches to an exponent: 12345678 becomes 1.234568E+07.
TEST(NumberTextTest, FloatGeneralFormat) {
    struct Case {
        float value;
        const char* expected;
    };
    const Case cases[] = {
        {4.0F, "4"},
        {0.5F, "0.5"},
        {1.25F, "1.25"},
        {-1.25F, "-1.25"},
        {1234567.0F, "1234567"},
        {12345678.0F, "1.234568E+07"},
        {-12345678.0F, "-1.234568E+07"},
        {10'000'000.0F, "1E+07"},
        {0.00001F, "1E-05"},
        {0.0001F, "0.0001"},
        {0.0001234F, "0.0001234"},
        {0.1F, "0.1"},
        {1.1F, "1.1"},
        {123.456F, "123.456"},
        {100.0F, "100"},
        {2.5F, "2.5"},
        {1234568.5F, "1234569"},   // an exact half rounds away from zero
        {-1234568.5F, "-1234569"}, // on both sides
        {1234567.5F, "1234568"},
        {9999999.0F, "9999999"},
        {std::numeric_limits<float>::max(), "3.402823E+38"},
        {std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
        {0.0F, "0"},
        {-0.0F, "0"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {std::numeric_limits<float>::infinity(), "Infinity"},
        {-std::numeric_limits<float>::infinity(), "-Infinity"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatGeneral(c.value), c.expected) << c.expected;
    }
}

// 1e15 needs sixteen digits, so it takes an exponent. Widening 0.1F to double exposes the float's
// own error as 0.100000001490116.
TEST(NumberTextTest, DoubleGeneralFormat) {
    struct Case {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {123'456'789'012'345.0, "123456789012345"},
        {1e15, "1E+15"},
        {1234567890123456.0, "1.23456789012346E+15"},
        {100'000'000'000'000.5, "100000000000001"}, // exact half
        {1e-5, "1E-05"},
        {-0.0001234, "-0.0001234"},
        {1e300, "1E+300"},
        {static_cast<double>(0.1F), "0.100000001490116"},
        {-0.0, "0"},
        {std::nan(""), "NaN"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatGeneral(c.value), c.expected) << c.expected;
    }
}

// The separator replaces the dot in fixed and exponent forms alike; a whole number such as 4 gets
// none.
TEST(NumberTextTest, DecimalSeparatorIsTheCallersChoice) {
    EXPECT_EQ(FormatGeneral(1.25F, ","), "1,25");
    EXPECT_EQ(FormatGeneral(0.0001234F, ","), "0,0001234");
    EXPECT_EQ(FormatGeneral(12345678.0F, ","), "1,234568E+07");
    EXPECT_EQ(FormatGeneral(4.0F, ","), "4");
}

// The extremes catch a detour through signed arithmetic: the lowest int64 has no positive
// counterpart, and the highest uint64 would print as -1.
TEST(NumberTextTest, IntegerText) {
    EXPECT_EQ(FormatInteger(std::int64_t{0}), "0");
    EXPECT_EQ(FormatInteger(std::int64_t{-5}), "-5");
    EXPECT_EQ(FormatInteger(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(FormatInteger(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
}
