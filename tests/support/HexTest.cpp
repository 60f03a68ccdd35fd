/*
 * Checks HexDigitValue on all sixteen digits in both cases and on characters that are not digits.
 */
#include "support/Hex.h"

#include <gtest/gtest.h>

#include <string>

namespace Support {
namespace {

TEST(HexTest, DigitsOfEitherCaseHaveTheirValueAndNothingElseDoes) {
    const std::string digits = "0123456789abcdef";
    for (int value = 0; value < 16; ++value) {
        const char lower = digits[static_cast<std::size_t>(value)];
        EXPECT_EQ(HexDigitValue(lower), value) << lower;
        EXPECT_EQ(HexDigitValue(static_cast<char>(std::toupper(lower))), value) << lower;
    }
    // The explicit length 10 keeps the NUL and the byte after it. '/', ':', '@' and '`' lie
    // directly beside the digit and letter ranges.
    for (const char other : std::string{"gG/:@`x \0\xFF", 10}) {
        EXPECT_EQ(HexDigitValue(other), -1) << static_cast<int>(other);
    }
}

} // namespace
} // namespace Support
