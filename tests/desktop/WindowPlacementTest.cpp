/*
 * Checks how a requested window size is fitted into the usable area of a display. Each case passes
 * a size and an area to FitWindow, compares the placement, and then checks the bounds that hold
 * for any real area.
 */
#include "engine/desktop/WindowPlacement.h"

#include <gtest/gtest.h>

namespace Engine::Desktop {
namespace {

TEST(WindowPlacementTest, TheWindowFitsTheUsableAreaWithItsProportions) {
    struct Case {
        const char* name;
        int width;
        int height;
        DisplayArea area;
        WindowPlacement expected;
    };
    // Expected Y counts the 32 pixels of the title bar first, then half of the height left over:
    // for 960 in 1080 that is (1080 - 32 - 960) / 2 = 44. In the first case 704 rows remain, so
    // the width becomes 540 * 704 / 960 = 396.
    const Case cases[] = {
        // A laptop screen with a 32-pixel panel: 540 x 960 does not fit.
        {"too tall: scaled down, centred below the title bar",
         540,
         960,
         {0, 32, 1366, 736},
         {0 + (1366 - 396) / 2, 32 + TITLE_BAR_ALLOWANCE, 396, 704}},
        {"fits: kept and centred", 540, 960, {0, 0, 1920, 1080}, {690, 32 + 44, 540, 960}},
        {"a second display to the right",
         540,
         960,
         {1920, 0, 1920, 1200},
         {2610, 32 + 104, 540, 960}},
        {"too wide: scaled by the width", 2000, 1000, {0, 0, 1000, 1032}, {0, 32 + 250, 1000, 500}},
        {"no area known: as asked", 540, 960, {10, 20, 0, 0}, {10, 20, 540, 960}},
        {"a nonsense size: the minimum", -5, 0, {0, 0, 800, 600}, {340, 32 + 224, 120, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowPlacement placed = FitWindow(c.width, c.height, c.area);
        EXPECT_EQ(placed, c.expected)
            << placed.X << "," << placed.Y << " " << placed.Width << "x" << placed.Height;
        // An area without a width sets no bounds to check.
        if (c.area.Width > 0) {
            EXPECT_GE(placed.Y - TITLE_BAR_ALLOWANCE, c.area.Y);
            EXPECT_LE(placed.Y + placed.Height, c.area.Y + c.area.Height);
            EXPECT_LE(placed.X + placed.Width, c.area.X + c.area.Width);
        }
    }
}

} // namespace
} // namespace Engine::Desktop
