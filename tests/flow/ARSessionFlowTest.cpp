// The scan and the run on a phone whose AR is not as it should be: a device
// without AR, a session that starts tracking late, and tracking lost in the
// middle of the corner walk and of a run. Each ends where the player can go on.

#include "RunTestSupport.h"
#include "ar/ARTarget.h"
#include "ar/ChallengeMonitor.h"
#include "ar/HitCornerAssignment.h"
#include "engine/ar/ARSimulation.h"
#include "engine/effects/ParticleSystem.h"
#include "flow/GameplayState.h"
#include "flow/GroupConnectionState.h"
#include "flow/ScanningState.h"
#include "flow/WaitForGameStartState.h"
#include "protocol/objects/Target.h"
#include "protocol/packets/RunStartPacket.h"
#include "scenes/ArTemplates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace FlowTests {
namespace {

using Engine::ARSessionState;
using Engine::ARSimulation;
using Engine::ARSimulationSchedule;
using Engine::SimulatedARFramework;
using NorvanePacketLibrary::Packets::RunStartPacket;
using NorvanePacketLibrary::Packets::Objects::Target;

constexpr int FRAMES_PER_SECOND = 64;
const Bytes LEAVE_FRAME{0x06, 0x00, 0x17, 0x00, 0x01, 0x00};
constexpr const char* CONFIRM_BUTTON = "Canvas/SelectAreaScreen/ConfirmButton";
constexpr const char* SURFACE_HINT = "Canvas/SelectAreaScreen/SurfaceHint";
constexpr const char* UNAVAILABLE = "Canvas/SelectAreaScreen/ARUnavailable";
constexpr const char* TRACKING_LOST_HINT = "Canvas/GuidanceOverlay/TrackingPanel";

// The corners of the 3 m × 2 m area that the fixture's placement lays out.
const std::vector<Engine::Vector3> CORNERS{
    {-1.5F, 1.2F, 1.0F}, {-1.5F, 1.2F, 3.0F}, {1.5F, 1.2F, 1.0F}, {1.5F, 1.2F, 3.0F}};

class ARSessionFlowTest : public ::testing::Test {
protected:
    ~ARSessionFlowTest() override { ARSimulation::Reset(); }

    // Into ScanningState on a device with the given schedule, the warning
    // agreed and the camera aimed at the floor.
    void StartScanning(const ARSimulationSchedule& schedule) {
        ARSimulation::SetSchedule(schedule);
        fixture.EnterScanning();
        ASSERT_TRUE(fixture.Click("Canvas/ARWarningScreen/AgreeButton"));
        RunFixture::SetPose({0.0F, ArTemplates::CAMERA_HEIGHT, 0.0F},
                            {0.0F, -ArTemplates::CAMERA_HEIGHT, ArTemplates::CAMERA_AIM_DISTANCE});
    }
    bool PlaceAndConfirm(int withinFrames = 2 * FRAMES_PER_SECOND) {
        return fixture.RunFramesUntil([&] { return fixture.IsShown(CONFIRM_BUTTON); },
                                      withinFrames) &&
               fixture.Click(CONFIRM_BUTTON);
    }
    std::size_t WalkCorners() {
        for (const Engine::Vector3& corner : CORNERS) {
            RunFixture::SetPose(corner);
            fixture.RunFrames(2);
        }
        const ScanningState& scanning = fixture.State<ScanningState>();
        const HitCornerAssignment* area = scanning.ScanAreaAssignment();
        return area != nullptr ? area->HittedCorners().size() : 0;
    }
    // Waits for the frame on its way to the server, however slow the machine.
    bool HasSent(const Bytes& frame) {
        return fixture.RunUntil([&] {
            const std::vector<Bytes> sent = fixture.TakeSent();
            return std::find(sent.begin(), sent.end(), frame) != sent.end();
        });
    }

    // Scans and confirms the area, then starts a run over the one flag at
    // FLAG (area-relative); GameplayState is current.
    ChallengeMonitor& StartOneFlagRun() {
        StartScanning(ARSimulationSchedule{});
        EXPECT_TRUE(PlaceAndConfirm());
        fixture.RunFrames(1);
        EXPECT_EQ(WalkCorners(), CORNERS.size());
        EXPECT_TRUE(fixture.Click("Canvas/ConfirmAreaScreen/ConfirmButton"));
        fixture.RunFrames(1);
        const std::vector<std::shared_ptr<Target>> targets{
            std::make_shared<Target>(FLAG.x, FLAG.y, FLAG.z)};
        fixture.Answer(RunStartPacket(60.0F, RunFixture::LOCAL_ID, targets));
        if (!fixture.RunFramesUntil([&] { return fixture.machine->StateIsActive<GameplayState>(); },
                                    5 * FRAMES_PER_SECOND)) {
            throw std::runtime_error("the run did not start");
        }
        return *fixture.State<GameplayState>().StateData()->Challenge.Get();
    }

    static inline const Engine::Vector3 FLAG{1.0F, 1.0F, 1.0F};
    RunFixture fixture;
};

TEST_F(ARSessionFlowTest, ADeviceWithoutARSaysSoAndTheWayBackLeavesTheGroupForHome) {
    ARSimulationSchedule unsupported;
    unsupported.AvailabilityResult = ARSessionState::Unsupported;
    StartScanning(unsupported);
    ASSERT_TRUE(
        fixture.RunFramesUntil([&] { return fixture.IsShown(UNAVAILABLE); }, FRAMES_PER_SECOND));
    // Long past the time after which the hint would ask to point at the floor.
    fixture.RunFrames(5 * FRAMES_PER_SECOND);
    EXPECT_TRUE(fixture.IsShown(UNAVAILABLE));
    EXPECT_FALSE(fixture.IsShown(SURFACE_HINT));
    EXPECT_FALSE(fixture.IsShown(CONFIRM_BUTTON));

    fixture.TakeSent();
    ASSERT_TRUE(fixture.Click("Canvas/SelectAreaScreen/ARUnavailable/BackButton"));
    fixture.RunFrames(2);
    EXPECT_TRUE(fixture.machine->StateIsActive<GroupConnectionState>());
    EXPECT_EQ(fixture.ActiveScreen(), "HomeScreen");
    EXPECT_TRUE(HasSent(LEAVE_FRAME));
}

TEST_F(ARSessionFlowTest, ALateStartOfTrackingShowsTheHintThenPlacesTheArea) {
    ARSimulationSchedule late;
    late.TrackingStartSeconds = 4.0F;
    StartScanning(late);
    fixture.RunFrames(static_cast<int>(3.5F * FRAMES_PER_SECOND));
    EXPECT_FALSE(fixture.IsShown(CONFIRM_BUTTON));
    EXPECT_TRUE(fixture.IsShown(SURFACE_HINT)); // "No floor found yet…", past 3 s without ground
    EXPECT_FALSE(fixture.IsShown(UNAVAILABLE));

    ASSERT_TRUE(PlaceAndConfirm());
    EXPECT_EQ(WalkCorners(), CORNERS.size());
    ASSERT_TRUE(fixture.Click("Canvas/ConfirmAreaScreen/ConfirmButton"));
    fixture.RunFrames(1);
    EXPECT_TRUE(fixture.machine->StateIsActive<WaitForGameStartState>());
}

TEST_F(ARSessionFlowTest, TrackingLostInTheCornerWalkCountsNoCornerAndTheWalkGoesOnWhenBack) {
    StartScanning(ARSimulationSchedule{});
    ASSERT_TRUE(PlaceAndConfirm());
    fixture.RunFrames(1);
    ASSERT_EQ(fixture.ActiveScreen(), "CheckCornerScreen");

    ASSERT_TRUE(ARSimulation::LoseTracking(2.0F));
    EXPECT_EQ(WalkCorners(), 0U); // the frozen camera reaches nothing
    EXPECT_TRUE(fixture.IsShown(TRACKING_LOST_HINT));
    EXPECT_EQ(fixture.ActiveScreen(), "CheckCornerScreen");

    ASSERT_TRUE(fixture.RunFramesUntil([&] { return !fixture.IsShown(TRACKING_LOST_HINT); },
                                       3 * FRAMES_PER_SECOND));
    EXPECT_EQ(WalkCorners(), CORNERS.size());
    EXPECT_EQ(fixture.ActiveScreen(), "ConfirmAreaScreen");
}

TEST_F(ARSessionFlowTest, TrackingLostInARunRemovesNothingAndTheRunGoesOnWhenBack) {
    ChallengeMonitor& monitor = StartOneFlagRun();

    // Lost on the way: the camera freezes short of the flag.
    ASSERT_TRUE(ARSimulation::LoseTracking(SimulatedARFramework::FOREVER));
    RunFixture::SetPose(monitor.AreaToWorld(FLAG));
    fixture.RunFrames(3 * FRAMES_PER_SECOND);
    EXPECT_EQ(monitor.RemovedTargetCount(), 0);
    EXPECT_FALSE(monitor.IsRemoving());
    EXPECT_TRUE(fixture.IsShown(TRACKING_LOST_HINT));

    ASSERT_TRUE(ARSimulation::RegainTracking());
    ASSERT_TRUE(fixture.RunFramesUntil(
        [&] { return fixture.State<GameplayState>().IsWaitingForServerFinishConfirmation(); },
        3 * FRAMES_PER_SECOND));
    EXPECT_EQ(monitor.RemovedTargetCount(), 1);
    EXPECT_FALSE(fixture.IsShown(TRACKING_LOST_HINT));
}

// Frozen at the flag, the pose says nothing of where the phone is: the
// removal under way stops and none starts until tracking is back, which
// then takes the whole removal time again.
TEST_F(ARSessionFlowTest, TrackingLostAtTheFlagHoldsTheRemovalUntilBack) {
    ChallengeMonitor& monitor = StartOneFlagRun();
    RunFixture::SetPose(monitor.AreaToWorld(FLAG));
    fixture.RunFrames(2);
    ASSERT_TRUE(monitor.IsRemoving());
    const ARTarget& flag = *monitor.SpawnedTarget();

    ASSERT_TRUE(ARSimulation::LoseTracking(SimulatedARFramework::FOREVER));
    for (int frame = 0; frame < 3 * FRAMES_PER_SECOND; ++frame) {
        fixture.RunFrames(1);
        ASSERT_FALSE(monitor.IsRemoving()) << "frame " << frame;
        ASSERT_FALSE(flag.removingEffect->isPlaying()) << "frame " << frame;
    }
    EXPECT_EQ(monitor.RemovedTargetCount(), 0);

    ASSERT_TRUE(ARSimulation::RegainTracking());
    int frames = 0;
    while (monitor.RemovedTargetCount() == 0 && frames < 5 * FRAMES_PER_SECOND) {
        fixture.RunFrames(1);
        ++frames;
    }
    EXPECT_EQ(monitor.RemovedTargetCount(), 1);
    EXPECT_GE(frames, static_cast<int>(flag.RemovalDuration() * FRAMES_PER_SECOND));
}

} // namespace
} // namespace FlowTests
