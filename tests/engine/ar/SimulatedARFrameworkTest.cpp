/*
 * Checks the simulated AR framework by driving it frame by frame and reading back session state,
 * found planes, ray hits and camera pose. The fixture forces the session straight into tracking
 * with no detection delay, so its tests deal with geometry, detection, the camera and lost
 * tracking. The session tests build their own framework and go through the schedule of checks and
 * start-up in simulated time. Time passes only through Update, so a test must run a frame before
 * it expects a newly set pose, a new plane or a timed state change to show.
 */
#include "engine/ar/SimulatedARFramework.h"

#include "testkit/ExpectNear.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <limits>

namespace Engine {
namespace {

using Testkit::ExpectNear;

// A horizontal pose at the given height above the origin. The quaternion is written w first, so
// {1, 0, 0, 0} is no rotation.
Pose Level(float height) {
    return Pose{{0.0f, height, 0.0f}, Quaternion{1, 0, 0, 0}};
}

// The corners follow one another round the outline, so its edges do not cross. The argument is
// half the side: Square(0.5f) is 1 × 1 and reaches from -0.5 to 0.5.
std::vector<Vector2> Square(float halfSize) {
    return {
        {-halfSize, -halfSize}, {halfSize, -halfSize}, {halfSize, halfSize}, {-halfSize, halfSize}};
}

// The ray starts at height 3 and points straight down, so a level plane at height h is hit at
// distance 3 - h. Planes have to lie below 3 to be hit at all.
Ray DownFrom(float x, float z) {
    return Ray({x, 3.0f, z}, {0.0f, -1.0f, 0.0f});
}

constexpr float FRAME = 1.0f / 60.0f;

// A device that tracks at once and finds surfaces on the first frame of
// detection: for the geometry of planes, hits and poses.
ARSimulationSchedule Instant() {
    ARSimulationSchedule schedule;
    // With no delay, the first Update with detection on already finds the planes, which is what
    // lets Detect() get by with a single frame.
    schedule.PlaneDetectionSeconds = 0.0f;
    return schedule;
}

class SimulatedARFrameworkTest : public ::testing::Test {
protected:
    // Sets the state directly instead of waiting for the availability check and start-up. The
    // member is already constructed from Instant() when this body runs.
    SimulatedARFrameworkTest() { ar.SetState(ARSessionState::SessionTracking); }

    // Leaves detection switched on. A test that wants it off again afterwards has to say so
    // itself.
    void Detect() {
        ar.PlaneManager().SetEnabled(true);
        ar.Update(FRAME);
    }

    SimulatedARFramework ar{Instant()};
};

// Updates for `seconds` of game time, a frame at a time.
void RunFor(SimulatedARFramework& ar, float seconds) {
    // Runs whole frames until the summed time reaches `seconds`, so a part of a frame is rounded
    // up to a full one. The float sum can drift by a frame over long runs; callers that test a
    // moment in time therefore leave a margin of a frame or more.
    for (float elapsed = 0.0f; elapsed < seconds; elapsed += FRAME) {
        ar.Update(FRAME);
    }
}

// The plane is moved and turned by 90 degrees, so a raycast that tested the outline in world
// coordinates, or forgot the rotation, would fail here.
TEST_F(SimulatedARFrameworkTest, HitsOnlyInsideThePlaneOutline) {
    // An L: the square (1, 1)–(2, 2) is cut out of the 2 × 2 square.
    const Pose center{{5.0f, 0.0f, 5.0f}, glm::angleAxis(glm::radians(90.0f), VECTOR3_UP)};
    const ARPlaneId floor =
        ar.AddEnvironmentPlane(center, {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    Detect();
    // Takes a point in the plane's own coordinates and casts down through its world position, so
    // that the cases below can be read against the outline.
    auto castAtLocal = [&](float x, float z) {
        const Vector3 world = center.TransformPoint({x, 0.0f, z});
        return ar.Raycaster().Raycast(DownFrom(world.x, world.z));
    };
    // (0.5, 1.5) lies in the arm of the L with x below 1 and z between 1 and 2. Its mirror image
    // (1.5, 0.5) lies in the other arm, while (1.5, 1.5) is inside the bounding box but outside
    // the outline.
    const std::vector<ARRaycastHit> hits = castAtLocal(0.5f, 1.5f);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].PlaneId, floor);
    EXPECT_NEAR(hits[0].Distance, 3.0f, 1e-4f);
    ExpectNear(hits[0].HitPose.Position, center.TransformPoint({0.5f, 0.0f, 1.5f}));
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1; only
    // its size matters.
    EXPECT_NEAR(std::fabs(glm::dot(hits[0].HitPose.Rotation, center.Rotation)), 1.0f, 1e-5f);

    EXPECT_EQ(castAtLocal(1.5f, 0.5f).size(), 1u);
    EXPECT_TRUE(castAtLocal(1.5f, 1.5f).empty()); // in the cut-out corner
    EXPECT_TRUE(castAtLocal(-0.1f, 0.5f).empty());
    EXPECT_TRUE(castAtLocal(2.1f, 0.5f).empty());
    EXPECT_TRUE(ar.Raycaster().Raycast(Ray({5, 3, 5}, {0, 1, 0})).empty()); // looking up
}

TEST_F(SimulatedARFrameworkTest, HitsAreSortedNearestFirst) {
    // The planes are added farthest first, so hits returned in the order of adding would fail the
    // test.
    const ARPlaneId floor = ar.AddEnvironmentPlane(Level(0.0f), Square(3.0f));
    const ARPlaneId table = ar.AddEnvironmentPlane(Level(0.8f), Square(0.5f));
    const ARPlaneId shelf = ar.AddEnvironmentPlane(Level(1.5f), Square(0.2f));
    Detect();
    // (0.1, 0.1) lies inside even the smallest outline, the shelf's 0.2. The distances are 3 - 1.5
    // = 1.5, 3 - 0.8 = 2.2 and 3 - 0 = 3.
    const std::vector<ARRaycastHit> hits = ar.Raycaster().Raycast(DownFrom(0.1f, 0.1f));
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].PlaneId, shelf);
    EXPECT_EQ(hits[1].PlaneId, table);
    EXPECT_EQ(hits[2].PlaneId, floor);
    EXPECT_NEAR(hits[1].Distance, 2.2f, 1e-4f);

    // At x = 1 the ray passes the table's edge at 0.5 and meets only the floor, which reaches to
    // 3.
    const std::vector<ARRaycastHit> offTable = ar.Raycaster().Raycast(DownFrom(1.0f, 0.0f));
    ASSERT_EQ(offTable.size(), 1u);
    EXPECT_EQ(offTable[0].PlaneId, floor);
}

TEST_F(SimulatedARFrameworkTest, SwitchedOffDetectionFindsNothingNewButKeepsWhatItHas) {
    const ARPlaneId floor = ar.AddEnvironmentPlane(Level(0.0f), Square(2.0f));
    ar.Update(FRAME); // detection starts switched off
    EXPECT_FALSE(ar.PlaneManager().IsEnabled());
    EXPECT_TRUE(ar.PlaneManager().Planes().empty());
    EXPECT_TRUE(ar.Raycaster().Raycast(DownFrom(0, 0)).empty());

    Detect();
    ASSERT_EQ(ar.PlaneManager().Planes().size(), 1u);

    ar.PlaneManager().SetEnabled(false);
    // This surface lies under the same ray as the floor and nearer to its start, so it would show
    // up as a second hit if it were found with detection off.
    ar.AddEnvironmentPlane(Level(1.0f), Square(2.0f));
    ar.Update(FRAME);
    ASSERT_EQ(ar.PlaneManager().Planes().size(), 1u);
    const std::vector<ARRaycastHit> hits = ar.Raycaster().Raycast(DownFrom(0, 0));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].PlaneId, floor);

    Detect();
    EXPECT_EQ(ar.Raycaster().Raycast(DownFrom(0, 0)).size(), 2u);
    // Removal takes the plane out of the hits at once; no Update runs between this call and the
    // next raycast.
    EXPECT_TRUE(ar.RemoveEnvironmentPlane(floor));
    EXPECT_EQ(ar.Raycaster().Raycast(DownFrom(0, 0)).size(), 1u);
}

TEST_F(SimulatedARFrameworkTest, ScreenPointRaysStartAtTheTrackedCamera) {
    ar.AddEnvironmentPlane(Level(0.0f), Square(10.0f));
    Detect();
    const Vector3 eye{0.0f, 1.5f, -1.0f};
    const Vector3 aim{0.0f, 0.0f, 2.0f};
    // Left-handed look-at: the camera's forward axis is +z, turned to point from the eye to the
    // aim on the floor.
    const Pose looking{eye, glm::quatLookAtLH(glm::normalize(aim - eye), VECTOR3_UP)};
    // The lambda refers to the local pose, which has to live as long as the provider is in use.
    ar.SetPoseProvider([&] { return looking; });
    EXPECT_NEAR(ar.Camera().CameraPose().Position.y, 0.0f, 1e-6f); // read at the next Update
    ar.Update(FRAME);
    ExpectNear(ar.Camera().CameraPose().Position, eye);

    ar.DefaultCameraModel().ScreenWidth = 1080;
    ar.DefaultCameraModel().ScreenHeight = 2340;
    // (540, 1170) is the middle of the 1080 × 2340 screen, so the ray runs along the camera's
    // forward axis and must meet the floor exactly at the aim.
    const std::vector<ARRaycastHit> hits = ar.Raycaster().Raycast(Vector2{540.0f, 1170.0f});
    ASSERT_EQ(hits.size(), 1u);
    ExpectNear(hits[0].HitPose.Position, aim);

    // The given function takes the place of the camera model: it turns the pixel (3, 4) directly
    // into a ray straight down at x = 3, z = 4.
    ar.SetScreenPointToRay([](const Vector2& point) {
        return Ray({point.x, 5.0f, point.y}, {0.0f, -1.0f, 0.0f});
    });
    // at(0) throws when there is no hit, so an empty result fails the test instead of reading past
    // the end.
    ExpectNear(ar.Raycaster().Raycast(Vector2{3.0f, 4.0f}).at(0).HitPose.Position, {3, 0, 4});

    ar.SetCameraPose(Level(2.0f));
    ar.Update(FRAME); // the provider is gone
    ExpectNear(ar.Camera().CameraPose().Position, {0, 2, 0});
}

TEST(SimulatedARSessionTest, StartsByItselfAndTracksOnlyAfterAPhonesStartUp) {
    SimulatedARFramework ar;
    std::vector<ARSessionState> changes;
    // Subscribed before the first Update, so that the list below holds every change from the
    // start, in order and without repeats.
    ar.Session().StateChanged().Add([&](ARSessionState state) { changes.push_back(state); });
    ar.AddEnvironmentPlane(Level(0.0f), Square(5.0f));
    ar.PlaneManager().SetEnabled(true);
    const Pose device{{0.0f, 1.4f, 0.0f}, Quaternion{1, 0, 0, 0}};
    ar.SetPoseProvider([&] { return device; });

    ar.Update(FRAME);
    EXPECT_EQ(ar.Session().State(), ARSessionState::CheckingAvailability);
    const ARSimulationSchedule& schedule = ar.Schedule();
    // Stops just short of tracking. Two frames are taken off because one Update has already run
    // and because RunFor rounds up.
    RunFor(ar, schedule.AvailabilityCheckSeconds + schedule.TrackingStartSeconds - 2 * FRAME);
    EXPECT_NE(ar.Session().State(), ARSessionState::SessionTracking);
    EXPECT_TRUE(ar.Raycaster().Raycast(DownFrom(0, 0)).empty());
    EXPECT_NEAR(ar.Camera().CameraPose().Position.y, 0.0f, 1e-6f); // not followed yet

    // Four frames are enough to cross the moment of tracking from the two-frame margin above, yet
    // too few for the planes to be found.
    RunFor(ar, 4 * FRAME);
    EXPECT_EQ(ar.Session().State(), ARSessionState::SessionTracking);
    EXPECT_EQ(changes, (std::vector<ARSessionState>{
                           ARSessionState::CheckingAvailability, ARSessionState::Ready,
                           ARSessionState::SessionInitializing, ARSessionState::SessionTracking}));
    ExpectNear(ar.Camera().CameraPose().Position, device.Position);
    // Surfaces take a moment of tracking with detection on to be found.
    EXPECT_TRUE(ar.PlaneManager().Planes().empty());
    // Detection has been on since before the first frame, but its delay counts only the time spent
    // tracking, so the full delay has to pass from here.
    RunFor(ar, schedule.PlaneDetectionSeconds + FRAME);
    EXPECT_EQ(ar.PlaneManager().Planes().size(), 1u);
    EXPECT_EQ(ar.Raycaster().Raycast(DownFrom(0, 0)).size(), 1u);
}

TEST(SimulatedARSessionTest, AnUnsupportedDeviceNeverTracksNorFindsTheFloor) {
    ARSimulationSchedule unsupported;
    unsupported.AvailabilityResult = ARSessionState::Unsupported;
    SimulatedARFramework ar{unsupported};
    ar.AddEnvironmentPlane(Level(0.0f), Square(5.0f));
    ar.PlaneManager().SetEnabled(true);
    // Long enough for the check to end and for a supported device to have gone on to track and
    // find the floor.
    RunFor(ar, 5.0f);
    EXPECT_EQ(ar.Session().State(), ARSessionState::Unsupported);
    EXPECT_TRUE(ar.PlaneManager().Planes().empty());
    EXPECT_TRUE(ar.Raycaster().Raycast(DownFrom(0, 0)).empty());

    const auto check = ar.Session().CheckAvailability(); // asking again changes nothing
    EXPECT_FALSE(check->IsDone());
    RunFor(ar, unsupported.AvailabilityCheckSeconds + FRAME);
    EXPECT_TRUE(check->IsDone());
    EXPECT_EQ(check->Result(), ARSessionState::Unsupported);
}

TEST_F(SimulatedARFrameworkTest, LostTrackingFreezesTheCameraAndStopsHitsUntilItComesBack) {
    ar.AddEnvironmentPlane(Level(0.0f), Square(5.0f));
    Detect();
    // Captured by reference below, so assigning to it moves the simulated device at the next
    // Update.
    Vector3 device{0.0f, 1.4f, 0.0f};
    ar.SetPoseProvider([&] { return Pose{device, Quaternion{1, 0, 0, 0}}; });
    ar.Update(FRAME);

    // The state changes within the call itself, before any Update.
    ar.LoseTracking(1.0f);
    EXPECT_EQ(ar.Session().State(), ARSessionState::SessionInitializing);
    device = {2.0f, 1.4f, 0.0f};
    // Halfway through the loss the provider already reports x = 2, but the camera has to stay at x
    // = 0.
    RunFor(ar, 0.5f);
    ExpectNear(ar.Camera().CameraPose().Position, {0.0f, 1.4f, 0.0f});
    EXPECT_TRUE(ar.Raycaster().Raycast(DownFrom(0, 0)).empty());
    EXPECT_EQ(ar.PlaneManager().Planes().size(), 1u); // what was found stays

    // Completes the one second of loss, with two frames to spare for rounding.
    RunFor(ar, 0.5f + 2 * FRAME);
    EXPECT_EQ(ar.Session().State(), ARSessionState::SessionTracking);
    ExpectNear(ar.Camera().CameraPose().Position, device);
    EXPECT_EQ(ar.Raycaster().Raycast(DownFrom(0, 0)).size(), 1u);

    ar.LoseTracking(SimulatedARFramework::FOREVER);
    RunFor(ar, 60.0f);
    EXPECT_TRUE(ar.IsTrackingLost());
    // Ends even an endless loss; the session is tracking again after the following Update.
    ar.RegainTracking();
    ar.Update(FRAME);
    EXPECT_EQ(ar.Session().State(), ARSessionState::SessionTracking);

    ar.LoseTracking(std::numeric_limits<float>::quiet_NaN()); // counts as no loss
    ar.Update(FRAME);
    EXPECT_EQ(ar.Session().State(), ARSessionState::SessionTracking);
}

TEST(SimulatedARSessionTest, AChecksResultIsTheSessionsStateOnALaterFrame) {
    ARSimulationSchedule schedule;
    schedule.StartsWhenReady = false;
    SimulatedARFramework ar{schedule};
    // The check begins with this call, without an Update, and the session state shows it at once.
    const auto check = ar.Session().CheckAvailability();
    EXPECT_FALSE(check->IsDone());
    EXPECT_EQ(ar.Session().State(), ARSessionState::CheckingAvailability);
    ar.Update(FRAME);
    EXPECT_FALSE(check->IsDone()); // never within the first frame of a check that takes time
    RunFor(ar, schedule.AvailabilityCheckSeconds + FRAME);
    EXPECT_TRUE(check->IsDone());
    EXPECT_EQ(check->Result(), ARSessionState::Ready);
    RunFor(ar, 5.0f);
    EXPECT_EQ(ar.Session().State(), ARSessionState::Ready); // does not start by itself

    ar.SetState(ARSessionState::SessionTracking);
    // The result is the state the session has when the check ends. Here that is SessionTracking,
    // not the Ready of the first check, and asking does not disturb the tracking.
    const auto again = ar.Session().CheckAvailability(); // while tracking
    RunFor(ar, schedule.AvailabilityCheckSeconds + FRAME);
    EXPECT_TRUE(again->IsDone());
    EXPECT_EQ(again->Result(), ARSessionState::SessionTracking);
}

TEST(ARSessionStateTest, NamesAsTheEnumerationSpellsThem) {
    EXPECT_EQ(ToString(ARSessionState::None), "None");
    EXPECT_EQ(ToString(ARSessionState::CheckingAvailability), "CheckingAvailability");
    EXPECT_EQ(ToString(ARSessionState::NeedsInstall), "NeedsInstall");
    EXPECT_EQ(ToString(ARSessionState::SessionTracking), "SessionTracking");
    // A value outside the enumeration is written as its number.
    EXPECT_EQ(ToString(static_cast<ARSessionState>(42)), "42");
}

} // namespace
} // namespace Engine
