/*
 * Checks what the overlay tells the player about the flag's place, as a direction sign or a raise
 * or lower hint, and about the phone's height. PointerFor and HeightHintFor return their answer
 * for a Guidance value, while the Show calls put it on the canvas. Signs also depend on the main
 * camera's rotation, and their layout is checked at several screen sizes, so tests set these
 * first. The hint and the height panel go away by themselves as frames pass.
 */
#include "screens/GuidanceOverlay.h"

#include "ScreensTestSupport.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/physics/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "screens/RunScreensBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>

namespace ScreensTests {
namespace {

using Engine::Vector3;
using Guidance = GuidanceOverlay::Guidance;

class GuidanceOverlayTest : public ::testing::Test {
protected:
    GuidanceOverlayTest() {
        overlay = &GuidanceOverlay::Build(*fixture.canvas);
        Engine::GameObject& eye = fixture.scene->CreateGameObject("Eye");
        eye.transform().SetPosition({0.0F, 1.4F, 0.0F}); // facing +z, level
        // Camera::main() must find this eye: the overlay judges the view by it, and a later test
        // turns it.
        eye.AddComponent<Engine::Camera>().isMain = true;
        fixture.Start();
    }

    bool IsShown(const std::string& path) { return fixture.IsActive("Canvas/" + path); }

    ScreenSceneFixture fixture;
    GuidanceOverlay* overlay{nullptr};
};

TEST_F(GuidanceOverlayTest, OneSignPerMeaningAndNoneWhileTheFlagIsInView) {
    using Sign = GuidanceOverlay::Sign;
    struct Case {
        const char* name;
        Vector3 target;
        std::optional<Sign> sign;
        std::optional<std::string> text;
    };
    const Vector3 player{0.0F, 1.4F, 0.0F};
    // The distance in the text is from player to target: sqrt(36 + 1) = 6.08 reads 6.1 m, and
    // sqrt(0.09 + 16) = 4.01 reads 4.0 m. A target straight below gives no side to turn to, and
    // one with NaN in it must give no sign at all.
    const Case cases[] = {
        {"ahead, in view", {0.0F, 1.4F, 5.0F}, std::nullopt, std::nullopt},
        {"its top above the view, its pole in it", {0.0F, 2.3F, 1.2F}, std::nullopt, std::nullopt},
        {"far to the right", {6.0F, 1.4F, 1.0F}, Sign::TurnRight, "6.1 m \u2192"},
        {"to the left", {-6.0F, 1.4F, 1.0F}, Sign::TurnLeft, "\u2190 6.1 m"},
        // Either side of straight behind reads the same: no flipping arrow.
        {"behind, a little left", {-0.3F, 1.4F, -4.0F}, Sign::Behind, "Behind you: 4.0 m"},
        {"behind, a little right", {0.3F, 1.4F, -4.0F}, Sign::Behind, "Behind you: 4.0 m"},
        {"under the feet", {0.0F, 0.5F, 0.0F}, std::nullopt, std::nullopt},
        {"not a number", {NAN, 1.0F, 1.0F}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pointer = overlay->PointerFor(Guidance{c.target, player, 0.5F});
        // Stops the test on a mismatch, so inside the if the expected sign and text are both
        // present to dereference.
        ASSERT_EQ(pointer.has_value(), c.sign.has_value());
        if (pointer) {
            EXPECT_EQ(pointer->Kind, *c.sign);
            EXPECT_EQ(pointer->Text, *c.text);
        }
    }
    overlay->ShowTargetGuidance(Guidance{{6.0F, 1.4F, 1.0F}, player, 0.5F});
    EXPECT_TRUE(IsShown("GuidanceOverlay/Pointer"));
    overlay->ShowTargetGuidance(Guidance{{0.0F, 1.4F, 5.0F}, player, 0.5F});
    EXPECT_FALSE(IsShown("GuidanceOverlay/Pointer"));
    // While tracking is lost the view says nothing of the flag.
    overlay->ShowTrackingLost(true);
    // The same target raised the pointer above, so only the lost tracking can keep it hidden here.
    overlay->ShowTargetGuidance(Guidance{{6.0F, 1.4F, 1.0F}, player, 0.5F});
    EXPECT_FALSE(IsShown("GuidanceOverlay/Pointer"));
}

TEST_F(GuidanceOverlayTest, LookUpOrDownForAFlagAheadAboveOrBelowTheView) {
    const Vector3 player{0.0F, 1.4F, 0.0F};
    Engine::Transform& eye = Engine::Camera::main()->transform();
    // Looking at the sky, then at the feet, with the flag ahead.
    eye.SetRotation(Engine::Transform::LookRotation({0.0F, 1.0F, 0.2F}));
    // The gaze is about 79 degrees up, atan(1.0 / 0.2), while the flag is 0.4 m below eye level
    // and 6 m ahead, about 4 degrees down. The sign compares the flag with the gaze, so the same
    // flag gives LookDown here and LookUp once the gaze drops.
    EXPECT_EQ(overlay->PointerFor(Guidance{{0.0F, 1.0F, 6.0F}, player, 0.5F})->Kind,
              GuidanceOverlay::Sign::LookDown);
    eye.SetRotation(Engine::Transform::LookRotation({0.0F, -1.0F, 0.2F}));
    EXPECT_EQ(overlay->PointerFor(Guidance{{0.0F, 1.0F, 6.0F}, player, 0.5F})->Kind,
              GuidanceOverlay::Sign::LookUp);
}

// Every sign, at a phone's portrait and a landscape window, stays clear of
// the run's top panel and bottom sheet and of the overlay's other texts.
TEST_F(GuidanceOverlayTest, NoSignLiesOverAnotherText) {
    RunScreensBuilder::BuildGameplayScreen(*fixture.canvas);
    const Vector3 player{0.0F, 1.4F, 0.0F};
    const Vector3 targets[] = {{6.0F, 1.4F, 1.0F}, {-6.0F, 1.4F, 1.0F}, {0.3F, 1.4F, -4.0F}};
    for (const auto& [w, h] : {std::pair{540, 960}, {1280, 720}, {400, 900}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Engine::Screen::SetSize(w, h);
        // Looked up after SetSize in each pass, so the rectangles belong to the size under test.
        const auto rect = [&](const std::string& path) {
            return fixture.scene->Find("Canvas/" + path)
                ->GetComponent<Engine::UI::RectTransform>()
                ->ReferenceRect();
        };
        const Engine::Rect others[] = {
            rect("GameplayScreen/TopPanel"),
            rect("GameplayScreen/ProgressWidget"),
            rect("GuidanceOverlay/HintPanel"),
            rect("GuidanceOverlay/HeightPanel"),
        };
        for (const Vector3& target : targets) {
            const auto pointer = overlay->PointerFor(Guidance{target, player, 0.5F});
            ASSERT_TRUE(pointer);
            // The pointer gives centre and size, the rectangle takes a corner: a centre of 100
            // with width 40 starts at 80.
            const Engine::Rect sign{pointer->Centre.x - pointer->Size.x * 0.5F,
                                    pointer->Centre.y - pointer->Size.y * 0.5F, pointer->Size.x,
                                    pointer->Size.y};
            EXPECT_GE(sign.XMin(), 0.0F) << pointer->Text;
            // The sign is in reference units and w in pixels, so w is divided by the scale before
            // comparing.
            EXPECT_LE(sign.XMax(),
                      static_cast<float>(w) / Engine::UI::RectTransform::ScreenScale().x)
                << pointer->Text;
            for (const Engine::Rect& other : others) {
                // Two rectangles are apart when they are separated on at least one axis; touching
                // edges count as apart.
                const bool isApart = sign.XMax() <= other.XMin() || other.XMax() <= sign.XMin() ||
                                     sign.YMax() <= other.YMin() || other.YMax() <= sign.YMin();
                EXPECT_TRUE(isApart) << pointer->Text;
            }
        }
    }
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
    // Heights are against the player's 1.4 m: 2.5 - 1.4 = 1.1 to raise, 1.4 - 0.5 = 0.9 to lower.
    // The last target is as low as the one before but 3 m to the side, where lowering the phone
    // alone would not reach it.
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

TEST_F(GuidanceOverlayTest, ThePhoneHeightShowsForAMomentAfterEachChange) {
    // 1.25 lies exactly between two tenths and must read 1.3; rounding halves to even would give
    // 1.2.
    overlay->ShowPhoneHeight(1.25F);
    EXPECT_TRUE(IsShown("GuidanceOverlay/HeightPanel"));
    EXPECT_EQ(fixture.Widget<Engine::UI::Text>("GuidanceOverlay/HeightPanel/HeightText").text(),
              "Phone height 1.3 m");
    fixture.RunFrames(60);
    // Still up after 60 frames and gone by 120, which brackets the moment without fixing its
    // length.
    EXPECT_TRUE(IsShown("GuidanceOverlay/HeightPanel"));
    fixture.RunFrames(60);
    EXPECT_FALSE(IsShown("GuidanceOverlay/HeightPanel"));
}

} // namespace
} // namespace ScreensTests
