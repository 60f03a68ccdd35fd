/*
 * Runs the availability tester inside the game's AR rig over the simulated framework and judges it
 * mostly by the log lines it leaves. A test first scripts the framework's state or schedule, then
 * restarts the check through the static call or the console action, runs frames and takes the
 * captured lines. Clearing or taking the capture sets the point from which lines count, so its
 * place between the steps matters. The message table and the game manager's two handlers are
 * tested without the rig.
 */
#include "ArTestSupport.h"
#include "ar/ARAvailabilityTester.h"
#include "ar/TesmarGameManager.h"
#include "engine/DebugConsole.h"
#include "engine/ar/ARSession.h"
#include "engine/ar/SimulatedARFramework.h"
#include "scenes/ArTemplates.h"

#include <algorithm>

// The development stand's handlers are private; nothing in the game calls them.
class TesmarGameManagerProbe {
public:
    static void ScanningCompleted(TesmarGameManager& manager) { manager.OnScanningCompleted(); }
    static void ChallengeCompleted(TesmarGameManager& manager) { manager.OnChallengeCompleted(); }
};

namespace ArTests {
namespace {

using Calls = std::vector<std::string>;
using Engine::ARSessionState;

TEST(ARStateMessageTest, EveryStateHasItsLineWithItsTrailingBlanks) {
    // The blanks at the ends are part of the expected text. The last row casts 42 to reach the
    // fallback, which appends the number to its message.
    const std::pair<ARSessionState, const char*> cases[] = {
        {ARSessionState::None, "AR Session - No state?"},
        {ARSessionState::Unsupported, "AR Session - not available to this mobile device"},
        {ARSessionState::CheckingAvailability, "AR Session - Looking for availability"},
        {ARSessionState::NeedsInstall, "AR Session - needs to be installed in mobile device "},
        {ARSessionState::Installing, "AR Session - Installing AR onto mobile device "},
        {ARSessionState::Ready, "AR Session - supported by mobile device and ready to fire up "},
        {ARSessionState::SessionInitializing, "AR session - is initializing "},
        {ARSessionState::SessionTracking, "AR Session - is tracking"},
        {static_cast<ARSessionState>(42), "AR Session - no switch worked for state: 42"},
    };
    for (const auto& [state, message] : cases) {
        EXPECT_EQ(ARAvailabilityTester::ARStateMessage(state), message);
    }
}

// The game's AR rig on the phone platform, its tester not yet started.
class AvailabilityTesterTest : public testing::Test {
protected:
    // No frame runs here, so a test can act before the tester starts. The capture is cleared last
    // to drop whatever building the rig logged.
    AvailabilityTesterTest() {
        fixture.scene->FinishBuilding();
        rig = &fixture.scene->Instantiate(ArTemplates::BuildArRig);
        tester = rig->GetComponent<ARAvailabilityTester>();
        simulated = rig->GetComponent<Engine::ARSession>()->simulated();
        fixture.capture->Clear();
    }
    // Counts whole lines equal to this text, so state lines logged in between do not matter.
    int CheckLines(const std::vector<std::string>& lines) const {
        return static_cast<int>(
            std::count(lines.begin(), lines.end(), "Checking AR Availability on mobile device"));
    }

    EngineTests::SceneFixture fixture;
    Engine::GameObject* rig{nullptr};
    ARAvailabilityTester* tester{nullptr};
    Engine::SimulatedARFramework* simulated{nullptr};
};

// The framework holds Ready while the notification says Unsupported, so the single Ready line
// shows that the argument does not decide the message.
TEST_F(AvailabilityTesterTest, ARStateLogsTheFrameworksStateNotTheNotifications) {
    simulated->SetState(ARSessionState::Ready);
    tester->ARState(ARSessionState::Unsupported);
    EXPECT_EQ(TakeLogTexts(*fixture.capture),
              Calls{"AR Session - supported by mobile device and ready to fire up "});
}

TEST_F(AvailabilityTesterTest, ARestartRightAfterTheRigIsCreatedChecksUntilTracking) {
    ARAvailabilityTester::InvokeRestartTesting(); // the rig's tester has not started yet
    fixture.RunFrames(60);
    const std::vector<std::string> lines = TakeLogTexts(*fixture.capture);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "State None");
    EXPECT_GE(CheckLines(lines), 1);
    EXPECT_EQ(rig->GetComponent<Engine::ARSession>()->sessionState(),
              ARSessionState::SessionTracking);
    // Once the session tracks, the check must end by itself: no routine is left, and ten more
    // frames log nothing.
    EXPECT_EQ(fixture.scene->routines().RunningCount(), 0U);
    fixture.RunFrames(10);
    EXPECT_TRUE(TakeLogTexts(*fixture.capture).empty());
}

TEST_F(AvailabilityTesterTest, WithoutARTheCheckRepeatsAndARestartReplacesIt) {
    Engine::ARSimulationSchedule unsupported;
    unsupported.AvailabilityResult = ARSessionState::Unsupported;
    // 4.5 frames of 1/60 s: four frames give 4/60 s, too little, and the fifth passes it. The half
    // frame keeps rounding from shifting the result.
    unsupported.AvailabilityCheckSeconds = 4.5f / 60.0f; // done on the fifth frame
    simulated->SetSchedule(unsupported);
    // The schedule has to be set before this frame, because the session begins its own check on
    // its first one.
    fixture.RunFrames(1);
    ASSERT_EQ(ARAvailabilityTester::Instance(), tester);
    ARAvailabilityTester::InvokeRestartTesting();
    // The second restart must replace the first one's routine. If both ran on, the count would be
    // above 1 and the check lines below would double.
    ARAvailabilityTester::InvokeRestartTesting();
    EXPECT_EQ(fixture.scene->routines().RunningCount(), 1U);
    // A restart logs its first check at once, so those lines are dropped and the 20 frames hold
    // repeats alone: 20 / 5 = 4.
    fixture.capture->Clear();
    fixture.RunFrames(20);
    EXPECT_EQ(CheckLines(TakeLogTexts(*fixture.capture)), 4); // one check every 5 frames
    EXPECT_EQ(fixture.scene->routines().RunningCount(), 1U);
}

TEST_F(AvailabilityTesterTest, TheConsoleActionRestartsWhileTheTesterIsEnabled) {
    Engine::DebugConsole& console = Engine::DebugConsole::Instance();
    EXPECT_FALSE(console.HasAction("Restart Testing 2"));
    fixture.RunFrames(1);
    ASSERT_TRUE(console.HasAction("Restart Testing 2"));
    fixture.capture->Clear();
    // No frame runs between this call and taking the log, so the restart has to write both lines
    // synchronously.
    EXPECT_TRUE(console.Invoke("Restart Testing 2"));
    // The session began its own check on its first frame, as a phone's does.
    EXPECT_EQ(TakeLogTexts(*fixture.capture),
              (Calls{"State CheckingAvailability", "Checking AR Availability on mobile device"}));

    tester->SetEnabled(false);
    EXPECT_FALSE(console.HasAction("Restart Testing 2"));
}

TEST(TesmarGameManagerTest, ItsHandlersLogTheirLines) {
    EngineTests::SceneFixture fixture;
    fixture.scene->FinishBuilding();
    auto& manager = fixture.scene->CreateGameObject("Tesmar").AddComponent<TesmarGameManager>();
    fixture.RunFrames(1);
    EXPECT_TRUE(TakeLogTexts(*fixture.capture).empty());
    TesmarGameManagerProbe::ScanningCompleted(manager);
    TesmarGameManagerProbe::ChallengeCompleted(manager);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(TakeLogTexts(*fixture.capture),
              (Calls{"Scanning completed! Start running?",
                     "First target reached. It took me ? seconds"}));
}

} // namespace
} // namespace ArTests
