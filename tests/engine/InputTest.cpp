/*
 * Feeds key, axis, pointer and wheel events into a scene's input state and checks what the static
 * Input queries then report. Events given between frames are latched by the next RunFrames, so a
 * query shows the last frame that ran and not the event just sent. Key and button edges last for
 * one frame, wheel turns are summed and used up by one frame, and axes keep their value.
 */
#include "engine/Input.h"

#include "testkit/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace EngineTests {
namespace {

using Engine::Input;
using Engine::Key;

// What Input reported in each frame.
struct Seen {
    bool down;
    bool held;
    bool up;
    bool operator==(const Seen&) const = default;
};

class InputTest : public testing::Test {
protected:
    InputTest() { fixture.scene->FinishBuilding(); }

    // Runs a frame before sampling, so each call moves time on by one frame and successive calls
    // describe successive frames.
    Seen Frame(Key key) {
        fixture.RunFrames(1);
        return {Input::GetKeyDown(key), Input::GetKey(key), Input::GetKeyUp(key)};
    }

    SceneFixture fixture;
    // Bound to the state inside the fixture's scene, so it must stay declared after `fixture`:
    // members are initialised in declaration order.
    Engine::InputState& input{fixture.scene->input()};
};

TEST_F(InputTest, KeyDownHoldsForExactlyOneFrame) {
    input.TapKey(Key::Alpha1);
    EXPECT_FALSE(Input::GetKeyDown(Key::Alpha1)) << "latched only at the next frame";
    EXPECT_EQ(Frame(Key::Alpha1), (Seen{true, true, false}));
    // A tap spreads over two frames: the press shows in the first one and the release only in the
    // second.
    EXPECT_EQ(Frame(Key::Alpha1), (Seen{false, false, true}));
    EXPECT_EQ(Frame(Key::Alpha1), (Seen{false, false, false}));

    input.PressKey(Key::Space);
    input.PressKey(Key::Space); // auto-repeat is not a new press
    EXPECT_EQ(Frame(Key::Space), (Seen{true, true, false}));
    EXPECT_EQ(Frame(Key::Space), (Seen{false, true, false}));
    input.ReleaseKey(Key::Space);
    EXPECT_EQ(Frame(Key::Space), (Seen{false, false, true}));

    // Pressed and released between two frames: still seen going down.
    input.PressKey(Key::Return);
    input.ReleaseKey(Key::Return);
    // Unlike a tap, this press and release land in the same frame, so both edges are set while the
    // key no longer counts as held.
    EXPECT_EQ(Frame(Key::Return), (Seen{true, false, true}));
    EXPECT_EQ(Frame(Key::Return), (Seen{false, false, false}));
}

TEST_F(InputTest, AxesPointerAndClicks) {
    EXPECT_TRUE(input.SetAxis("Horizontal", 0.5f));
    EXPECT_TRUE(input.SetAxis("Vertical", 3.0f));
    EXPECT_FALSE(input.SetAxis("Jump", 1.0f));
    input.SetPointerPosition({100.0f, 200.0f});
    input.ClickMouseButton(0);
    fixture.RunFrames(1);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.5f);
    // 3.0 was set, but the axis reads 1.0: values above the range are clamped, not refused, and
    // SetAxis still returns true.
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1.0f);
    // An unknown axis is refused by SetAxis and reads as zero, with a warning that names it.
    EXPECT_FLOAT_EQ(Input::GetAxis("Jump"), 0.0f);
    EXPECT_TRUE(fixture.capture->Contains(Engine::LogLevel::Warning, "Jump"));
    EXPECT_EQ(Input::mousePosition(), Engine::Vector2(100.0f, 200.0f));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_FALSE(Input::GetMouseButtonDown(1));
    EXPECT_FALSE(Input::GetMouseButtonDown(7));
    fixture.RunFrames(1);
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.5f) << "axes stay until changed";
}

TEST_F(InputTest, WheelNotchesAddUpUntilTheNextFrameTakesThem) {
    input.Scroll(1.0f);
    input.Scroll(2.0f);
    // Non-finite turns must be dropped before they reach the sum: 1 + 2 stays 3, whereas adding a
    // NaN would spoil the total.
    input.Scroll(std::nanf(""));
    input.Scroll(-INFINITY);
    fixture.RunFrames(1);
    EXPECT_FLOAT_EQ(Input::mouseScrollDelta(), 3.0f);
    fixture.RunFrames(1);
    EXPECT_FLOAT_EQ(Input::mouseScrollDelta(), 0.0f);
    // 5000 notches of -1 would add up to -5000; the sum must stop at -1000 or nearer to zero.
    for (int i = 0; i < 5000; ++i) {
        input.Scroll(-1.0f);
    }
    fixture.RunFrames(1);
    EXPECT_GE(Input::mouseScrollDelta(), -1000.0f) << "a flood stays a finite turn";
}

TEST(KeyTest, NamesRoundTrip) {
    EXPECT_EQ(Engine::KeyFromName("1"), Key::Alpha1);
    EXPECT_EQ(Engine::KeyFromName("alpha2"), Key::Alpha2);
    EXPECT_EQ(Engine::KeyFromName("space"), Key::Space);
    EXPECT_EQ(Engine::KeyFromName("Nope"), std::nullopt);
    EXPECT_EQ(Engine::KeyFromName("None"), std::nullopt);
    // Starts at 1 to leave out value 0, then takes each value below KEY_COUNT, so a key whose name
    // does not parse back to itself fails here with that name printed.
    for (std::size_t i = 1; i < Engine::KEY_COUNT; ++i) {
        const Key key = static_cast<Key>(i);
        EXPECT_EQ(Engine::KeyFromName(Engine::KeyName(key)), key) << Engine::KeyName(key);
    }
}

} // namespace
} // namespace EngineTests
