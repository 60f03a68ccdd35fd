/*
 * Tests the state machine that decides which screen is active, which panels are visible and
 * whether a tap is blocked. FrameworkTest places small screens at two depths below the canvas and
 * one outside it, and drives them with short step strings; the other tests build their own scene.
 * Active and visible are checked apart, because a panel can be shown or hidden without the
 * manager. The active state and each class's instance are reached through static calls.
 */
#include "screens/ScreenStateMachine.h"

#include "ScreensTestSupport.h"
#include "engine/ui/RectTransform.h"
#include "screens/GameScreenSingleton.h"
#include "screens/HomeScreen.h"
#include "screens/ScreenBuilder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ScreensTests {
namespace {

// Separate classes, because the instance is kept per class: two panels of one class would share
// it.
class ScreenA : public GameScreenSingleton<ScreenA> {};
class ScreenB : public GameScreenSingleton<ScreenB> {};
class ScreenC : public GameScreenSingleton<ScreenC> {};
class Unmanaged : public GameScreenSingleton<Unmanaged> {};

// Counts the virtual Hide, to tell a hide by the manager from none.
class CountingScreen : public GameScreenSingleton<CountingScreen> {
public:
    void Hide() override {
        ++hideCount;
        GameScreen::Hide();
    }
    int hideCount{0};
};

// Canvas/A, Canvas/Group/B (built inactive), Canvas/Group/C, and an
// unregistered screen on a second root.
class FrameworkTest : public ::testing::Test {
protected:
    FrameworkTest() {
        a = &ScreenBuilder::CreatePanel(*fixture.canvas, "A").AddComponent<ScreenA>();
        // A plain object without a screen, so B and C are found only by searching deeper than the
        // canvas's direct children.
        Engine::GameObject& group = fixture.canvas->CreateChild("Group");
        Engine::GameObject& bPanel = ScreenBuilder::CreatePanel(group, "B");
        // Switched off before its screen is added, to check that registration reaches inactive
        // panels too.
        bPanel.SetActive(false);
        b = &bPanel.AddComponent<ScreenB>();
        c = &ScreenBuilder::CreatePanel(group, "C").AddComponent<ScreenC>();
        // A second root outside the canvas, so the manager added to the canvas does not find X.
        Engine::GameObject& elsewhere = fixture.scene->CreateGameObject("Elsewhere");
        unmanaged = &ScreenBuilder::CreatePanel(elsewhere, "X").AddComponent<Unmanaged>();
        fixture.Start();
        // Not below any manager: it gets its state by its own Initialize.
        unmanagedState = unmanaged->Initialize();
    }

    // Applies steps: "A" activates A's state, "-A" deactivates it, "hide A"
    // hides A's panel directly, "show A" shows it directly. "X" is unregistered.
    void Apply(const std::vector<std::string>& steps) {
        // An unknown name makes at() throw std::out_of_range, so a mistyped step fails the test.
        const std::map<std::string, GameScreen*> screens{
            {"A", a}, {"B", b}, {"C", c}, {"X", unmanaged}};
        for (const std::string& step : steps) {
            // The prefixes are tested first and a bare name is what remains. "hide A" and "show A"
            // lose 5 characters and "-A" loses 1, which leaves the name to look up.
            if (step.starts_with("hide ")) {
                screens.at(step.substr(5))->Hide();
            } else if (step.starts_with("show ")) {
                screens.at(step.substr(5))->Show();
            } else if (step.starts_with("-")) {
                fixture.manager->DeactivateScreen(screens.at(step.substr(1))->stateInstance());
            } else {
                fixture.manager->ActivateScreen(screens.at(step)->stateInstance());
            }
        }
    }
    // Nothing shown, none active.
    void Reset() {
        // Each panel is hidden by hand, since one shown directly need not be active and
        // deactivation would leave it visible.
        for (GameScreen* screen : std::vector<GameScreen*>{a, b, c, unmanaged}) {
            screen->Hide();
        }
        // Before the first case nothing is active, so this passes null, which the manager has to
        // accept.
        fixture.manager->DeactivateScreen(ScreenStateMachine::ActiveScreenState());
    }
    // Joins the names of the visible panels in the map's sorted order, so A and B together read
    // AB. It also checks that each screen's own answer agrees with its panel's flag.
    std::string Showing() const {
        std::string result;
        for (const auto& [name, screen] :
             std::map<std::string, GameScreen*>{{"A", a}, {"B", b}, {"C", c}, {"X", unmanaged}}) {
            EXPECT_EQ(screen->IsShowing(), screen->gameObject().activeSelf()) << name;
            if (screen->IsShowing()) {
                result += name;
            }
        }
        return result;
    }
    // Gives the name of the active state's screen, or "none"; it says nothing about visibility.
    std::string Active() const {
        const auto active = ScreenStateMachine::ActiveScreenState();
        if (active == nullptr) {
            return "none";
        }
        return active->screen()->name();
    }

    ScreenSceneFixture fixture;
    ScreenA* a{nullptr};
    ScreenB* b{nullptr};
    ScreenC* c{nullptr};
    Unmanaged* unmanaged{nullptr};
    std::shared_ptr<GameScreen::GameScreenState> unmanagedState;
};

TEST_F(FrameworkTest, CreationRegistersEveryScreenBelowInDepthFirstOrderAndHidesThem) {
    const auto states = fixture.manager->States();
    ASSERT_EQ(states.size(), 3U);
    EXPECT_EQ(states[0], a->stateInstance());
    EXPECT_EQ(states[1], b->stateInstance());
    EXPECT_EQ(states[2], c->stateInstance());
    EXPECT_EQ(Showing(), "");
    EXPECT_FALSE(fixture.IsActive("Canvas/A"));
    EXPECT_FALSE(fixture.IsActive("Canvas/Group/C"));
    EXPECT_EQ(Active(), "none");
    EXPECT_FALSE(ScreenStateMachine::AnyScreenIsShowing());
    EXPECT_EQ(a->screenStateMachine(), fixture.manager);
    EXPECT_EQ(ScreenA::Instance(), a);
    EXPECT_EQ(ScreenB::Instance(), b); // registered although its panel was built hidden
}

struct ActivationCase {
    std::string name;
    std::vector<std::string> steps;
    std::string showing;
    std::string active;
};

TEST_F(FrameworkTest, ActivationShowsAtMostOneScreen) {
    // Visible and active can differ. In A, show B, -B the last step is ignored because B is not
    // active, so AB is visible and A active. In show B, show C, A both panels are hidden although
    // neither was active. X becomes active and A is hidden, but X itself is not shown.
    const std::vector<ActivationCase> cases{
        {"one", {"A"}, "A", "A"},
        {"other replaces it", {"A", "B"}, "B", "B"},
        {"again changes nothing", {"A", "A"}, "A", "A"},
        {"again does not re-show a panel hidden otherwise", {"A", "hide A", "A"}, "", "A"},
        {"deactivate the active one", {"A", "-A"}, "", "none"},
        {"deactivate another does nothing, even if visible", {"A", "show B", "-B"}, "AB", "A"},
        {"deactivate with none active", {"-A"}, "", "none"},
        {"activate, deactivate, activate", {"A", "-A", "A"}, "A", "A"},
        {"next hides every showing screen", {"show B", "show C", "A"}, "A", "A"},
        {"unregistered one becomes active, hides the rest", {"A", "X"}, "", "X"},
        {"nested screen", {"C"}, "C", "C"},
    };
    for (const ActivationCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Reset();
        Apply(testCase.steps);
        EXPECT_EQ(Showing(), testCase.showing);
        EXPECT_EQ(Active(), testCase.active);
        // Follows the active state, not the panels: after A, hide A, A nothing is visible and the
        // answer is still true.
        EXPECT_EQ(ScreenStateMachine::AnyScreenIsShowing(), testCase.active != "none");
    }
}

TEST_F(FrameworkTest, SwitchingScreensKeepsAScreenShowingThroughout) {
    Apply({"A"});
    fixture.manager->ActivateScreen(b->stateInstance());
    EXPECT_TRUE(ScreenStateMachine::AnyScreenIsShowing());
    EXPECT_FALSE(fixture.IsActive("Canvas/A"));
    EXPECT_TRUE(fixture.IsActive("Canvas/Group/B"));
}

TEST(ScreenFramework, ActivatingTheActiveScreenAgainHidesNothing) {
    ScreenSceneFixture fixture;
    auto& counting =
        ScreenBuilder::CreatePanel(*fixture.canvas, "Counting").AddComponent<CountingScreen>();
    fixture.Start();
    counting.Activate();
    // A baseline rather than a fixed number, since setup and the first activation may hide the
    // panel too.
    const int hidesAfterFirst = counting.hideCount;
    counting.Activate();
    EXPECT_EQ(counting.hideCount, hidesAfterFirst);
    EXPECT_TRUE(counting.IsShowing());
}

TEST(ScreenFramework, ManagerCreatedBeforeItsScreensStillRegistersThem) {
    ScreenSceneFixture fixture;
    // Added by hand instead of through Start, which would add the manager after the screen.
    fixture.canvas->AddComponent<ScreenStateMachine>();
    auto& screen = ScreenBuilder::CreatePanel(*fixture.canvas, "A").AddComponent<ScreenA>();
    fixture.RunFrames(1);
    EXPECT_EQ(ScreenA::Instance(), &screen);
    EXPECT_FALSE(screen.gameObject().activeSelf());
    screen.Activate();
    EXPECT_TRUE(screen.IsShowing());
}

struct TapCase {
    Engine::Vector2 position;
    bool isBlocked;
};

// The panel covers x 100 … 400, y 200 … 600 screen pixels (lower edges in).
TEST(ScreenFramework, TapsAreBlockedExactlyInsideTheActiveInteractableScreen) {
    ScreenSceneFixture fixture;
    Engine::GameObject& panel = ScreenBuilder::CreatePanel(*fixture.canvas, "A");
    // Offset 100, 200 plus size 300, 400 puts the far edges at 400 and 600, which lie outside: x
    // 399.9 is blocked, 400 is not.
    panel.GetComponent<Engine::UI::RectTransform>()->Place({0.0F, 0.0F}, {100.0F, 200.0F},
                                                           {300.0F, 400.0F});
    auto& screen = panel.AddComponent<ScreenA>();
    auto& other = ScreenBuilder::CreatePanel(*fixture.canvas, "B").AddComponent<ScreenB>();
    fixture.Start();

    const std::vector<TapCase> cases{
        {{100.0F, 200.0F}, true},  {{250.0F, 400.0F}, true},    {{399.9F, 599.9F}, true},
        {{400.0F, 300.0F}, false}, {{250.0F, 600.0F}, false},   {{99.9F, 300.0F}, false},
        {{250.0F, 199.9F}, false}, {{1000.0F, 1800.0F}, false},
    };
    for (const TapCase& tap : cases) {
        EXPECT_FALSE(ScreenStateMachine::PointerClickIsBlockedByActiveScreen(tap.position))
            << "no active screen, " << tap.position.x << "," << tap.position.y;
    }
    screen.Activate();
    for (const TapCase& tap : cases) {
        EXPECT_EQ(ScreenStateMachine::PointerClickIsBlockedByActiveScreen(tap.position),
                  tap.isBlocked)
            << tap.position.x << "," << tap.position.y;
    }
    screen.isInteractable = false;
    for (const TapCase& tap : cases) {
        EXPECT_FALSE(ScreenStateMachine::PointerClickIsBlockedByActiveScreen(tap.position))
            << "not interactable, " << tap.position.x << "," << tap.position.y;
    }
    // Only the active screen counts, even where another panel is visible.
    screen.isInteractable = true;
    // B becomes active, which hides A; A is then shown directly. The tap at 250, 400 lands on
    // visible A but is judged by B, which is not interactable.
    other.Activate();
    other.isInteractable = false;
    screen.Show();
    EXPECT_FALSE(ScreenStateMachine::PointerClickIsBlockedByActiveScreen({250.0F, 400.0F}));
}

TEST(ScreenFramework, TapTestFollowsTheScreenSize) {
    ScreenSceneFixture fixture;
    Engine::GameObject& panel = ScreenBuilder::CreatePanel(*fixture.canvas, "A");
    panel.GetComponent<Engine::UI::RectTransform>()->Place({0.0F, 0.0F}, {0.0F, 0.0F},
                                                           {540.0F, 960.0F});
    auto& screen = panel.AddComponent<ScreenA>();
    fixture.Start();
    screen.Activate();
    // Panel sizes scale with the screen, so 540 x 960 units now cover 270 x 480 pixels. 269, 479
    // is just inside and x 270 is the excluded right edge.
    Engine::Screen::SetSize(540, 960); // half the reference size
    EXPECT_TRUE(ScreenStateMachine::PointerClickIsBlockedByActiveScreen({269.0F, 479.0F}));
    EXPECT_FALSE(ScreenStateMachine::PointerClickIsBlockedByActiveScreen({270.0F, 100.0F}));
    Engine::Screen::SetSize(Engine::Screen::DEFAULT_WIDTH, Engine::Screen::DEFAULT_HEIGHT);
}

TEST(ScreenFramework, InstanceWithoutARegisteredScreenWarnsWithTheClassName) {
    ScreenSceneFixture fixture;
    // The instance is static and could remain from an earlier test, so it is cleared first.
    // Instance() itself logs the warning, so the log is read after it.
    HomeScreen::SetInstance(nullptr);
    EXPECT_EQ(HomeScreen::Instance(), nullptr);
    EXPECT_TRUE(fixture.capture->Contains(
        Engine::LogLevel::Warning, "GameScreenSingleton of type 'HomeScreen' is not set..."));
}

TEST(ScreenFramework, InstanceOfADestroyedScreenWarnsAndIsNone) {
    ScreenSceneFixture fixture;
    auto& home = ScreenBuilder::BuildHomeScreen(*fixture.canvas);
    fixture.Start();
    ASSERT_EQ(HomeScreen::Instance(), &home);
    // Nothing is logged so far, so the warning found below comes from the lookup after the
    // destruction.
    EXPECT_TRUE(fixture.capture->TakeEntries().empty());
    const auto state = home.stateInstance();
    home.Activate(nullptr, nullptr);
    // Destroyed while active, so the manager has to cope with an active state whose screen is
    // gone; the last checks show it counts as no active screen.
    fixture.scene->Destroy(home.gameObject());
    fixture.RunFrames(1);
    EXPECT_EQ(HomeScreen::Instance(), nullptr);
    EXPECT_TRUE(fixture.capture->Contains(
        Engine::LogLevel::Warning, "GameScreenSingleton of type 'HomeScreen' is not set..."));
    // The manager forgets the gone screen rather than keeping a dangling one.
    EXPECT_FALSE(ScreenStateMachine::AnyScreenIsShowing());
    EXPECT_FALSE(ScreenStateMachine::PointerClickIsBlockedByActiveScreen({500.0F, 500.0F}));
}

TEST(ScreenFramework, TheLaterOfTwoPanelsOfOneClassIsTheInstance) {
    ScreenSceneFixture fixture;
    auto& first = ScreenBuilder::CreatePanel(*fixture.canvas, "First").AddComponent<ScreenA>();
    auto& second = ScreenBuilder::CreatePanel(*fixture.canvas, "Second").AddComponent<ScreenA>();
    fixture.Start();
    // The screen registered later overwrites the instance, while the manager still keeps a state
    // for each of the two.
    EXPECT_EQ(ScreenA::Instance(), &second);
    EXPECT_EQ(fixture.manager->States().size(), 2U);
    EXPECT_NE(first.stateInstance(), nullptr);
}

TEST(ScreenFramework, SetInstanceStoresTheGivenValue) {
    ScreenSceneFixture fixture;
    auto& first = ScreenBuilder::CreatePanel(*fixture.canvas, "First").AddComponent<ScreenA>();
    ScreenBuilder::CreatePanel(*fixture.canvas, "Second").AddComponent<ScreenA>();
    fixture.Start();
    // Second is the instance after Start, so the change to first can be seen.
    ScreenA::SetInstance(&first);
    EXPECT_EQ(ScreenA::Instance(), &first);
}

} // namespace
} // namespace ScreensTests
