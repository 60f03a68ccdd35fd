/*
 * Runs the AR components against a simulated framework, from the session's start and plane
 * detection to screen raycasts and the camera pose. A test places flat surfaces or a pose in the
 * simulation, runs frames so that the components take them in, and then reads hits, states or the
 * camera's transform. The session has to exist first, because the simulation is reached through
 * it. The pose input and the screen size are shared by the whole process, so the fixture sets them
 * before a test and puts them back afterwards.
 */
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/ar/ARPlaneManager.h"
#include "engine/ar/ARPoseDriver.h"
#include "engine/ar/ARPoseInput.h"
#include "engine/ar/ARRaycastManager.h"
#include "engine/ar/ARSession.h"
#include "engine/ar/SimulatedARFramework.h"
#include "engine/physics/Camera.h"
#include "testkit/EngineTestSupport.h"
#include "testkit/ExpectNear.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace EngineTests {
namespace {

using Engine::ARPoseInput;
using Engine::ARRaycastHit;
using Engine::ARSessionState;
using Engine::Pose;
using Engine::Vector2;
using Engine::Vector3;

using Testkit::ExpectNear;

// The rig as the game builds it: the session first, then the tracked camera
// with its raycaster, then plane detection. A 1 m square of floor lies 2 m
// ahead of the player, and a 1 m square table top 0.5 m high lies 4 m ahead.
class ARComponentsTest : public testing::Test {
protected:
    // The whole rig already exists here, built by the member initializers in declaration order, so
    // the session can hand out its simulation.
    ARComponentsTest() {
        ARPoseInput::Clear();
        Engine::Screen::SetSize(1080, 1920);
        TrackAtOnce(simulated());
        simulated().AddEnvironmentPlane(Pose{{0.0f, 0.0f, 2.0f}}, Square());
        table = simulated().AddEnvironmentPlane(Pose{{0.0f, 0.5f, 4.0f}}, Square());
    }
    // Static state outlives the fixture: a pose left behind would be picked up by the next rig, as
    // PoseSetBeforeTheRigExistsIsTakenByIt shows.
    ~ARComponentsTest() override {
        ARPoseInput::Clear();
        Engine::Screen::SetSize(Engine::Screen::DEFAULT_WIDTH, Engine::Screen::DEFAULT_HEIGHT);
    }

    // Corners in the plane's own two axes around its centre. Placed at z = 2, the square covers x
    // from -0.5 to 0.5 and z from 1.5 to 2.5.
    static std::vector<Vector2> Square() {
        return {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    }
    Engine::SimulatedARFramework& simulated() { return *session.simulated(); }
    // The nearest hit from the screen centre with the player at eye height
    // 1.6 m over the origin looking at the given point.
    std::optional<ARRaycastHit> AimAt(Vector3 point) {
        // The second argument is a direction, not a target, hence the subtraction of the eye
        // position. It need not have unit length.
        ARPoseInput::Set({0.0f, 1.6f, 0.0f}, point - Vector3{0.0f, 1.6f, 0.0f});
        // The frame lets plane detection run before the ray is cast; without it the first call
        // would find no planes.
        fixture.RunFrames(1);
        std::vector<ARRaycastHit> hits;
        if (!raycaster.Raycast(CENTRE, hits)) {
            return std::nullopt;
        }
        // Hits are sorted by distance, so the first is the nearest.
        return hits.front();
    }

    // Half of the 1080 x 1920 set in the constructor; the two have to change together.
    static constexpr Vector2 CENTRE{540.0f, 960.0f};
    SceneFixture fixture;
    Engine::GameObject& rig{fixture.scene->CreateGameObject("AR Rig")};
    Engine::ARSession& session{rig.AddComponent<Engine::ARSession>()};
    Engine::GameObject& cameraObject{fixture.scene->CreateGameObject("AR Camera", &rig)};
    Engine::Camera& camera{cameraObject.AddComponent<Engine::Camera>()};
    Engine::ARPoseDriver& poseDriver{cameraObject.AddComponent<Engine::ARPoseDriver>()};
    Engine::ARRaycastManager& raycaster{cameraObject.AddComponent<Engine::ARRaycastManager>()};
    Engine::GameObject& planesObject{fixture.scene->CreateGameObject("Planes", &rig)};
    Engine::ARPlaneManager& planeManager{planesObject.AddComponent<Engine::ARPlaneManager>()};
    Engine::ARPlaneId table;
};

TEST_F(ARComponentsTest, ScreenCentreHitsADetectedPlaneOnlyInsideItsOutline) {
    struct Case {
        const char* name;
        Vector3 aim;
        std::optional<Vector3> hit;
    };
    // The floor ends at x = 0.5 and z = 2.5, so 0.45 is inside and 0.55 outside, and z = 3 falls
    // in the gap before the table starts at 3.5. The sky target is above the eye height of 1.6, so
    // that ray climbs and meets neither plane.
    const Case cases[] = {
        {"floor centre", {0.0f, 0.0f, 2.0f}, Vector3{0.0f, 0.0f, 2.0f}},
        {"near the floor's edge", {0.45f, 0.0f, 2.3f}, Vector3{0.45f, 0.0f, 2.3f}},
        {"just past the floor's edge", {0.55f, 0.0f, 2.0f}, std::nullopt},
        {"between the planes", {0.0f, 0.0f, 3.0f}, std::nullopt},
        {"the table top", {0.0f, 0.5f, 4.0f}, Vector3{0.0f, 0.5f, 4.0f}},
        {"the sky", {0.0f, 3.0f, 2.0f}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ARRaycastHit> hit = AimAt(c.aim);
        // Ends the test on a mismatch, so that below a hit implies an expected point and *c.hit
        // can be read.
        ASSERT_EQ(hit.has_value(), c.hit.has_value());
        if (hit) {
            ExpectNear(hit->HitPose.Position, *c.hit);
        }
    }
}

TEST_F(ARComponentsTest, HitsComeNearestFirstAndOnlyForPlaneTypes) {
    // Straight down at the table: its top is nearer than the floor under it.
    simulated().AddEnvironmentPlane(Pose{{0.0f, 0.0f, 4.0f}}, Square());
    ARPoseInput::Set({0.0f, 1.6f, 4.0f}, {0.0f, -1.0f, 0.0f});
    fixture.RunFrames(1);
    std::vector<ARRaycastHit> hits;
    ASSERT_TRUE(raycaster.Raycast(CENTRE, hits));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].PlaneId, table);
    // From a height of 1.6 the table top at 0.5 is 1.1 away and the floor 1.6.
    EXPECT_NEAR(hits[0].Distance, 1.1f, 1e-4f);
    EXPECT_NEAR(hits[1].Distance, 1.6f, 1e-4f);

    // The list still holds the two hits from above, so finding it empty shows that a miss clears
    // it.
    EXPECT_FALSE(raycaster.Raycast(CENTRE, hits, Engine::TrackableType::None));
    EXPECT_TRUE(hits.empty());
}

TEST_F(ARComponentsTest, PlaneManagerSwitchesDetectionOnAndOff) {
    // Switched off before any frame has run, so nothing can have been detected yet.
    planeManager.SetEnabled(false);
    Engine::SimulatedARFramework& ar = simulated();
    fixture.RunFrames(2);
    EXPECT_FALSE(ar.PlaneManager().IsEnabled());
    EXPECT_TRUE(planeManager.planes().empty());
    EXPECT_FALSE(AimAt({0.0f, 0.0f, 2.0f}));

    planeManager.SetEnabled(true);
    // AimAt runs one frame, which is enough to find both surfaces.
    EXPECT_TRUE(AimAt({0.0f, 0.0f, 2.0f}));
    EXPECT_EQ(planeManager.planes().size(), 2u);

    // Switched off: planes found before stay; a new surface is not found.
    planesObject.SetActive(false);
    // Deactivating the object stops detection just as disabling the component does, and without
    // waiting for a frame.
    EXPECT_FALSE(ar.PlaneManager().IsEnabled());
    ar.AddEnvironmentPlane(Pose{{0.0f, 0.0f, 3.0f}}, Square());
    EXPECT_TRUE(AimAt({0.0f, 0.0f, 2.0f}));
    EXPECT_FALSE(AimAt({0.0f, 0.0f, 3.0f}));
}

TEST_F(ARComponentsTest, TrackedPoseMovesTheCameraTransformEveryFrame) {
    float x = 0.0f;
    // The provider adds 0.5 per call, so x also counts how often it is asked. It keeps a reference
    // to x, so frames may run only while x is alive.
    simulated().SetPoseProvider([&x] {
        x += 0.5f;
        return Pose{{x, 1.5f, 0.0f}, Engine::Transform::LookRotation({1.0f, 0.0f, 0.0f})};
    });
    fixture.RunFrames(1);
    ExpectNear(cameraObject.transform().position(), {0.5f, 1.5f, 0.0f});
    ExpectNear(cameraObject.transform().Forward(), {1.0f, 0.0f, 0.0f});
    fixture.RunFrames(1);
    ExpectNear(cameraObject.transform().position(), {1.0f, 1.5f, 0.0f});
    EXPECT_FLOAT_EQ(x, 1.0f); // once per frame, however many AR components read it

    // The automation's pose takes over at once and stays.
    EXPECT_TRUE(ARPoseInput::Set({2.0f, 1.0f, 3.0f}, {0.0f, 0.0f, -2.0f}));
    ExpectNear(cameraObject.transform().position(), {2.0f, 1.0f, 3.0f});
    ExpectNear(cameraObject.transform().Forward(), {0.0f, 0.0f, -1.0f});
    fixture.RunFrames(2);
    ExpectNear(cameraObject.transform().position(), {2.0f, 1.0f, 3.0f});
    // While the input pose is set, the provider is no longer asked, so x has not moved.
    EXPECT_FLOAT_EQ(x, 1.0f);

    // The ray of the screen centre is the camera's.
    const Engine::Ray ray = camera.ScreenPointToRay(CENTRE);
    ExpectNear(ray.Direction, {0.0f, 0.0f, -1.0f});
}

TEST_F(ARComponentsTest, PoseSetBeforeTheRigExistsIsTakenByIt) {
    SceneFixture later;
    // No session or driver of the later scene exists yet, so the pose has to be stored until its
    // camera runs a frame.
    ARPoseInput::Set({1.0f, 1.2f, 1.0f}, {0.0f, 0.0f, 1.0f});
    Engine::GameObject& lateRig = later.scene->CreateGameObject("Late Rig");
    lateRig.AddComponent<Engine::ARSession>();
    Engine::GameObject& lateCamera = later.scene->CreateGameObject("Camera", &lateRig);
    lateCamera.AddComponent<Engine::ARPoseDriver>();
    later.RunFrames(1);
    ExpectNear(lateCamera.transform().position(), {1.0f, 1.2f, 1.0f});
}

TEST_F(ARComponentsTest, AvailabilityCheckCompletesOnALaterFrameAndTrackingFollows) {
    // Undoes the immediate tracking from the fixture, so that the start-up can be followed state
    // by state.
    simulated().SetState(ARSessionState::None);
    const auto check = Engine::ARSession::CheckAvailability();
    EXPECT_FALSE(check->IsDone());
    EXPECT_EQ(Engine::ARSession::state(), ARSessionState::CheckingAvailability);
    fixture.RunFrames(1);
    EXPECT_FALSE(check->IsDone());
    // Durations become frames at 60 per second, read from the schedule so that the test follows
    // its values. The cast drops fractions; the frame already run makes up for that here, and the
    // extra 2 do so for tracking below.
    fixture.RunFrames(static_cast<int>(simulated().Schedule().AvailabilityCheckSeconds * 60.0f));
    ASSERT_TRUE(check->IsDone());
    EXPECT_EQ(check->Result(), ARSessionState::Ready);
    fixture.RunFrames(static_cast<int>(simulated().Schedule().TrackingStartSeconds * 60.0f) + 2);
    EXPECT_EQ(Engine::ARSession::state(), ARSessionState::SessionTracking);

    // A paused session stands still; with none at all the state is None.
    simulated().SetState(ARSessionState::Ready);
    session.SetEnabled(false);
    fixture.RunFrames(3);
    EXPECT_EQ(session.sessionState(), ARSessionState::Ready);
    EXPECT_EQ(Engine::ARSession::state(), ARSessionState::None);
    const auto without = Engine::ARSession::CheckAvailability();
    // With no enabled session there is nothing to wait for, so the check is complete on return.
    EXPECT_TRUE(without->IsDone());
    EXPECT_EQ(without->Result(), ARSessionState::None);
}

TEST(ARRaycastManagerTest, WithoutASessionThereAreNoHitsAndOneWarning) {
    SceneFixture fixture;
    auto& raycaster =
        fixture.scene->CreateGameObject("Camera").AddComponent<Engine::ARRaycastManager>();
    fixture.RunFrames(1);
    // Starts with one stale entry, which the failed raycast has to remove.
    std::vector<ARRaycastHit> hits(1);
    EXPECT_FALSE(raycaster.Raycast({0.0f, 0.0f}, hits));
    EXPECT_FALSE(raycaster.Raycast({0.0f, 0.0f}, hits));
    EXPECT_TRUE(hits.empty());
    // Two failed raycasts leave a single log entry, so repeated calls do not flood the log.
    EXPECT_EQ(fixture.capture->Entries().size(), 1u);
}

} // namespace
} // namespace EngineTests
