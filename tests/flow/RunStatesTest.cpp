// The states from the scan to the results, on the virtual clock against a
// scripted loopback server: what each sends, byte for byte, and where each
// leads.

#include "RunTestSupport.h"
#include "ar/ARTarget.h"
#include "ar/ChallengeInitializer.h"
#include "ar/ChallengeMonitor.h"
#include "ar/EditorPlayer.h"
#include "ar/HitCornerAssignment.h"
#include "ar/PlayerController.h"
#include "engine/Time.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/ui/Slider.h"
#include "flow/ChallengeFinishedState.h"
#include "flow/GameplayState.h"
#include "flow/GroupConnectionState.h"
#include "flow/ScanningState.h"
#include "flow/WaitForGameStartState.h"
#include "flow/WaitForScanningState.h"
#include "group/GroupConnection.h"
#include "group/RunData.h"
#include "protocol/filters/DateFilter.h"
#include "protocol/objects/GroupResult.h"
#include "protocol/objects/Target.h"
#include "protocol/packets/EventDurationRequestPacket.h"
#include "protocol/packets/GroupFinishedPacket.h"
#include "protocol/packets/GroupMemberFinishedPacket.h"
#include "protocol/packets/GroupMemberStatePacket.h"
#include "protocol/packets/RunFinishPacket.h"
#include "protocol/packets/RunStartPacket.h"
#include "screens/CountdownPopUp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace FlowTests {
namespace {

using NorvanePacketLibrary::Packets::EventDurationRequestPacket;
using NorvanePacketLibrary::Packets::GroupFinishedPacket;
using NorvanePacketLibrary::Packets::GroupMemberFinishedPacket;
using NorvanePacketLibrary::Packets::GroupMemberStatePacket;
using NorvanePacketLibrary::Packets::List;
using NorvanePacketLibrary::Packets::PlayerState;
using NorvanePacketLibrary::Packets::RunStartPacket;
using NorvanePacketLibrary::Packets::Filters::DateFilter;
using NorvanePacketLibrary::Packets::Objects::GroupResult;
using NorvanePacketLibrary::Packets::Objects::Target;

// The three frames are spelled out as bytes, unlike the expectations built with Frame(). A change
// in how packets are serialised therefore fails the comparisons with these, whereas an expectation
// from Frame() would shift together with what is sent.
const Bytes SCANNING_FRAME{0x06, 0x00, 0x08, 0x00, 0x01, 0x00};
const Bytes READY_FRAME{0x06, 0x00, 0x08, 0x00, 0x02, 0x00};
const Bytes LEAVE_AFTER_FINISH_FRAME{0x06, 0x00, 0x17, 0x00, 0x01, 0x00};

// This has to agree with the frame length of the fixture's virtual clock, since the tests turn
// seconds into frame counts with it: three seconds of countdown are expected to be 192 frames. A
// frame of 1/64 s is also an exact binary fraction, so times such as 42.5 s (2720 frames) have no
// rounding error and can be compared as bytes inside a packet.
constexpr int FRAMES_PER_SECOND = 64;

// Makes a new Target for each position and keeps the order of the list. The order matters to the
// callers, because a run shows its flags in that order and RemoveShownFlag finds the shown one by
// its index.
std::vector<std::shared_ptr<Target>> Targets(std::initializer_list<Engine::Vector3> positions) {
    std::vector<std::shared_ptr<Target>> targets;
    for (const Engine::Vector3& p : positions) {
        targets.push_back(std::make_shared<Target>(p.x, p.y, p.z));
    }
    return targets;
}

// Three flags inside the 3 m × 2 m area, in the area-relative form.
const std::vector<std::shared_ptr<Target>> THREE_TARGETS =
    Targets({{0.5F, 1.0F, 0.5F}, {2.5F, 1.2F, 1.5F}, {1.5F, 0.9F, 1.0F}});

// The base of nearly all the tests here: it owns one RunFixture, and the helpers bring that to the
// point where a test starts. GoogleTest builds a new object for each test, so the fixture is new
// each time. An ASSERT that fails inside a void helper returns from the helper alone; the test
// body goes on after it, which is why many tests assert the active state again after calling one.
class RunStatesTest : public ::testing::Test {
protected:
    // Scans the area; WaitForGameStartState is current and the two state
    // frames are taken.
    void ScanToReady() {
        fixture.EnterScanning();
        ASSERT_TRUE(fixture.ScanArea());
        // Taking the two frames here keeps them out of later TakeSent calls, so a test that starts
        // with ScanToReady sees just what its own steps send. Tests that want to look at the
        // scan's frames or its music call EnterScanning and ScanArea themselves.
        ASSERT_EQ(fixture.TakeSent(2), (std::vector<Bytes>{SCANNING_FRAME, READY_FRAME}));
        RunFixture::TakeMusic();
    }

    // The local run's start, then frames until the countdown has led into
    // the run; the number of frames that took.
    int StartRun(const std::vector<std::shared_ptr<Target>>& targets, float limit = 60.0F) {
        // The packet carries the local player's ID, because a start for another member does not
        // begin this player's countdown. The limit travels in the same packet and becomes the
        // run's MaxCompletionTime.
        fixture.Answer(RunStartPacket(limit, RunFixture::LOCAL_ID, targets));
        int frames = 0;
        // The cap of 10 s, or 640 frames, ends the loop when the countdown does not lead into the
        // run. The helper asserts nothing itself and returns the capped count then, so a caller
        // that needs the run has to check that GameplayState is active.
        while (!fixture.machine->StateIsActive<GameplayState>() &&
               frames < 10 * FRAMES_PER_SECOND) {
            fixture.RunFrames(1);
            ++frames;
        }
        return frames;
    }

    // Reads the monitor through the data GameplayState was entered with, so it may be called only
    // after a run has started. The reference leads to the component in the scanned area, which a
    // second run uses again.
    ChallengeMonitor& Monitor() {
        return *fixture.State<GameplayState>().StateData()->Challenge.Get();
    }

    // Holds the camera at the shown flag's top until it is removed.
    void RemoveShownFlag() {
        // Flags are shown one at a time in the order of the targets, so the number removed so far
        // is also the index of the one shown now: with one removed, targets[1] is up. Once all are
        // removed there is no such index and at() throws.
        ChallengeMonitor& monitor = Monitor();
        const int removed = monitor.RemovedTargetCount();
        const auto& targets = fixture.State<GameplayState>().StateData()->Targets;
        // The targets are stored relative to the area, while the camera's pose is in world space,
        // so the position has to go through AreaToWorld. The pose stays there after the helper
        // returns; a test that waits afterwards calls MoveAway if the next flag must stay
        // untouched.
        RunFixture::SetPose(monitor.AreaToWorld(targets.at(static_cast<std::size_t>(removed))));
        // Holding a flag for 1.5 s removes it, so 3 s leave room for the frame in which the camera
        // arrives. Comparing with the count from before, instead of a fixed number, lets the
        // helper be called for one flag after another.
        ASSERT_TRUE(fixture.RunFramesUntil([&] { return monitor.RemovedTargetCount() > removed; },
                                           3 * FRAMES_PER_SECOND));
    }

    // The scanned area lies within a few metres of the origin, so at 20 m along both floor axes
    // the camera touches no flag and a run can go on to its time limit.
    static void MoveAway() { RunFixture::SetPose({20.0F, 1.4F, 20.0F}); }

    RunFixture fixture;
};

TEST_F(RunStatesTest, TheFirstScanWarnsOnceBuildsTheRigAndTellsTheServerItIsReady) {
    fixture.EnterScanning();
    EXPECT_EQ(fixture.ActiveScreen(), "ARWarningScreen");
    // TakeMusic hands over what was started since the last call, so the scanning music is taken
    // here and the check after the scan sees the menu music alone.
    EXPECT_EQ(RunFixture::TakeMusic(), std::vector<std::string>{SCANNING_MUSIC});
    EXPECT_EQ(fixture.scene->Find("AR Rig"), nullptr); // only once the player agrees

    ASSERT_TRUE(fixture.ScanArea());
    EXPECT_NE(fixture.scene->Find("AR Rig"), nullptr);
    EXPECT_EQ(fixture.TakeSent(2), (std::vector<Bytes>{SCANNING_FRAME, READY_FRAME}));
    EXPECT_EQ(RunFixture::TakeMusic(), std::vector<std::string>{MENU_MUSIC});
    EXPECT_EQ(fixture.ActiveScreen(), "WaitingScreen");

    // The waiting state must get the very monitor and player controller that the scan made, since
    // the run later takes them from this record. That is why pointers are compared here and not
    // values.
    const auto& record = fixture.State<WaitForGameStartState>().StateData();
    ASSERT_NE(record, nullptr);
    ScanningState& scanning = fixture.State<ScanningState>();
    EXPECT_EQ(record->ChallengeArea.Get(),
              scanning.ScanAreaAssignment()->GetComponent<ChallengeMonitor>());
    EXPECT_EQ(record->PlayerController.Get(), scanning.GetPlayerController());
    EXPECT_FALSE(scanning.ScanAreaAssignment()->IsAssignmentActive());
}

TEST_F(RunStatesTest, EveryCancelPlacesTheAreaAgain) {
    fixture.EnterScanning();
    ASSERT_TRUE(fixture.Click("Canvas/ARWarningScreen/AgreeButton"));
    ASSERT_TRUE(fixture.RunFramesUntil(
        [&] { return fixture.IsShown("Canvas/SelectAreaScreen/ConfirmButton"); }, 120));
    ASSERT_TRUE(fixture.Click("Canvas/SelectAreaScreen/ConfirmButton"));
    fixture.RunFrames(1);
    ASSERT_EQ(fixture.ActiveScreen(), "CheckCornerScreen");

    // Cancel on the corner screen: placing again, the walk stopped.
    ASSERT_TRUE(fixture.Click("Canvas/CheckCornerScreen/CancelButton"));
    EXPECT_EQ(fixture.ActiveScreen(), "SelectAreaScreen");
    EXPECT_FALSE(fixture.State<ScanningState>().ScanAreaAssignment()->IsAssignmentActive());

    // The false goes with a scan whose warning has already been agreed to: the player is on the
    // placing screen, so there is no ARWarningScreen to click through first.
    ASSERT_TRUE(fixture.ScanArea(false));
    // Cancelling and placing again sends nothing of its own. The scanning state is reported once
    // for the whole visit and readiness once at its end, however often the area was placed.
    EXPECT_EQ(fixture.TakeSent(2), (std::vector<Bytes>{SCANNING_FRAME, READY_FRAME}));
}

TEST_F(RunStatesTest, ConfirmAreaCancelReturnsToPlacingAndALaterScanReusesTheRig) {
    fixture.EnterScanning();
    ASSERT_TRUE(fixture.Click("Canvas/ARWarningScreen/AgreeButton"));
    ASSERT_TRUE(fixture.RunFramesUntil(
        [&] { return fixture.IsShown("Canvas/SelectAreaScreen/ConfirmButton"); }, 120));
    ASSERT_TRUE(fixture.Click("Canvas/SelectAreaScreen/ConfirmButton"));
    fixture.RunFrames(1);
    // The four corners of the 3 m × 2 m area as it lies in the world: x from -1.5 to 1.5 gives the
    // 3 m, z from 1 to 3 the 2 m, at a camera height of 1.2 m. Two frames at each are enough for
    // the corner to count, and after the fourth the confirm screen comes up.
    for (const Engine::Vector3 corner :
         {Engine::Vector3{-1.5F, 1.2F, 1.0F}, Engine::Vector3{-1.5F, 1.2F, 3.0F},
          Engine::Vector3{1.5F, 1.2F, 1.0F}, Engine::Vector3{1.5F, 1.2F, 3.0F}}) {
        RunFixture::SetPose(corner);
        fixture.RunFrames(2);
    }
    ASSERT_EQ(fixture.ActiveScreen(), "ConfirmAreaScreen");
    ASSERT_TRUE(fixture.Click("Canvas/ConfirmAreaScreen/CancelButton"));
    EXPECT_EQ(fixture.ActiveScreen(), "SelectAreaScreen");
    EXPECT_TRUE(fixture.machine->StateIsActive<ScanningState>());
    ASSERT_TRUE(fixture.ScanArea(false));

    ScanningState& scanning = fixture.State<ScanningState>();
    // The rig and the area are remembered before the state is entered again, so that the
    // comparisons below can tell reused objects from equal new ones. The count of
    // ChallengeInitializer objects then shows that no second rig was left in the scene beside the
    // first.
    const ChallengeInitializer* rig = scanning.GetChallengeInitializer();
    const HitCornerAssignment* area = scanning.ScanAreaAssignment();
    fixture.machine->StartState<ScanningState>(
        std::make_shared<ScanningState::ScanningStateData>(Engine::Vector2{3.0F, 2.0F}), true);
    EXPECT_EQ(fixture.ActiveScreen(), "SelectAreaScreen"); // no second warning
    ASSERT_TRUE(fixture.ScanArea(false));
    EXPECT_EQ(scanning.GetChallengeInitializer(), rig);
    EXPECT_EQ(scanning.ScanAreaAssignment(), area);
    EXPECT_EQ(fixture.scene->FindObjectsOfType<ChallengeInitializer>().size(), 1U);
    // A second scan's entry readies once more.
    EXPECT_EQ(fixture.TakeSent(3), (std::vector<Bytes>{SCANNING_FRAME, READY_FRAME, READY_FRAME}));
}

TEST_F(RunStatesTest, OnlyTheLocalRunStartCountsDownIntoTheRunWithTheServersTargets) {
    ScanToReady();
    // The start of another member's run must not touch the countdown here. The 5 s of frames
    // outlast the 3 s a countdown takes, so one that had begun unseen would by then have led into
    // GameplayState.
    fixture.Answer(RunStartPacket(60.0F, RunFixture::OTHER_ID, THREE_TARGETS));
    EXPECT_FALSE(CountdownPopUp::Instance().IsCounting());
    fixture.RunFrames(5 * FRAMES_PER_SECOND);
    EXPECT_TRUE(fixture.machine->StateIsActive<WaitForGameStartState>());

    // The limit of 45 s differs from the helper's default of 60 s, so the check of
    // MaxCompletionTime below shows that the value came from the packet.
    const int frames = StartRun(THREE_TARGETS, 45.0F);
    ASSERT_TRUE(fixture.machine->StateIsActive<GameplayState>());
    // Three seconds of counting, give or take the frame the packet came in.
    EXPECT_NEAR(frames, 3 * FRAMES_PER_SECOND, 3);
    const auto& record = fixture.State<GameplayState>().StateData();
    ASSERT_NE(record, nullptr);
    // The positions arrive in the record as they were sent, still relative to the area and in the
    // same order; the change to world space is made later, through the monitor.
    EXPECT_EQ(record->Targets, (std::vector<Engine::Vector3>{
                                   {0.5F, 1.0F, 0.5F}, {2.5F, 1.2F, 1.5F}, {1.5F, 0.9F, 1.0F}}));
    EXPECT_EQ(record->MaxCompletionTime, 45.0F);
    EXPECT_EQ(record->Challenge.Get(),
              fixture.State<WaitForGameStartState>().StateData()->ChallengeArea.Get());
    EXPECT_EQ(RunFixture::TakeMusic(), std::vector<std::string>{GAMEPLAY_MUSIC});
    EXPECT_EQ(fixture.ActiveScreen(), "GameplayScreen");
    // Entering the run sends nothing: the server began it, and the next frame it gets from this
    // player is the finish.
    EXPECT_TRUE(fixture.TakeSent().empty());
}

TEST_F(RunStatesTest, GroupFinishedDuringTheCountdownShowsTheResultsAndTheCountdownNeverCallsBack) {
    ScanToReady();
    fixture.Answer(RunStartPacket(60.0F, RunFixture::LOCAL_ID, THREE_TARGETS));
    ASSERT_TRUE(CountdownPopUp::Instance().IsCounting());
    // Both leading objects of the packet are null here, and the results must still be shown. The
    // second is the list of high scores, as FinishTest fills it; the last two numbers are the
    // group's time and its removed flags.
    fixture.Answer(GroupFinishedPacket(nullptr, nullptr, 120.0F, RunFixture::TARGET_GOAL));
    EXPECT_TRUE(fixture.machine->StateIsActive<ChallengeFinishedState>());
    EXPECT_FALSE(CountdownPopUp::Instance().IsCounting());
    // A countdown that was hidden but still running would end within these 5 s and call back into
    // the run, replacing the results with GameplayState.
    fixture.RunFrames(5 * FRAMES_PER_SECOND);
    EXPECT_TRUE(fixture.machine->StateIsActive<ChallengeFinishedState>());
}

// The desktop build's pose source and floor raycast lead through the same
// scan and run as the phone's AR camera and plane raycast.
class PosePathTest : public ::testing::TestWithParam<ARPlatform::Kind> {};

TEST_P(PosePathTest, ScansAndRunsThroughTheAutomationsPose) {
    // The fixture is built inside the test because it needs the platform from the parameter. This
    // is also why the suite does not derive from RunStatesTest, whose fixture is made without one,
    // and why the steps of its helpers are written out below.
    RunFixture fixture(GetParam());
    fixture.EnterScanning();
    ASSERT_TRUE(fixture.ScanArea());
    EXPECT_EQ(fixture.TakeSent(2), (std::vector<Bytes>{SCANNING_FRAME, READY_FRAME}));
    const PlayerController* controller = fixture.State<ScanningState>().GetPlayerController();
    // The desktop build is told by the type of the controller's player: it must be an EditorPlayer
    // on Desktop and must not be one on Mobile. Comparing the two booleans checks both directions
    // in one line.
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(dynamic_cast<EditorPlayer*>(controller->Player().Get()) != nullptr,
              GetParam() == ARPlatform::Kind::Desktop);

    fixture.Answer(RunStartPacket(60.0F, RunFixture::LOCAL_ID, Targets({{1.0F, 1.0F, 1.0F}})));
    ASSERT_TRUE(fixture.RunFramesUntil(
        [&] { return fixture.machine->StateIsActive<GameplayState>(); }, 4 * FRAMES_PER_SECOND));
    ChallengeMonitor& monitor = *fixture.State<GameplayState>().StateData()->Challenge.Get();
    // With a single target, holding the camera at it for 1.5 s finishes the whole run, so the wait
    // is directly for the report to the server and 3 s are enough.
    RunFixture::SetPose(monitor.AreaToWorld({1.0F, 1.0F, 1.0F}));
    ASSERT_TRUE(fixture.RunFramesUntil(
        [&] { return fixture.State<GameplayState>().IsWaitingForServerFinishConfirmation(); },
        3 * FRAMES_PER_SECOND));
    const std::vector<Bytes> sent = fixture.TakeSent(1);
    ASSERT_EQ(sent.size(), 1U);
    // The removed count is the last byte of the finish frame. The time before it is left out of
    // the comparison; RunTimingTest checks the whole frame.
    EXPECT_EQ(sent[0].back(), 1); // the one flag removed
}

// GoogleTest builds each test's name from what the last argument returns. Such a name has to be
// unique within the suite and may hold just letters, digits and underscores, which is why the
// names in this file are written without spaces.
INSTANTIATE_TEST_SUITE_P(Platforms, PosePathTest,
                         ::testing::Values(ARPlatform::Kind::Mobile, ARPlatform::Kind::Desktop),
                         [](const ::testing::TestParamInfo<ARPlatform::Kind>& info) {
                             return info.param == ARPlatform::Kind::Desktop ? "Desktop" : "Mobile";
                         });

// How a run ends and what the server hears: the run's time on the game
// clock from the entry, clamped to the limit, and the flags removed.
struct RunEnd {
    const char* name;
    int flagsToRemove;   // of THREE_TARGETS
    // Counted from the entry into the run and not from the previous removal. It must lie later
    // than the earlier removals take, about 1.5 s each, or the number of frames to wait would turn
    // negative. With no flags to remove it is not read.
    float lastRemovalAt; // seconds after the entry at which the last removal starts
    float expectedTime;  // seconds
    std::uint8_t expectedRemoved;
    const char* summary; // the run summary's two lines
};

// The parameter comes in through WithParamInterface and not TestWithParam, because RunStatesTest
// already derives from ::testing::Test and TestWithParam would bring in a second copy of that
// base.
class RunTimingTest : public RunStatesTest, public ::testing::WithParamInterface<RunEnd> {};

TEST_P(RunTimingTest, TheFinishCarriesTheRunsTimeAndRemovedCount) {
    const RunEnd& end = GetParam();
    ScanToReady();
    // The camera has to be away before the countdown ends, so that no flag is being removed by
    // accident from the first frame on and the timing starts from a known state.
    MoveAway();
    StartRun(THREE_TARGETS, 60.0F);
    ASSERT_TRUE(fixture.machine->StateIsActive<GameplayState>());
    GameplayState& gameplay = fixture.State<GameplayState>();
    // StartRun returns right after the frame that entered GameplayState, so this is the moment
    // from which the run's own time is counted.
    const float startTime = Engine::Time::time();

    // All but the last flag are removed as fast as possible; only the last one is timed. With 0 or
    // 1 flags the loop does not run at all.
    for (int i = 0; i < end.flagsToRemove - 1; ++i) {
        RemoveShownFlag();
    }
    MoveAway();
    if (end.flagsToRemove > 0) {
        // The last removal counts its 1.5 s from the frame after the one in
        // which the camera reached the flag.
        const int waitFrames = static_cast<int>(std::lround(
            (end.lastRemovalAt - (Engine::Time::time() - startTime)) * FRAMES_PER_SECOND));
        // For AllFlagsRemoved the start is 41 s less one frame, 40.984375 s, which is frame 2623
        // after the entry. The camera reaches the flag in frame 2624, at 41.0 s, and 96 more
        // frames make the 1.5 s: frame 2720, or 42.5 s, the time expected in the report. The
        // frames already spent on the earlier flags are taken off before waiting.
        fixture.RunFrames(waitFrames);
        RemoveShownFlag();
    }
    // The 70 s lie above the run's limit of 60 s, so the cases that wait for the time to run out
    // get there too. When all three flags are gone, the run has ended by itself and the wait is
    // short.
    ASSERT_TRUE(fixture.RunFramesUntil(
        [&] { return gameplay.IsWaitingForServerFinishConfirmation(); }, 70 * FRAMES_PER_SECOND));

    const std::vector<Bytes> sent = fixture.TakeSent(1);
    ASSERT_EQ(sent.size(), 1U);
    // The whole frame is compared, so the time must match to the last bit of the float and not
    // just nearly. This works because the frames are exact fractions of a second and because a
    // time over the limit is cut to the limit.
    EXPECT_EQ(sent[0], Frame(NorvanePacketLibrary::Packets::RunFinishPacket(end.expectedTime,
                                                                            end.expectedRemoved)));
    EXPECT_FALSE(Monitor().IsChallengeActive());
    EXPECT_EQ(fixture.Text("Canvas/WaitingScreen/RunSummary/TitleText") + " " +
                  fixture.Text("Canvas/WaitingScreen/RunSummary/DetailText"),
              end.summary);

    // The clock stops for the wait; other members' confirmations are no answer.
    const std::string timeText = fixture.Text("Canvas/GameplayScreen/RemainingTimeText");
    fixture.Answer(GroupMemberFinishedPacket(RunFixture::OTHER_ID, 2, 30.0F));
    // Another 70 s, more than the whole limit, show that neither the remaining time nor a second
    // report comes while the confirmation is outstanding: the text stays the same and nothing is
    // sent.
    fixture.RunFrames(70 * FRAMES_PER_SECOND);
    EXPECT_EQ(fixture.Text("Canvas/GameplayScreen/RemainingTimeText"), timeText);
    EXPECT_TRUE(fixture.machine->StateIsActive<GameplayState>());
    EXPECT_TRUE(fixture.TakeSent().empty());

    // Drops the music from the start of the run, so that the check below sees just what the return
    // to the waiting room starts.
    RunFixture::TakeMusic();
    fixture.Answer(
        GroupMemberFinishedPacket(RunFixture::LOCAL_ID, end.expectedRemoved, end.expectedTime));
    EXPECT_TRUE(fixture.machine->StateIsActive<WaitForGameStartState>());
    EXPECT_EQ(RunFixture::TakeMusic(), std::vector<std::string>{MENU_MUSIC});
    EXPECT_TRUE(fixture.TakeSent().empty()); // no second Ready after a run
}

// In TimeLimitReached the second removal ends at about 11.5 s and the camera then stays at that
// flag. The third one, at (1.5, 0.9, 1.0) against (2.5, 1.2, 1.5), is about 1.16 m away, too far
// to be removed, so the run goes on to 60 s with two flags. NothingRemoved leaves the camera away
// from start to end.
INSTANTIATE_TEST_SUITE_P(
    Ends, RunTimingTest,
    ::testing::Values(
        RunEnd{"AllFlagsRemoved", 3, 41.0F - 1.0F / FRAMES_PER_SECOND, 42.5F, 3,
               "All flags removed! 3/3 flags in 42.5 s"},
        RunEnd{"TimeLimitReached", 2, 10.0F, 60.0F, 2, "Time's up! 2/3 flags in 60.0 s"},
        RunEnd{"NothingRemoved", 0, 0.0F, 60.0F, 0, "Time's up! 0/3 flags in 60.0 s"}),
    [](const ::testing::TestParamInfo<RunEnd>& info) { return info.param.name; });

// What the rejoin's group information says of this player decides whether
// the Ready of the scan goes again: a repeat while the server counts the
// player ready or running would undo its run.
struct ReadyAgain {
    const char* name;
    PlayerState onTheServer;
    bool isReadySent;
};

class ReadyAgainTest : public RunStatesTest, public ::testing::WithParamInterface<ReadyAgain> {};

TEST_P(ReadyAgainTest, AfterTheRejoinOnlyWhileTheServerHasNotCountedIt) {
    ScanToReady();
    // CutAndRejoin drops the connection, lets the client join again with the server naming the
    // given state for this player, and returns the frames sent afterwards, so the expectation is
    // the complete list and not just a part of it.
    const std::vector<Bytes> sent = fixture.CutAndRejoin(GetParam().onTheServer);
    EXPECT_EQ(sent,
              GetParam().isReadySent ? std::vector<Bytes>{READY_FRAME} : std::vector<Bytes>{});
    // Once answered, never again.
    fixture.Answer(GroupMemberStatePacket(PlayerState::Ready, RunFixture::LOCAL_ID));
    // The second rejoin says Scanning, the one state that called for a repeat above, so an empty
    // list here shows that the server's earlier Ready answer alone has ended the repeating.
    EXPECT_TRUE(fixture.CutAndRejoin(PlayerState::Scanning).empty());
}

INSTANTIATE_TEST_SUITE_P(States, ReadyAgainTest,
                         ::testing::Values(ReadyAgain{"Scanning", PlayerState::Scanning, true},
                                           ReadyAgain{"Ready", PlayerState::Ready, false},
                                           ReadyAgain{"Running", PlayerState::Running, false}),
                         [](const ::testing::TestParamInfo<ReadyAgain>& info) {
                             return info.param.name;
                         });

TEST_F(RunStatesTest, ARunStartTheServerRepeatsAfterTheRejoinCountsDownOnce) {
    ScanToReady();
    fixture.Answer(RunStartPacket(60.0F, RunFixture::LOCAL_ID, THREE_TARGETS));
    ASSERT_TRUE(CountdownPopUp::Instance().IsCounting());
    // The connection is lost while the countdown runs, and the server already counts the player as
    // running, so no Ready goes out and the countdown is not stopped by the rejoin.
    EXPECT_TRUE(fixture.CutAndRejoin(PlayerState::Running).empty());
    fixture.Answer(RunStartPacket(60.0F, RunFixture::LOCAL_ID, THREE_TARGETS));
    ASSERT_TRUE(fixture.RunFramesUntil(
        [&] { return fixture.machine->StateIsActive<GameplayState>(); }, 4 * FRAMES_PER_SECOND));
    // A second countdown would take 3 s and then enter the run again, so 4 s give it time to show.
    // The state alone would not tell, as it would be GameplayState either way; the list of music
    // would hold the gameplay music twice.
    fixture.RunFrames(4 * FRAMES_PER_SECOND);
    EXPECT_TRUE(fixture.machine->StateIsActive<GameplayState>());
    EXPECT_EQ(RunFixture::TakeMusic(), (std::vector<std::string>{GAMEPLAY_MUSIC}));
}

TEST_F(RunStatesTest, AReportAwaitingItsConfirmationGoesAgainAfterEachRejoin) {
    ScanToReady();
    MoveAway();
    StartRun(THREE_TARGETS, 60.0F);
    GameplayState& gameplay = fixture.State<GameplayState>();
    ASSERT_TRUE(fixture.RunFramesUntil(
        [&] { return gameplay.IsWaitingForServerFinishConfirmation(); }, 70 * FRAMES_PER_SECOND));
    // The camera stayed away and the limit was 60 s, so the report is exactly 60.0 s and no flags.
    // Keeping its bytes allows the check that the repeat after the rejoin is the same report and
    // not a newly measured one.
    const Bytes report = Frame(NorvanePacketLibrary::Packets::RunFinishPacket(60.0F, 0));
    ASSERT_EQ(fixture.TakeSent(1), std::vector<Bytes>{report});

    // The report, or its confirmation, went with the connection.
    EXPECT_EQ(fixture.CutAndRejoin(PlayerState::Running), std::vector<Bytes>{report});

    fixture.Answer(GroupMemberFinishedPacket(RunFixture::LOCAL_ID, 0, 60.0F));
    EXPECT_TRUE(fixture.machine->StateIsActive<WaitForGameStartState>());
    // Confirmed, and no Ready after a run: the server counts the runner ready.
    EXPECT_TRUE(fixture.CutAndRejoin(PlayerState::Ready).empty());
}

// A refused rejoin (the server restarted, or kept the place too briefly)
// takes the player home with a warning, from every state of the group.
enum class RefusedWhere { WaitingRoom, Scanning, WaitingForTheRun, Run };

class RefusedRejoinTest : public RunStatesTest,
                          public ::testing::WithParamInterface<RefusedWhere> {};

TEST_P(RefusedRejoinTest, TakesThePlayerHomeWithAWarning) {
    switch (GetParam()) {
    case RefusedWhere::WaitingRoom:
        // This case starts the waiting room's state directly instead of coming from the lobby, so
        // the local player's ID is put into the shared RunData by hand before the state is
        // entered.
        RunData::Instance().PlayerID = RunFixture::LOCAL_ID;
        fixture.machine->StartState<WaitForScanningState>(
            std::make_shared<WaitForScanningState::WaitForScanningStateData>(
                RunFixture::GroupInfo()),
            true);
        fixture.RunFrames(1);
        break;
    case RefusedWhere::Scanning:
        fixture.EnterScanning();
        break;
    case RefusedWhere::WaitingForTheRun:
        ScanToReady();
        break;
    case RefusedWhere::Run:
        ScanToReady();
        StartRun(THREE_TARGETS, 60.0F);
        ASSERT_TRUE(fixture.machine->StateIsActive<GameplayState>());
        break;
    }
    // The frames returned are everything sent after the refusal. Unlike going home by a button,
    // this way sends no LEAVE_AFTER_FINISH_FRAME, because there is no longer a group on the server
    // to leave.
    const std::vector<Bytes> sent = fixture.CutAndRefuseRejoin();
    EXPECT_TRUE(fixture.machine->StateIsActive<GroupConnectionState>());
    EXPECT_EQ(fixture.ActiveScreen(), "HomeScreen");
    EXPECT_EQ(fixture.Text("Canvas/WarningOverlay/WarningText"), GROUP_LOST);
    EXPECT_TRUE(fixture.IsShown("Canvas/WarningOverlay/WarningText"));
    EXPECT_FALSE(GroupConnection::Instance().IsListening());
    // Only the lobby's event request: nothing of the lost group.
    EXPECT_EQ(sent, (std::vector<Bytes>{Frame(EventDurationRequestPacket(
                        std::vector<DateFilter>{DateFilter::Current, DateFilter::Next}))}));
}

INSTANTIATE_TEST_SUITE_P(Where, RefusedRejoinTest,
                         ::testing::Values(RefusedWhere::WaitingRoom, RefusedWhere::Scanning,
                                           RefusedWhere::WaitingForTheRun, RefusedWhere::Run),
                         [](const ::testing::TestParamInfo<RefusedWhere>& info) {
                             switch (info.param) {
                             case RefusedWhere::WaitingRoom:
                                 return "InTheWaitingRoom";
                             case RefusedWhere::Scanning:
                                 return "WhileScanning";
                             case RefusedWhere::WaitingForTheRun:
                                 return "WaitingForTheRun";
                             case RefusedWhere::Run:
                                 return "InARun";
                             }
                             // No enumerator gets here, as each one returns in the switch. The
                             // line gives the lambda a value on its remaining path, of the same
                             // const char* type as the other returns, which its deduced return
                             // type requires.
                             return "";
                         });

// A late joiner can still be in the waiting room or laying its play area
// when the others finish the group's game: the results come all the same,
// and nothing of the scan goes on behind them.
class GroupEndWhileScanningTest
    : public RunStatesTest,
      public ::testing::WithParamInterface<std::optional<RunFixture::ScanStep>> {};

TEST_P(GroupEndWhileScanningTest, ShowsTheResults) {
    // An empty parameter stands for the waiting room before any scan; otherwise the scan is
    // carried out as far as the given step and left there, so the group's end arrives in the
    // middle of it.
    if (const std::optional<RunFixture::ScanStep> step = GetParam()) {
        fixture.EnterScanning();
        ASSERT_TRUE(fixture.ScanArea(true, *step));
    } else {
        RunData::Instance().PlayerID = RunFixture::LOCAL_ID;
        fixture.machine->StartState<WaitForScanningState>(
            std::make_shared<WaitForScanningState::WaitForScanningStateData>(
                RunFixture::GroupInfo()),
            true);
        fixture.RunFrames(1);
    }
    fixture.Answer(GroupFinishedPacket(nullptr, nullptr, 100.0F, RunFixture::TARGET_GOAL));
    EXPECT_TRUE(fixture.machine->StateIsActive<ChallengeFinishedState>());
    EXPECT_EQ(fixture.ActiveScreen(), "ChallengeFinishedScreen");
    // From the waiting room the scan has not been entered and there may be no area yet, so a null
    // pointer is as good a result as an area whose corner walk has been stopped.
    const HitCornerAssignment* area = fixture.State<ScanningState>().ScanAreaAssignment();
    EXPECT_FALSE(area != nullptr && area->IsAssignmentActive());
}

INSTANTIATE_TEST_SUITE_P(
    Where, GroupEndWhileScanningTest,
    ::testing::Values(std::nullopt, RunFixture::ScanStep::AreaPlaced,
                      RunFixture::ScanStep::CornerWalk, RunFixture::ScanStep::CornersReached),
    [](const ::testing::TestParamInfo<std::optional<RunFixture::ScanStep>>& info) {
        if (!info.param) {
            return "InTheWaitingRoom";
        }
        switch (*info.param) {
        case RunFixture::ScanStep::AreaPlaced:
            return "PlacingTheArea";
        case RunFixture::ScanStep::CornerWalk:
            return "WalkingTheCorners";
        case RunFixture::ScanStep::CornersReached:
            return "ConfirmingTheArea";
        // Confirmed is not among the values above: once the area is confirmed the scan is over and
        // the player is waiting for a run. The label just completes the switch over the
        // enumerators.
        case RunFixture::ScanStep::Confirmed:
            break;
        }
        return "";
    });

TEST_F(RunStatesTest, TheGroupsEndDuringARunShowsTheResults) {
    ScanToReady();
    StartRun(THREE_TARGETS, 60.0F);
    // The monitor is fetched while the run is still active and kept as a reference, since after
    // the group's end the check has to look at that same monitor, not at whatever the state's data
    // then leads to.
    ChallengeMonitor& monitor = Monitor();
    fixture.Answer(GroupFinishedPacket(nullptr, nullptr, 10.0F, 1));
    EXPECT_TRUE(fixture.machine->StateIsActive<ChallengeFinishedState>());
    EXPECT_EQ(fixture.ActiveScreen(), "ChallengeFinishedScreen");
    EXPECT_FALSE(monitor.IsChallengeActive());
}

// Targets far outside any area, on either side, or at no number at all are
// left out; the run goes on over the others, in their order.
TEST_F(RunStatesTest, ARunStartsOverTheTargetsThatHaveAPlace) {
    // The targets without a place cover a value far below the area in x and in y, one far above it
    // in z, and a NaN, which compares false with everything and so needs more than a simple test
    // for being too small or too large. Of the six, the second and the last remain, at index 0 and
    // 1.
    ScanToReady();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    StartRun(Targets({{-1.0e30F, 1.0F, 1.0F},
                      {1.0F, 1.0F, 1.0F},
                      {1.0F, -1.0e30F, 1.0F},
                      {1.0F, 1.0F, 1.0e30F},
                      {nan, 1.0F, 1.0F},
                      {2.0F, 0.5F, 1.5F}}),
             60.0F);
    ASSERT_TRUE(fixture.machine->StateIsActive<GameplayState>());
    const auto& targets = fixture.State<GameplayState>().StateData()->Targets;
    // The size is asserted and not just expected, because the lines below index into the vector.
    ASSERT_EQ(targets.size(), 2U);
    EXPECT_FLOAT_EQ(targets[0].x, 1.0F);
    EXPECT_FLOAT_EQ(targets[1].x, 2.0F);
}

TEST_F(RunStatesTest, ASecondRunReusesTheAreaAndTheFlagAndEarlyConfirmationsAreIgnored) {
    ScanToReady();
    StartRun(Targets({{1.0F, 1.0F, 1.0F}}), 60.0F);
    ChallengeMonitor& monitor = Monitor();
    // A confirmation before this player has finished changes nothing.
    fixture.Answer(GroupMemberFinishedPacket(RunFixture::LOCAL_ID, 0, 0.0F));
    EXPECT_TRUE(fixture.machine->StateIsActive<GameplayState>());
    EXPECT_TRUE(monitor.IsChallengeActive());

    RemoveShownFlag();
    // The address of the flag is kept after its removal to show that the next run brings back the
    // same object and does not make a new one.
    const ARTarget* flag = monitor.SpawnedTarget();
    ASSERT_EQ(fixture.TakeSent(1).size(), 1U);
    fixture.Answer(GroupMemberFinishedPacket(RunFixture::LOCAL_ID, 1, 5.0F));
    ASSERT_TRUE(fixture.machine->StateIsActive<WaitForGameStartState>());

    // The camera still stands at the first run's flag, (1, 1, 1). The new one is at (2, 1, 1), a
    // metre away, so the removed count read right after the entry is the reset one and not the
    // start of another removal.
    StartRun(Targets({{2.0F, 1.0F, 1.0F}}), 60.0F);
    ASSERT_TRUE(fixture.machine->StateIsActive<GameplayState>());
    EXPECT_EQ(&Monitor(), &monitor);
    EXPECT_EQ(monitor.SpawnedTarget(), flag);
    EXPECT_EQ(monitor.RemovedTargetCount(), 0);
}

// The top panel's bar and count follow each removal of the real run and
// start again from none with the next run.
TEST_F(RunStatesTest, TheFlagProgressFollowsTheRemovalsAndStartsAgainWithEachRun) {
    const std::string count = "Canvas/GameplayScreen/FlagProgress/FlagCountText";
    // Looks the slider up by its path at each call and reads its current value, so the same lambda
    // serves for the state before, during and after the removals.
    const auto bar = [&] {
        return fixture
            .Widget<Engine::UI::Slider>("Canvas/GameplayScreen/FlagProgress/FlagProgressSlider")
            .value();
    };
    ScanToReady();
    StartRun(THREE_TARGETS, 60.0F);
    EXPECT_EQ(fixture.Text(count), "0/3");
    EXPECT_EQ(bar(), 0.0F);
    // The text and the bar are two views of one count: after the second removal they must say
    // "2/3" and 0.667. The trace adds the round to a failure message, which the shared lines would
    // not tell otherwise.
    for (int removed = 1; removed <= 3; ++removed) {
        SCOPED_TRACE(removed);
        RemoveShownFlag();
        EXPECT_EQ(fixture.Text(count), std::to_string(removed) + "/3");
        EXPECT_FLOAT_EQ(bar(), static_cast<float>(removed) / 3.0F);
    }
    ASSERT_EQ(fixture.TakeSent(1).size(), 1U);
    fixture.Answer(GroupMemberFinishedPacket(RunFixture::LOCAL_ID, 3, 20.0F));
    ASSERT_TRUE(fixture.machine->StateIsActive<WaitForGameStartState>());

    // Two targets this time, not three, so that "0/2" shows both that the count went back to none
    // and that the total was taken from the new run.
    StartRun(Targets({{2.0F, 1.0F, 1.0F}, {1.0F, 1.0F, 1.0F}}), 60.0F);
    ASSERT_TRUE(fixture.machine->StateIsActive<GameplayState>());
    EXPECT_EQ(fixture.Text(count), "0/2");
    EXPECT_EQ(bar(), 0.0F);
}

TEST_F(RunStatesTest, ARunWithoutTargetsIsReportedAtOnceAndTheGroupGoesOn) {
    ScanToReady();
    // The run is entered although there is nothing to do in it. It reports itself as finished with
    // 0 s and no flags, not with the limit of 5 s, and does not count as started.
    StartRun({}, 5.0F);
    ASSERT_TRUE(fixture.machine->StateIsActive<GameplayState>());
    EXPECT_TRUE(fixture.capture->Contains(
        Engine::LogLevel::Warning, "No targets are given to the GameplayState, aborting..."));
    EXPECT_FALSE(fixture.State<GameplayState>().IsRunStarted());
    EXPECT_EQ(fixture.TakeSent(1),
              std::vector<Bytes>{Frame(NorvanePacketLibrary::Packets::RunFinishPacket(0.0F, 0))});

    // The confirmation must be accepted even though the run never started, or the player would be
    // stuck in it and the rest of the group's game, here its end, could not follow.
    fixture.Answer(GroupMemberFinishedPacket(RunFixture::LOCAL_ID, 0, 0.0F));
    EXPECT_TRUE(fixture.machine->StateIsActive<WaitForGameStartState>());
    fixture.Answer(GroupFinishedPacket(nullptr, nullptr, 10.0F, 0));
    EXPECT_TRUE(fixture.machine->StateIsActive<ChallengeFinishedState>());
}

// Numbers from the server that are no durations never break a dispatch:
// the confirmation still leads back to the waiting room, whose texts stay
// readable.
class UnsaneTimeTest : public RunStatesTest, public ::testing::WithParamInterface<float> {};

TEST_P(UnsaneTimeTest, InTheConfirmationStillLeadsBackToTheWaitingRoom) {
    ScanToReady();
    MoveAway();
    // A limit of 1 s with the camera away brings the run to its report quickly; the length of the
    // run plays no part, as only the confirmation carries the odd time.
    StartRun(THREE_TARGETS, 1.0F);
    GameplayState& gameplay = fixture.State<GameplayState>();
    ASSERT_TRUE(fixture.RunFramesUntil(
        [&] { return gameplay.IsWaitingForServerFinishConfirmation(); }, 2 * FRAMES_PER_SECOND));
    fixture.Answer(GroupMemberFinishedPacket(RunFixture::LOCAL_ID, 0, GetParam()));
    EXPECT_TRUE(fixture.machine->StateIsActive<WaitForGameStartState>());
    // The time is not added to the group's total. The total stays 0, so the waiting room still
    // shows the full 300 s of the group as 05:00.
    EXPECT_EQ(GroupConnection::Instance().Group()->TotalRunTime, 0.0F);
    EXPECT_EQ(fixture.Text("Canvas/WaitingScreen/GroupTimeText"), "Remaining time: 05:00");
}

// Both kinds of bad number are covered: those that are not finite, and two finite ones, a negative
// time and 3.0e38, which is just below the largest float and would pass a check for being finite.
INSTANTIATE_TEST_SUITE_P(Times, UnsaneTimeTest,
                         ::testing::Values(-std::numeric_limits<float>::infinity(),
                                           std::numeric_limits<float>::quiet_NaN(), -5.0F, 3.0e38F),
                         [](const ::testing::TestParamInfo<float>& info) {
                             const float time = info.param;
                             // NaN has to be asked for first, since it compares false with 0 and
                             // would otherwise be named "Huge". Infinity comes next, before the
                             // sign alone decides between the two finite names.
                             if (std::isnan(time)) {
                                 return std::string("NaN");
                             }
                             if (std::isinf(time)) {
                                 return std::string(time < 0.0F ? "MinusInfinity" : "Infinity");
                             }
                             return std::string(time < 0.0F ? "Negative" : "Huge");
                         });

// The results: success or failed version by the group's goal.
struct Finish {
    const char* name;
    std::uint16_t removed;
    bool isSuccess;
    const char* music;
    const char* text;
};

class FinishTest : public RunStatesTest, public ::testing::WithParamInterface<Finish> {};

TEST_P(FinishTest, TheGoalDecidesTheVersionTheMusicAndTheEffect) {
    const Finish& finish = GetParam();
    ScanToReady();
    RunFixture::TakeMusic();
    // The list of high scores is the packet's second object and is filled only in this test; the
    // results screen is then checked for a widget that it shows for the entries.
    auto highScores = std::make_shared<List<GroupResult>>();
    highScores->push_back(std::make_shared<GroupResult>("Runners", 462.0F));
    highScores->push_back(std::make_shared<GroupResult>("Others", 500.0F));
    fixture.Answer(GroupFinishedPacket(nullptr, highScores, 462.0F, finish.removed));

    ASSERT_TRUE(fixture.machine->StateIsActive<ChallengeFinishedState>());
    EXPECT_EQ(fixture.ActiveScreen(), "ChallengeFinishedScreen");
    EXPECT_EQ(fixture.IsShown("Canvas/ChallengeFinishedScreen/Success"), finish.isSuccess);
    EXPECT_EQ(fixture.IsShown("Canvas/ChallengeFinishedScreen/Fail"), !finish.isSuccess);
    EXPECT_EQ(fixture.Text(finish.isSuccess ? "Canvas/ChallengeFinishedScreen/Success/SuccessText"
                                            : "Canvas/ChallengeFinishedScreen/Fail/FailText"),
              finish.text);
    EXPECT_TRUE(fixture.IsShown("Canvas/ChallengeFinishedScreen/Highscores/GroupResultWidget2"));
    EXPECT_EQ(RunFixture::TakeMusic(), std::vector<std::string>{finish.music});
    EXPECT_EQ(fixture.Object("FinishEffect").GetComponent<Engine::ParticleSystem>()->isPlaying(),
              finish.isSuccess);
    EXPECT_TRUE(fixture.TakeSent().empty());
    // The group's flags as the server counted them, whatever runs were heard.
    EXPECT_EQ(GroupConnection::Instance().Group()->RemovedTargets, finish.removed);
    EXPECT_EQ(fixture.Text("Canvas/WaitingScreen/TargetProgressText"),
              std::to_string(finish.removed) + "/" + std::to_string(RunFixture::TARGET_GOAL));
}

// The group's goal is 20 flags. Reaching or passing it gives the success version with the group's
// time, 462 s being 7 min 42 s; 13 flags give the failed version, which shows the 7 still missing.
INSTANTIATE_TEST_SUITE_P(
    Goals, FinishTest,
    ::testing::Values(Finish{"GoalReached", 20, true, FINISH_MUSIC, "07:42.00"},
                      Finish{"GoalExceeded", 25, true, FINISH_MUSIC, "07:42.00"},
                      Finish{"GoalMissed", 13, false, MENU_MUSIC,
                             "There were <size=167%>7</size> flags left!"}),
    [](const ::testing::TestParamInfo<Finish>& info) { return info.param.name; });

TEST_F(RunStatesTest, HomeLeavesTheGroupAfterTheLobbysEventRequest) {
    ScanToReady();
    fixture.Answer(GroupFinishedPacket(nullptr, nullptr, 462.0F, RunFixture::TARGET_GOAL));
    ASSERT_TRUE(fixture.machine->StateIsActive<ChallengeFinishedState>());
    GroupConnection& group = GroupConnection::Instance();
    // Asserted before the button is clicked, so that the false after it is a change made by going
    // home and not a state that was there all along.
    ASSERT_TRUE(group.IsListening());

    ASSERT_TRUE(fixture.Click("Canvas/ChallengeFinishedScreen/HomeButton"));
    EXPECT_TRUE(fixture.machine->StateIsActive<GroupConnectionState>());
    EXPECT_EQ(fixture.ActiveScreen(), "HomeScreen");
    EXPECT_FALSE(group.IsListening());
    // The order is part of the check: the lobby is entered first and asks for its events, and the
    // leave follows on the same connection. Frames in the other order would fail the comparison.
    EXPECT_EQ(fixture.TakeSent(2),
              (std::vector<Bytes>{Frame(EventDurationRequestPacket(std::vector<DateFilter>{
                                      DateFilter::Current, DateFilter::Next})),
                                  LEAVE_AFTER_FINISH_FRAME}));

    // The group connection hears nothing more.
    fixture.Answer(GroupMemberStatePacket(PlayerState::Running, RunFixture::OTHER_ID));
    // The group's data can still be read after leaving. The other member was Idle, and the Running
    // just sent has not been applied, so the packets no longer reach it.
    EXPECT_EQ(group.Group()->GetPlayer(RunFixture::OTHER_ID)->State, PlayerState::Idle);
}

// Leaving the waiting room, before the scan and after it: home, the group's
// packets no longer heard, and the server told with the one leave the
// protocol has, after the lobby's event request as from the results.
class LeaveTest : public RunStatesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LeaveTest, TheWaitingRoomsLeaveButtonGoesHomeAndTellsTheServer) {
    const bool isScanned = GetParam();
    if (isScanned) {
        ScanToReady();
    } else {
        // Before the scan the state is started directly, so the player's ID is taken from the same
        // group information that the state gets; the two must name the same player.
        const auto info = RunFixture::GroupInfo();
        RunData::Instance().PlayerID = info->LocalPlayerIdentifier;
        fixture.machine->StartState<WaitForScanningState>(
            std::make_shared<WaitForScanningState::WaitForScanningStateData>(info), true);
        fixture.RunFrames(1);
    }
    // Both phases show the same screen with the same button although different states are behind
    // it, WaitForScanningState before the scan and WaitForGameStartState after it. Each of them
    // has to handle the click.
    ASSERT_EQ(fixture.ActiveScreen(), "WaitingScreen");
    ASSERT_TRUE(fixture.Click("Canvas/WaitingScreen/LeaveButton"));
    EXPECT_TRUE(fixture.machine->StateIsActive<GroupConnectionState>());
    EXPECT_EQ(fixture.ActiveScreen(), "HomeScreen");
    EXPECT_FALSE(GroupConnection::Instance().IsListening());
    EXPECT_EQ(fixture.TakeSent(2),
              (std::vector<Bytes>{Frame(EventDurationRequestPacket(std::vector<DateFilter>{
                                      DateFilter::Current, DateFilter::Next})),
                                  LEAVE_AFTER_FINISH_FRAME}));
}

INSTANTIATE_TEST_SUITE_P(BothPhases, LeaveTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "AfterTheScan" : "BeforeTheScan";
                         });

TEST_F(RunStatesTest, TheLeaveButtonWaitsOutTheOwnRunsCountdown) {
    ScanToReady();
    fixture.Answer(RunStartPacket(60.0F, RunFixture::LOCAL_ID, THREE_TARGETS));
    ASSERT_TRUE(CountdownPopUp::Instance().IsCounting());
    // The result of the click is left unasserted, unlike elsewhere: whether the button refuses the
    // click or the state ignores it, what counts is that the player stays in the waiting state.
    fixture.Click("Canvas/WaitingScreen/LeaveButton");
    EXPECT_TRUE(fixture.machine->StateIsActive<WaitForGameStartState>());
}

TEST_F(RunStatesTest, TheRunEndsWhenTheGroupsTimeIsUpBeforeItsOwnLimit) {
    ScanToReady();
    // The other member's run used 290 s of the group's 300.
    fixture.Answer(RunStartPacket(300.0F, RunFixture::OTHER_ID, THREE_TARGETS));
    // This leaves 300 - 290 = 10 s for the group, which is less than the 60 s the player's own run
    // would allow, so the run has to end at the smaller of the two.
    fixture.Answer(GroupMemberFinishedPacket(RunFixture::OTHER_ID, 1, 290.0F));
    MoveAway();
    StartRun(THREE_TARGETS, 60.0F);
    ASSERT_TRUE(fixture.machine->StateIsActive<GameplayState>());
    fixture.RunFrames(1);
    // Just the first 13 characters are compared, up to the number itself, which leaves the rest of
    // the sentence out of the check.
    EXPECT_EQ(fixture.Text("Canvas/GameplayScreen/RemainingTimeText").substr(0, 13),
              "You have 10.0");
    GameplayState& gameplay = fixture.State<GameplayState>();
    // The 11 s lie between the group's remaining 10 s and the run's own 60 s, so a run that
    // followed its own limit would not report in time and the assertion would fail.
    ASSERT_TRUE(fixture.RunFramesUntil(
        [&] { return gameplay.IsWaitingForServerFinishConfirmation(); }, 11 * FRAMES_PER_SECOND));
    EXPECT_EQ(fixture.TakeSent(1),
              std::vector<Bytes>{Frame(NorvanePacketLibrary::Packets::RunFinishPacket(10.0F, 0))});
    EXPECT_EQ(fixture.Text("Canvas/WaitingScreen/RunSummary/TitleText"), "Time's up!");
}

} // namespace
} // namespace FlowTests
