/*
 * Tests the scanning and run screens through what a player sees: texts, buttons, sliders and
 * visible panels. The builders put five screens under one canvas, and the fixture's Start then
 * adds the state machine and runs a frame, which leaves them registered and hidden. A test
 * activates a screen, presses buttons by path and reads back labels, or looks at the names that
 * recorded callbacks left in calls. Time advances by the frames a test runs, so durations are
 * checked to the frame.
 */
#include "ScreensTestSupport.h"
#include "engine/Culture.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "screens/ARWarningScreen.h"
#include "screens/CheckCornerScreen.h"
#include "screens/ConfirmAreaScreen.h"
#include "screens/GameplayScreen.h"
#include "screens/RunScreensBuilder.h"
#include "screens/ScreenStateMachine.h"
#include "screens/SelectAreaScreen.h"
#include "screens/TargetProgressWidget.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ScreensTests {
namespace {

using Engine::UI::Button;
using Engine::UI::Text;

// The scanning and run screens on one canvas, on a virtual clock of
// quarter-second frames (exact in single precision).
class RunScreensTest : public ::testing::Test {
protected:
    // A power of two, so sums of frames carry no rounding error: four frames are exactly 1 second,
    // which the success mark test needs to tell equal from later.
    static constexpr double FRAME_SECONDS = 0.25;

    RunScreensTest() {
        // The cast to a reference throws std::bad_cast if the loop runs on another clock, so a
        // wrong setup fails here. The length is set before Start, which already runs a frame.
        dynamic_cast<Engine::VirtualTimeSource&>(fixture.loop.timeSource())
            .SetFrameSeconds(FRAME_SECONDS);
        warning = &RunScreensBuilder::BuildARWarningScreen(*fixture.canvas);
        selectArea = &RunScreensBuilder::BuildSelectAreaScreen(*fixture.canvas);
        checkCorner = &RunScreensBuilder::BuildCheckCornerScreen(*fixture.canvas);
        confirmArea = &RunScreensBuilder::BuildConfirmAreaScreen(*fixture.canvas);
        gameplay = &RunScreensBuilder::BuildGameplayScreen(*fixture.canvas);
        fixture.Start();
        widget = gameplay->progressWidget.Get();
    }

    // Takes a path below the canvas and throws std::logic_error when the object or its component
    // is missing, so callers can use the reference without a null check.
    template <class T>
    T& Widget(const std::string& path) const {
        return fixture.Widget<T>(path);
    }
    // The result tells whether the button took the press, not whether a callback ran: it is false
    // on a hidden screen and true on a visible button without a callback.
    bool Click(const std::string& path) const { return Widget<Button>(path).Click(); }
    const std::string& Label(const std::string& path) const { return Widget<Text>(path).text(); }
    // Adds the Canvas prefix, because the fixture's IsActive wants the full path while its Widget
    // does not. A hidden parent gives false, and so does a path that finds nothing.
    bool IsActive(const std::string& path) const { return fixture.IsActive("Canvas/" + path); }
    // Makes a callback that appends its name to calls, which shows what ran, how often and in what
    // order. It holds this, so it must not outlive the test object.
    std::function<void()> Record(std::string name) {
        return [this, name = std::move(name)] { calls.push_back(name); };
    }

    ScreenSceneFixture fixture;
    ARWarningScreen* warning{nullptr};
    SelectAreaScreen* selectArea{nullptr};
    CheckCornerScreen* checkCorner{nullptr};
    ConfirmAreaScreen* confirmArea{nullptr};
    GameplayScreen* gameplay{nullptr};
    TargetProgressWidget* widget{nullptr};
    std::vector<std::string> calls;
};

// The links are compared by address with the objects found by path, so a link to another widget of
// the same type fails too.
TEST_F(RunScreensTest, BuildersLinkTheDocumentedWidgetsAndRegisterTheScreens) {
    EXPECT_EQ(ARWarningScreen::Instance(), warning);
    EXPECT_EQ(SelectAreaScreen::Instance(), selectArea);
    EXPECT_EQ(CheckCornerScreen::Instance(), checkCorner);
    EXPECT_EQ(ConfirmAreaScreen::Instance(), confirmArea);
    EXPECT_EQ(GameplayScreen::Instance(), gameplay);
    EXPECT_EQ(selectArea->surfaceHintContainer.Get(),
              fixture.scene->Find("Canvas/SelectAreaScreen/SurfaceHint"));
    EXPECT_EQ(selectArea->confirmButton.Get(), &Widget<Button>("SelectAreaScreen/ConfirmButton"));
    EXPECT_EQ(checkCorner->progressText.Get(), &Widget<Text>("CheckCornerScreen/ProgressText"));
    EXPECT_EQ(gameplay->remainingTimeText.Get(), &Widget<Text>("GameplayScreen/RemainingTimeText"));
    ASSERT_EQ(widget, &Widget<TargetProgressWidget>("GameplayScreen/ProgressWidget"));
    EXPECT_EQ(widget->progressSlider.Get(),
              &Widget<Engine::UI::Slider>("GameplayScreen/ProgressWidget/Progress/ProgressSlider"));
    // Every screen is hidden until a state activates it.
    for (const char* screen : {"ARWarningScreen", "SelectAreaScreen", "CheckCornerScreen",
                               "ConfirmAreaScreen", "GameplayScreen"}) {
        EXPECT_FALSE(IsActive(screen)) << screen;
    }
}

// Each button invokes the callback of the latest activation, once per press.
TEST_F(RunScreensTest, ButtonsInvokeTheirActivationsCallbacks) {
    struct Case {
        std::function<void()> activate;
        std::string button;
        std::vector<std::string> expected;
    };
    // The confirm screen appears twice with the same pair of callbacks, one case for each button,
    // so swapped callbacks would show.
    const std::vector<Case> cases{
        {[&] { warning->Activate(Record("agree")); }, "ARWarningScreen/AgreeButton", {"agree"}},
        {[&] { checkCorner->Activate(Record("cancel corners")); },
         "CheckCornerScreen/CancelButton",
         {"cancel corners"}},
        {[&] { confirmArea->Activate(Record("confirm"), Record("cancel")); },
         "ConfirmAreaScreen/ConfirmButton",
         {"confirm"}},
        {[&] { confirmArea->Activate(Record("confirm"), Record("cancel")); },
         "ConfirmAreaScreen/CancelButton",
         {"cancel"}},
        {[&] {
             // Activate hides the confirm button, so ShowConfirmButton has to come after it for
             // the press to land.
             selectArea->Activate();
             selectArea->ShowConfirmButton(Record("area placed"));
         },
         "SelectAreaScreen/ConfirmButton",
         {"area placed"}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.button);
        calls.clear();
        testCase.activate();
        ASSERT_TRUE(Click(testCase.button));
        EXPECT_EQ(calls, testCase.expected);
    }
}

TEST_F(RunScreensTest, PressesWithoutACallbackDoNothing) {
    warning->Activate(nullptr);
    EXPECT_TRUE(Click("ARWarningScreen/AgreeButton"));
    // The cancel callback is given here, so the empty list at the end also shows that confirm does
    // not fall back to it.
    confirmArea->Activate(nullptr, Record("cancel"));
    EXPECT_TRUE(Click("ConfirmAreaScreen/ConfirmButton"));
    checkCorner->Activate({});
    EXPECT_TRUE(Click("CheckCornerScreen/CancelButton"));
    EXPECT_TRUE(calls.empty());
}

TEST_F(RunScreensTest, ActivatingAScreenHidesThePreviousOne) {
    warning->Activate(Record("agree"));
    selectArea->Activate();
    EXPECT_FALSE(warning->IsShowing());
    EXPECT_TRUE(selectArea->IsShowing());
    // A hidden screen's buttons cannot be pressed.
    EXPECT_FALSE(Click("ARWarningScreen/AgreeButton"));
    EXPECT_TRUE(calls.empty());
}

// The screens over the AR view let taps through to it; the others block
// the taps that land on them.
TEST_F(RunScreensTest, OnlyTheOpaqueScreensBlockTaps) {
    const Engine::Vector2 centre{Engine::Screen::DEFAULT_WIDTH / 2.0F,
                                 Engine::Screen::DEFAULT_HEIGHT / 2.0F};
    struct Case {
        std::string name;
        std::function<void()> activate;
        bool isBlocking;
    };
    const std::vector<Case> cases{
        {"warning", [&] { warning->Activate({}); }, true},
        {"select area", [&] { selectArea->Activate(); }, false},
        {"corners", [&] { checkCorner->Activate({}); }, false},
        // The area it asks about stays in view.
        {"confirm area", [&] { confirmArea->Activate({}, {}); }, false},
        {"gameplay", [&] { gameplay->Activate(60.0F, 3); }, false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testCase.activate();
        EXPECT_EQ(ScreenStateMachine::PointerClickIsBlockedByActiveScreen(centre),
                  testCase.isBlocking);
    }
}

TEST_F(RunScreensTest, SelectAreaShowsTheHintThenTheConfirmButtonInItsPlace) {
    // Leaves the hint, the button and a callback from earlier use in place, so that the checks
    // after Activate show what it clears and what it keeps.
    selectArea->ShowSurfaceHint();
    selectArea->ShowConfirmButton(Record("stale"));
    selectArea->Activate();
    EXPECT_TRUE(IsActive("SelectAreaScreen/InstructionText"));
    EXPECT_FALSE(IsActive("SelectAreaScreen/SurfaceHint"));
    EXPECT_FALSE(IsActive("SelectAreaScreen/ConfirmButton"));
    // Activate keeps the stored callback.
    selectArea->Button_Confirm();
    // The handler was called directly, since a hidden button takes no press.
    EXPECT_EQ(calls, std::vector<std::string>{"stale"});

    selectArea->ShowSurfaceHint();
    EXPECT_TRUE(IsActive("SelectAreaScreen/SurfaceHint"));
    selectArea->ShowConfirmButton(Record("confirm"));
    EXPECT_FALSE(IsActive("SelectAreaScreen/SurfaceHint"));
    EXPECT_TRUE(IsActive("SelectAreaScreen/ConfirmButton"));
}

TEST_F(RunScreensTest, SelectAreaDeactivateForgetsTheCallbackAndLeavesNoScreen) {
    selectArea->Activate();
    selectArea->ShowSurfaceHint();
    selectArea->ShowConfirmButton(Record("confirm"));
    selectArea->ShowSurfaceHint();
    selectArea->Deactivate();
    EXPECT_FALSE(selectArea->IsShowing());
    EXPECT_FALSE(ScreenStateMachine::AnyScreenIsShowing());
    // Reads activeSelf because the whole screen is hidden now: IsActive would be false for any
    // child, whatever its own flag.
    EXPECT_FALSE(fixture.scene->Find("Canvas/SelectAreaScreen/SurfaceHint")->activeSelf());
    EXPECT_FALSE(fixture.scene->Find("Canvas/SelectAreaScreen/ConfirmButton")->activeSelf());
    // Unlike Activate, Deactivate drops the stored callback, so even a direct call records
    // nothing.
    selectArea->Button_Confirm();
    EXPECT_TRUE(calls.empty());

    // Deactivating while another screen is active leaves that one alone.
    warning->Activate({});
    selectArea->Deactivate();
    EXPECT_TRUE(warning->IsShowing());
}

TEST_F(RunScreensTest, CornerProgressCountsOutOfFour) {
    // A leftover count of 3, which Activate must set back to 0.
    checkCorner->ShowProgress(3);
    checkCorner->Activate({});
    EXPECT_EQ(Label("CheckCornerScreen/ProgressText"), "0/4 corners scanned");
    for (int corners = 1; corners <= 4; ++corners) {
        checkCorner->ShowProgress(corners);
        EXPECT_EQ(Label("CheckCornerScreen/ProgressText"),
                  std::to_string(corners) + "/4 corners scanned");
    }
}

// The time left has one decimal in the device's format.
TEST_F(RunScreensTest, TimeLeftSentenceInTheDevicesNumberFormat) {
    struct Case {
        const char* locale;
        float timeLeft;
        int flags;
        std::string expected;
    };
    // Exactly one flag selects the sentence about the last flag; 0 and larger counts are written
    // as numbers. The time is rounded, not cut: 59.96 gives 60.0. 0.05F is stored slightly above
    // 0.05 and so rounds up to 0,1, with the decimal comma of the locale.
    const std::vector<Case> cases{
        {"C", 12.34F, 3, "You have 12.3 seconds left to reach 3 flags"},
        {"C", 12.34F, 1, "You have 12.3 seconds left to reach the last flag!"},
        {"C", 12.34F, 0, "You have 12.3 seconds left to reach 0 flags"},
        {"C", 0.0F, 2, "You have 0.0 seconds left to reach 2 flags"},
        {"C", 59.96F, 12, "You have 60.0 seconds left to reach 12 flags"},
        {"de_DE.UTF-8", 12.34F, 3, "You have 12,3 seconds left to reach 3 flags"},
        {"de_DE.UTF-8", 12.34F, 1, "You have 12,3 seconds left to reach the last flag!"},
        {"fr_FR.UTF-8", 0.05F, 0, "You have 0,1 seconds left to reach 0 flags"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.locale) + " " + testCase.expected);
        // Set before the texts are made, as their format comes from the current culture. It lasts
        // until the next case sets another or the fixture's destructor resets it.
        Engine::Culture::SetCurrent(Engine::Culture::FromLocaleName(testCase.locale));
        gameplay->Activate(99.0F, testCase.flags);
        gameplay->UpdateTimeLeftText(testCase.timeLeft);
        EXPECT_EQ(Label("GameplayScreen/RemainingTimeText"), testCase.expected);
    }
}

TEST_F(RunScreensTest, GameplayActivateShowsTheLimitAndARemovalChangesTheNextSentence) {
    gameplay->Activate(60.0F, 2);
    EXPECT_TRUE(gameplay->IsShowing());
    EXPECT_EQ(Label("GameplayScreen/RemainingTimeText"),
              "You have 60.0 seconds left to reach 2 flags");
    // The argument is the number of flags still left, not the number removed. The stored count
    // changes at once, but the sentence waits for the next time update.
    gameplay->ShowTargetRemoved(1);
    EXPECT_EQ(gameplay->RemainingTargetCount(), 1);
    EXPECT_EQ(Label("GameplayScreen/RemainingTimeText"),
              "You have 60.0 seconds left to reach 2 flags");
    // 41.25 is exact in binary, a true tie, and must round up to 41.3; rounding ties to even would
    // give 41.2.
    gameplay->UpdateTimeLeftText(41.25F);
    EXPECT_EQ(Label("GameplayScreen/RemainingTimeText"),
              "You have 41.3 seconds left to reach the last flag!");
}

// The flags removed, as the bar and its count; counts outside the run's
// flags stay within it.
TEST_F(RunScreensTest, FlagProgressCountsTheRemovedFlagsOfTheRun) {
    const auto count = [&] { return Label("GameplayScreen/FlagProgress/FlagCountText"); };
    const auto bar = [&] {
        return Widget<Engine::UI::Slider>("GameplayScreen/FlagProgress/FlagProgressSlider").value();
    };
    struct Case {
        int targetCount;
        int remaining;
        std::string expectedCount;
        float expectedBar;
    };
    // Removed flags are the target count less the remaining ones, kept between 0 and the target
    // count. With 12 and 9 that is 3, and the bar stands at 3 / 12 = 0.25. With 4 and 7 it would
    // be -3 and stays 0; with 4 and -2 it would be 6 and stays 4. A run with 0 flags shows an
    // empty bar.
    const std::vector<Case> cases{
        {12, 12, "0/12", 0.0F}, {12, 9, "3/12", 0.25F}, {12, 0, "12/12", 1.0F},
        {4, 7, "0/4", 0.0F},    {4, -2, "4/4", 1.0F},   {0, 0, "0/0", 0.0F},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.expectedCount);
        gameplay->Activate(60.0F, testCase.targetCount);
        EXPECT_EQ(count(), "0/" + std::to_string(testCase.targetCount));
        EXPECT_EQ(bar(), 0.0F);
        gameplay->ShowTargetRemoved(testCase.remaining);
        EXPECT_EQ(count(), testCase.expectedCount);
        EXPECT_FLOAT_EQ(bar(), testCase.expectedBar);
    }
}

TEST_F(RunScreensTest, ProgressBarAndSuccessMark) {
    const std::string bar = "GameplayScreen/ProgressWidget/Progress";
    const std::string success = "GameplayScreen/ProgressWidget/Success";
    gameplay->Activate(60.0F, 3);
    // Both are hidden at first.
    EXPECT_FALSE(IsActive(bar));
    EXPECT_FALSE(IsActive(success));

    auto& slider = *widget->progressSlider.Get();
    int notifications = 0;
    // Counts the changes the slider reports to listeners; showing progress must not look like
    // input from the user.
    slider.onValueChanged.Add([&](float) { ++notifications; });
    EXPECT_FALSE(slider.IsOperable());

    gameplay->ShowTargetRemoved(2);
    EXPECT_FALSE(IsActive(bar));
    EXPECT_TRUE(IsActive(success));

    // The bar takes the mark's place at once.
    gameplay->ShowRemovalProgress(0.5F);
    EXPECT_TRUE(IsActive(bar));
    EXPECT_FALSE(IsActive(success));
    EXPECT_FLOAT_EQ(slider.value(), 0.5F);
    EXPECT_EQ(notifications, 0);

    // Hiding the bar does not bring back the mark it replaced.
    gameplay->HideRemovalProgress();
    EXPECT_FALSE(IsActive(bar));
    EXPECT_FALSE(IsActive(success));
}

// The mark goes in the first frame more than showSuccessDuration later.
TEST_F(RunScreensTest, SuccessMarkStaysForItsDurationOnTheGameClock) {
    const std::string success = "GameplayScreen/ProgressWidget/Success";
    // Set to four frames of 0.25 s, so one check lands exactly on the limit and the next frame
    // passes it.
    widget->showSuccessDuration = 1.0F;
    gameplay->Activate(60.0F, 3);
    fixture.RunFrames(1);
    gameplay->ShowTargetRemoved(2);
    fixture.RunFrames(4); // exactly 1 s later
    EXPECT_TRUE(IsActive(success));
    // The fifth frame brings the mark's age to 1.25 s, the first value above 1.0.
    fixture.RunFrames(1);
    EXPECT_FALSE(IsActive(success));

    // A paused game keeps the mark.
    gameplay->ShowTargetRemoved(1);
    Engine::Time::SetTimeScale(0.0F);
    // Twenty frames would be 5 s at normal scale, but at scale 0 they add nothing to the mark's
    // age.
    fixture.RunFrames(20);
    EXPECT_TRUE(IsActive(success));
    Engine::Time::SetTimeScale(1.0F);
    fixture.RunFrames(5);
    EXPECT_FALSE(IsActive(success));
}

} // namespace
} // namespace ScreensTests
