#include "screens/CountdownPopUp.h"

#include "ScreensTestSupport.h"
#include "engine/Component.h"
#include "engine/Time.h"
#include "engine/ui/Text.h"
#include "screens/RunScreensBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace ScreensTests {
namespace {

// Runs an action in its own Update, before the pop-up's Update of the
// same frame (it is created first).
class FrameAction : public Engine::Component {
public:
    std::function<void()> action;

protected:
    void Update() override {
        if (auto run = std::exchange(action, nullptr)) {
            run();
        }
    }
};

// Quarter-second frames, exact in single precision, so the whole seconds
// fall on frames.
class CountdownPopUpTest : public ::testing::Test {
protected:
    static constexpr std::uint8_t COUNT_DOWN = 4;

    CountdownPopUpTest() {
        dynamic_cast<Engine::VirtualTimeSource&>(fixture.loop.timeSource()).SetFrameSeconds(0.25);
        frameAction = &fixture.canvas->CreateChild("FrameAction").AddComponent<FrameAction>();
        popUp = &RunScreensBuilder::BuildCountdownPopUp(*fixture.canvas);
        fixture.Start();
        label = popUp->countdownText.Get();
    }

    bool IsVisible() const { return fixture.IsActive("Canvas/CountdownPopUp/Visuals"); }
    std::function<void()> Count() {
        return [this] { ++callbackCount; };
    }

    ScreenSceneFixture fixture;
    FrameAction* frameAction{nullptr};
    CountdownPopUp* popUp{nullptr};
    Engine::UI::Text* label{nullptr};
    int callbackCount{0};
};

TEST_F(CountdownPopUpTest, HiddenAndIdleWhenCreated) {
    EXPECT_EQ(&CountdownPopUp::Instance(), popUp);
    ASSERT_EQ(label, &fixture.Widget<Engine::UI::Text>("CountdownPopUp/Visuals/CountdownText"));
    EXPECT_FALSE(IsVisible());
    EXPECT_FALSE(popUp->IsCounting());
    EXPECT_TRUE(fixture.IsActive("Canvas/CountdownPopUp"));
}

// 3 at once, 2 once more than one second has passed, 1 after more than
// two, and the callback exactly once in the first frame after more than
// three; the last number stays up.
TEST_F(CountdownPopUpTest, CountsThreeTwoOneThenCallsBackOnce) {
    popUp->Activate(COUNT_DOWN, Count());
    EXPECT_TRUE(IsVisible());
    EXPECT_EQ(label->text(), "3");
    for (int frame = 1; frame <= 20; ++frame) {
        fixture.RunFrames(1);
        const float elapsed = 0.25F * static_cast<float>(frame);
        SCOPED_TRACE(elapsed);
        const char* expected = elapsed <= 1.0F ? "3" : elapsed <= 2.0F ? "2" : "1";
        EXPECT_EQ(label->text(), expected);
        EXPECT_EQ(callbackCount, elapsed <= 3.0F ? 0 : 1);
        EXPECT_EQ(popUp->IsCounting(), elapsed <= 3.0F);
    }
    EXPECT_TRUE(IsVisible());
    popUp->Deactivate();
    EXPECT_FALSE(IsVisible());
}

TEST_F(CountdownPopUpTest, DeactivateBeforeTheEndMeansNoCallback) {
    popUp->Activate(COUNT_DOWN, Count());
    fixture.RunFrames(12); // exactly 3 s: not yet more than three
    popUp->Deactivate();
    fixture.RunFrames(20);
    EXPECT_EQ(callbackCount, 0);
    EXPECT_FALSE(IsVisible());
    EXPECT_FALSE(popUp->IsCounting());
}

// In the frame of an activation no time has passed; the pop-up still shows
// 3, never the 4 it was given.
TEST_F(CountdownPopUpTest, TheActivationFrameShowsThree) {
    frameAction->action = [this] { popUp->Activate(COUNT_DOWN, Count()); };
    fixture.RunFrames(1);
    EXPECT_TRUE(popUp->IsCounting());
    EXPECT_EQ(label->text(), "3");
    fixture.RunFrames(13);
    EXPECT_EQ(callbackCount, 1);
}

TEST_F(CountdownPopUpTest, ASecondActivationRestartsWithTheNewValues) {
    int firstCount = 0;
    popUp->Activate(COUNT_DOWN, [&] { ++firstCount; });
    fixture.RunFrames(10);
    EXPECT_EQ(label->text(), "1");
    popUp->Activate(3, Count());
    EXPECT_EQ(label->text(), "2");
    fixture.RunFrames(8); // 2 s after the restart
    EXPECT_EQ(label->text(), "1");
    EXPECT_EQ(callbackCount, 0);
    fixture.RunFrames(1);
    EXPECT_EQ(callbackCount, 1);
    EXPECT_EQ(firstCount, 0);
}

// A callback that starts the next count keeps it running.
TEST_F(CountdownPopUpTest, ACallbackMayStartANewCount) {
    popUp->Activate(2, [this] {
        ++callbackCount;
        popUp->Activate(COUNT_DOWN, Count());
    });
    fixture.RunFrames(5);
    EXPECT_EQ(callbackCount, 1);
    EXPECT_TRUE(popUp->IsCounting());
    EXPECT_EQ(label->text(), "3");
    fixture.RunFrames(13);
    EXPECT_EQ(callbackCount, 2);
}

TEST_F(CountdownPopUpTest, FollowsTheGamesTimeScale) {
    popUp->Activate(COUNT_DOWN, Count());
    Engine::Time::SetTimeScale(0.0F);
    fixture.RunFrames(40);
    EXPECT_EQ(label->text(), "3");
    EXPECT_EQ(callbackCount, 0);
    Engine::Time::SetTimeScale(2.0F);
    fixture.RunFrames(7); // 3.5 s of game time
    EXPECT_EQ(callbackCount, 1);
}

TEST_F(CountdownPopUpTest, ANoneCallbackEndsTheCountQuietly) {
    popUp->Activate(COUNT_DOWN, nullptr);
    fixture.RunFrames(13);
    EXPECT_FALSE(popUp->IsCounting());
    EXPECT_EQ(label->text(), "1");
}

} // namespace
} // namespace ScreensTests
