/*
 * Checks the guidance toward a target in two ways: the pointer and hint values are computed
 * directly from tables of positions, then passed through the overlay to see which panels appear.
 * The camera and the player position share one point, so offsets can be read straight off each
 * target. The pointer and hint follow each guidance call at once, while hiding from lack of news
 * or the passing of time needs frames to run.
 */
#include "screens/GuidanceOverlay.h"

#include "ScreensTestSupport.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/physics/Camera.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace ScreensTests {
namespace {

using Engine::Vector3;
using Guidance = GuidanceOverlay::Guidance;

// The eye must be the main camera before any pointer is computed, since what is in view is judged
// from it: level, 1.4 m up, looking along +z.
class GuidanceOverlayTest : public ::testing::Test {
protected:
    GuidanceOverlayTest() {
        overlay = &GuidanceOverlay::Build(*fixture.canvas);
        Engine::GameObject& eye = fixture.scene->CreateGameObject("Eye");
        eye.transform().SetPosition({0.0F, 1.4F, 0.0F}); // facing +z, level
        eye.AddComponent<Engine::Camera>().isMain = true;
        fixture.Start();
    }

    bool IsShown(const std::string& path) { return fixture.IsActive("Canvas/" + path); }

    ScreenSceneFixture fixture;
    GuidanceOverlay* overlay{nullptr};
};

TEST_F(GuidanceOverlayTest, ThePointerShowsOnlyForAFlagOutOfViewTowardIt) {
    struct Case {
        const char* name;
        Vector3 target;
        std::optional<std::string> text;
    };
    const Vector3 player{0.0F, 1.4F, 0.0F};
    // The distance is horizontal. Six to the side and one ahead give the root of 37, shown as 6.1
    // m. Under the feet, the 0.9 m drop is ignored and only the 0.1 m ahead is shown. A NaN
    // coordinate gives no pointer.
    const Case cases[] = {
        {"ahead, in view", {0.0F, 1.4F, 5.0F}, std::nullopt},
        {"far to the right", {6.0F, 1.4F, 1.0F}, "6.1 m \u2192"},
        {"to the left", {-6.0F, 1.4F, 1.0F}, "\u2190 6.1 m"},
        {"behind: the arrow does not mirror", {-1.0F, 1.4F, -4.0F}, "\u2190 4.1 m"},
        {"under the feet", {0.0F, 0.5F, 0.1F}, "\u2193 0.1 m"},
        {"not a number", {NAN, 1.0F, 1.0F}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pointer = GuidanceOverlay::PointerFor(Guidance{c.target, player, 0.5F}, 40.0F);
        ASSERT_EQ(pointer.has_value(), c.text.has_value());
        if (!pointer) {
            continue;
        }
        // The margin passed in is 40, so the limits of 39 leave one pixel for rounding.
        EXPECT_EQ(pointer->Text, *c.text);
        // On the screen, inside the margin.
        EXPECT_GE(pointer->ScreenPoint.x, 39.0F);
        EXPECT_LE(pointer->ScreenPoint.x, static_cast<float>(Engine::Screen::width()) - 39.0F);
        EXPECT_GE(pointer->ScreenPoint.y, 39.0F);
        EXPECT_LE(pointer->ScreenPoint.y, static_cast<float>(Engine::Screen::height()) - 39.0F);
    }
    overlay->ShowTargetGuidance(Guidance{{6.0F, 1.4F, 1.0F}, player, 0.5F});
    EXPECT_TRUE(IsShown("GuidanceOverlay/Pointer"));
    overlay->ShowTargetGuidance(Guidance{{0.0F, 1.4F, 5.0F}, player, 0.5F});
    EXPECT_FALSE(IsShown("GuidanceOverlay/Pointer"));
}

TEST_F(GuidanceOverlayTest, AHintSaysToRaiseOrLowerOnlyWhenHeightIsWhatIsMissing) {
    overlay->raiseHint = "Raise";
    overlay->lowerHint = "Lower";
    struct Case {
        const char* name;
        Vector3 target;
        std::optional<std::string> hint;
    };
    const Vector3 player{0.0F, 1.4F, 0.0F};
    // The height difference decides the text: 2.5 - 1.4 gives 1.1 m to raise, and 1.4 - 0.5 gives
    // 0.9 m to lower. At 3 m to the side, beyond the 0.5 passed as the last value, there is no
    // hint although the target is 0.9 m lower.
    const Case cases[] = {
        {"within reach", {0.0F, 1.8F, 0.2F}, std::nullopt},
        {"above, out of reach", {0.1F, 2.5F, 0.0F}, "Raise (1.1 m)"},
        {"below, out of reach", {0.0F, 0.5F, 0.3F}, "Lower (0.9 m)"},
        {"too far away to tell", {3.0F, 0.5F, 0.0F}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(overlay->HeightHintFor(Guidance{c.target, player, 0.5F}), c.hint);
    }
    overlay->ShowTargetGuidance(Guidance{{0.1F, 2.5F, 0.0F}, player, 0.5F});
    EXPECT_TRUE(IsShown("GuidanceOverlay/HintPanel"));
    EXPECT_EQ(fixture.Widget<Engine::UI::Text>("GuidanceOverlay/HintPanel/HintText").text(),
              "Raise (1.1 m)");
    // No news for two frames: the run is over, the hint goes.
    fixture.RunFrames(3);
    EXPECT_FALSE(IsShown("GuidanceOverlay/HintPanel"));
}

// A half rounds up, so 1.25 is shown as 1.3. The panel outlasts the first 60 frames and is gone by
// 120, with no further call to hide it.
TEST_F(GuidanceOverlayTest, ThePhoneHeightShowsForAMomentAfterEachChange) {
    overlay->ShowPhoneHeight(1.25F);
    EXPECT_TRUE(IsShown("GuidanceOverlay/HeightPanel"));
    EXPECT_EQ(fixture.Widget<Engine::UI::Text>("GuidanceOverlay/HeightPanel/HeightText").text(),
              "Phone height 1.3 m");
    fixture.RunFrames(60);
    EXPECT_TRUE(IsShown("GuidanceOverlay/HeightPanel"));
    fixture.RunFrames(60);
    EXPECT_FALSE(IsShown("GuidanceOverlay/HeightPanel"));
}

} // namespace
} // namespace ScreensTests
