/*
 * Checks that a flag test needs every bit of the mask, including the sign bit.
 */
#include "common/EnumFlagsExtensions.h"

#include <gtest/gtest.h>

#include <cstdint>

using Common::EnumFlagsExtensions;

namespace {

enum class Bits : std::int32_t {};

constexpr Bits B(std::int32_t value) {
    return static_cast<Bits>(value);
}

TEST(EnumFlagsExtensionsTest, HasFlag) {
    EXPECT_TRUE(EnumFlagsExtensions::HasFlag(B(0b0110), B(0b0010)));
    // 0110 and 1010 share only 0010, which is not the whole mask.
    EXPECT_FALSE(EnumFlagsExtensions::HasFlag(B(0b0110), B(0b1010))); // one bit missing
    // An empty mask asks for no bits, so it is contained in any value.
    EXPECT_TRUE(EnumFlagsExtensions::HasFlag(B(0b0110), B(0)));
    EXPECT_TRUE(EnumFlagsExtensions::HasFlag(B(0), B(0)));
    EXPECT_TRUE(EnumFlagsExtensions::HasFlag(B(-1), B(INT32_MIN))); // the sign bit is a flag too
    EXPECT_FALSE(EnumFlagsExtensions::HasFlag(B(0b0110), B(INT32_MIN)));
}

} // namespace
