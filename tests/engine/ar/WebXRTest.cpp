/*
 * Checks how the poses, planes, projections and session states that a WebXR page reports become
 * the engine's own, first through the conversion functions alone and then through the whole
 * framework. In the framework tests a fake page records what it is asked to do, while the test
 * plays the browser and sends reports through the exported C functions. These land in a feed
 * shared by the whole process, and the framework's Update() turns them into session state, camera
 * pose, planes and hits. Tests therefore call Update() after a report before they look at its
 * effect, and reset the feed so that nothing carries over.
 */
#include "engine/Screen.h"
#include "engine/ar/WebXRARFramework.h"
#include "engine/ar/WebXRConversion.h"
#include "engine/ar/WebXRFeed.h"
#include "engine/web/PageBridge.h"
#include "testkit/ExpectNear.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace EngineTests {
namespace {

using Engine::ARSessionState;
using Engine::Pose;
using Engine::Quaternion;
using Engine::Vector2;
using Engine::Vector3;
using Engine::WebXRStatus;
using Engine::WebXR::PoseArray;
using Testkit::ExpectNear;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// WebXR looks along -z and the game along +z, so flipping z takes a point or direction from one
// space to the other. The flip is its own inverse and serves both ways.
Vector3 Mirror(Vector3 v) {
    return {v.x, v.y, -v.z};
}

// A WebXR rotation as the page sends it: (x, y, z, w).
PoseArray XRPose(Vector3 position, Quaternion rotation) {
    // Entries 0 to 2 are the position and 3 to 6 the rotation with w last. The Quaternion
    // constructor takes w first, so {1, 0, 0, 0} in these tests means no turn, while the same turn
    // in a PoseArray ends in 0, 0, 0, 1.
    return {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w};
}

// WebXR's turns: yaw about +y (positive turns a viewer looking along -z to
// its left, towards -x), then pitch about +x (positive looks up).
Quaternion XRTurn(float yawDegrees, float pitchDegrees) {
    // The right factor acts first: the view is pitched about x and the result is then turned about
    // y. Swapping the factors would tilt a turned view sideways.
    return glm::angleAxis(glm::radians(yawDegrees), Vector3{0, 1, 0}) *
           glm::angleAxis(glm::radians(pitchDegrees), Vector3{1, 0, 0});
}

TEST(WebXRConversionTest, AViewerPoseKeepsWhereItStandsAndWhereItLooks) {
    struct Case {
        Vector3 position;
        float yaw;
        float pitch;
        Vector3 gameForward; // where the game camera must look
    };
    // Directions worked out by hand, so that the test does not rest on Mirror() alone. For yaw 180
    // and pitch -45, the pitch takes (0, 0, -1) to (0, -0.7071, -0.7071), the yaw makes z +0.7071,
    // and the mirror brings it back to -0.7071.
    const Case cases[] = {
        {{0, 1.4f, 0}, 0, 0, {0, 0, 1}},       // WebXR's -z ahead is the game's +z
        {{1, 1.5f, -2}, 90, 0, {-1, 0, 0}},    // turned left, towards -x in both
        {{-0.5f, 1.2f, 3}, -90, 0, {1, 0, 0}}, // turned right
        {{0, 1.4f, 0}, 0, -90, {0, -1, 0}},    // straight down at the floor
        {{2, 1.3f, 1}, 180, -45, {0, -0.7071f, -0.7071f}},
        {{0.3f, 1.6f, -0.7f}, 30, 20, {0, 0, 0}}, // checked against the mirror only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("yaw " + std::to_string(c.yaw) + " pitch " + std::to_string(c.pitch));
        const Quaternion xr = XRTurn(c.yaw, c.pitch);
        const std::optional<Pose> game = Engine::WebXR::PoseFromWebXR(XRPose(c.position, xr));
        ASSERT_TRUE(game);
        ExpectNear(game->Position, Mirror(c.position));
        // All three axes are compared, because a forward direction alone would not show a wrong
        // roll.
        ExpectNear(game->Forward(), Mirror(xr * Vector3{0, 0, -1}));
        ExpectNear(game->Up(), Mirror(xr * Vector3{0, 1, 0}));
        ExpectNear(game->Right(), Mirror(xr * Vector3{1, 0, 0}));
        if (glm::length(c.gameForward) > 0.0f) {
            ExpectNear(game->Forward(), c.gameForward);
        }
        // Back again, as the same turn (q and -q are one rotation).
        const PoseArray back = Engine::WebXR::PoseToWebXR(*game);
        // This is the sign of the dot product of both quaternions, negative when they describe the
        // turn with opposite signs. It is applied to entries 3 to 6 only, as the position has no
        // such second form.
        const float sign =
            back[6] * xr.w + back[3] * xr.x + back[4] * xr.y + back[5] * xr.z < 0 ? -1 : 1;
        const PoseArray expected = XRPose(c.position, xr);
        for (std::size_t i = 0; i < 7; ++i) {
            EXPECT_NEAR(back[i] * (i >= 3 ? sign : 1.0f), expected[i], 1e-5f) << i;
        }
    }
}

TEST(WebXRConversionTest, APlaneOutlineLandsWhereWebXRPutsIt) {
    const Vector3 centre{1.0f, 0.02f, -2.0f};
    const Quaternion turn = XRTurn(35, 0);
    const std::optional<Pose> plane = Engine::WebXR::PoseFromWebXR(XRPose(centre, turn));
    // The outline is off centre on both axes, so a swapped or flipped axis moves its corners and
    // cannot pass unnoticed.
    const std::vector<Vector2> polygon{{-1, -0.5f}, {1.5f, -0.5f}, {1.5f, 2}, {-1, 2}};
    const auto outline = Engine::WebXR::OutlineFromWebXR(polygon);
    ASSERT_TRUE(plane && outline);
    ASSERT_EQ(outline->size(), polygon.size());
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        // Each corner takes two routes that must meet: placed in WebXR's world and then mirrored,
        // or converted first and then placed by the converted plane pose. Outline points are (x,
        // z) in the plane's own frame, with y = 0. Comparing by index also requires the corner
        // order to be kept.
        const Vector3 xrWorld = centre + turn * Vector3{polygon[i].x, 0, polygon[i].y};
        const Vector2 local = (*outline)[i];
        ExpectNear(plane->TransformPoint(Vector3{local.x, 0, local.y}), Mirror(xrWorld));
    }
}

TEST(WebXRConversionTest, PageValuesThatAreNotFiniteOrNoRotationAreRefused) {
    // The last entry would pass a check of each value by itself: 1e30 is a finite float, but its
    // square, 1e60, is far beyond the float limit of about 3.4e38.
    const std::vector<PoseArray> bad{
        {NaN, 1, 0, 0, 0, 0, 1},
        {0, std::numeric_limits<float>::infinity(), 0, 0, 0, 0, 1},
        {0, 1, 0, 0, NaN, 0, 1},
        {0, 1, 0, 0, 0, 0, 0},                 // no rotation at all
        {0, 1, 0, 1e30f, 1e30f, 1e30f, 1e30f}, // its length overflows
    };
    for (const PoseArray& pose : bad) {
        EXPECT_FALSE(Engine::WebXR::PoseFromWebXR(pose)) << pose[0] << " " << pose[3];
    }
    // A rotation that is not unit length is normalised.
    const std::optional<Pose> scaled = Engine::WebXR::PoseFromWebXR({0, 0, 0, 0, 0, 0, 2});
    ASSERT_TRUE(scaled);
    EXPECT_NEAR(glm::length(scaled->Rotation), 1.0f, 1e-6f);
    // One bad point refuses the whole outline; it is not just left out.
    EXPECT_FALSE(Engine::WebXR::OutlineFromWebXR({{0, 0}, {NaN, 1}, {1, 1}}));
}

TEST(WebXRConversionTest, TheFieldOfViewComesFromThePerspectiveProjection) {
    // The matrix is laid out column by column, as glm stores it. Entry 5 is 1 / tan(fov / 2),
    // which is 1 at 90 degrees, and entry 11 is -1 in a perspective projection but 0 in an
    // orthographic one.
    std::array<float, 16> projection{};
    for (const float degrees : {40.0f, 63.0f, 90.0f, 120.0f}) {
        const glm::mat4 matrix =
            glm::perspectiveRH_NO(glm::radians(degrees), 9.0f / 19.5f, 0.1f, 1000.0f);
        std::copy(glm::value_ptr(matrix), glm::value_ptr(matrix) + 16, projection.begin());
        const std::optional<float> fov = Engine::WebXR::VerticalFieldOfView(projection);
        ASSERT_TRUE(fov) << degrees;
        EXPECT_NEAR(*fov, glm::radians(degrees), 1e-4f);
    }
    const glm::mat4 ortho = glm::orthoRH_NO(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
    std::copy(glm::value_ptr(ortho), glm::value_ptr(ortho) + 16, projection.begin());
    EXPECT_FALSE(Engine::WebXR::VerticalFieldOfView(projection));
    projection = {};
    EXPECT_FALSE(Engine::WebXR::VerticalFieldOfView(projection));
    projection[5] = NaN;
    // With entry 11 set as in a perspective matrix, the projection is no longer refused for
    // lacking it, which leaves the NaN in entry 5 to be caught.
    projection[11] = -1;
    EXPECT_FALSE(Engine::WebXR::VerticalFieldOfView(projection));
}

TEST(WebXRStateTest, EveryPageStatusHasTheGameState) {
    struct Case {
        WebXRStatus status;
        bool isTracked;
        ARSessionState state;
    };
    // Tracking makes a difference only for a running session: Running gives SessionTracking or
    // SessionInitializing, while Ended gives Ready either way.
    const Case cases[] = {
        {WebXRStatus::Unknown, false, ARSessionState::None},
        {WebXRStatus::Checking, false, ARSessionState::CheckingAvailability},
        {WebXRStatus::NotSupported, false, ARSessionState::Unsupported},
        {WebXRStatus::Available, false, ARSessionState::Ready},
        {WebXRStatus::Starting, false, ARSessionState::SessionInitializing},
        {WebXRStatus::Running, true, ARSessionState::SessionTracking},
        {WebXRStatus::Running, false, ARSessionState::SessionInitializing}, // tracking lost
        {WebXRStatus::Ended, false, ARSessionState::Ready},                 // "Enter AR" again
        {WebXRStatus::Failed, false, ARSessionState::Ready},                // e.g. camera refused
        {WebXRStatus::Ended, true, ARSessionState::Ready}, // a stale pose counts for nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Engine::WebXRARFramework::StateFor(c.status, c.isTracked), c.state)
            << static_cast<int>(c.status) << " tracked " << c.isTracked;
    }
}

// The page's side, as library_norvane_webxr.js plays it: it answers through the
// same C entry points the browser build exports.
class FakePage final : public Engine::IWebXRPage {
public:
    // Keeps a reference to the caller's list. The framework owns the page, so a list held outside
    // is what lets a test read the calls after both are gone.
    explicit FakePage(std::vector<std::string>& calls)
        : calls(calls) {}
    void CheckSupport() override {
        calls.push_back("check");
        // Answers from inside the call, so the status changes while the framework is still asking.
        // The final answer is left to the test.
        norvane_on_webxr_status(static_cast<int>(WebXRStatus::Checking));
    }
    void OfferSession(bool isOffered) override { calls.push_back(isOffered ? "offer" : "hide"); }
    void EndSession() override { calls.push_back("end"); }

private:
    std::vector<std::string>& calls;
};

struct PlaneInput {
    unsigned id;
    bool isHorizontal;
    PoseArray pose;
    // A flat list of x, z pairs, two floats to a point.
    std::vector<float> outline;
};

// A frame as the page reports it: the viewer pose (none while lost), hits and planes.
void SendFrame(const PoseArray* viewer, const std::vector<PoseArray>& hits = {},
               const std::vector<PlaneInput>& planes = {}, bool isEmulated = false) {
    const glm::mat4 projection = glm::perspectiveRH_NO(glm::radians(60.0f), 0.5f, 0.1f, 100.0f);
    // Hits and planes count only between frame_begin and frame_end, so this order is fixed. A lost
    // viewer is sent as a zero flag together with a null pose. The projection's aspect of 0.5
    // matches the 540 by 1080 view.
    norvane_on_webxr_frame_begin(viewer != nullptr ? 1 : 0, isEmulated ? 1 : 0,
                                 viewer != nullptr ? viewer->data() : nullptr,
                                 glm::value_ptr(projection), 540, 1080);
    for (const PoseArray& hit : hits) {
        norvane_on_webxr_hit(hit.data());
    }
    for (const PlaneInput& plane : planes) {
        // The call wants the number of points, not floats: SQUARE holds 8 floats and is sent as 4
        // points.
        norvane_on_webxr_plane(plane.id, plane.isHorizontal ? 1 : 0, plane.pose.data(),
                               plane.outline.data(), static_cast<int>(plane.outline.size() / 2));
    }
    norvane_on_webxr_frame_end();
}

void SetStatus(WebXRStatus status) {
    norvane_on_webxr_status(static_cast<int>(status));
}

// A 4 m square around a plane's centre.
const std::vector<float> SQUARE{-2, -2, 2, -2, 2, 2, -2, 2};

class WebXRARFrameworkTest : public testing::Test {
protected:
    WebXRARFrameworkTest() {
        // The feed outlives each test, so it is emptied before the framework is built and could
        // pick up an earlier status or frame.
        Engine::WebXRFeed::Reset();
        Engine::Screen::SetSize(540, 1080);
        framework = std::make_unique<Engine::WebXRARFramework>(std::make_unique<FakePage>(calls));
        framework->Session().StateChanged().Add(
            [this](ARSessionState state) { states.push_back(state); });
    }
    ~WebXRARFrameworkTest() override { Engine::WebXRFeed::Reset(); }

    void Update() { framework->Update(1.0f / 60.0f); }
    ARSessionState State() { return framework->Session().State(); }
    std::vector<Engine::ARRaycastHit> CentreHits() {
        // Half of 540 by 1080. The centre is special: hits there come from the page's own hit
        // reports, while rays elsewhere are cast against the known planes.
        return framework->Raycaster().Raycast(Vector2{270.0f, 540.0f});
    }
    // Takes the session through the statuses a page goes through, with an Update() after each so
    // that the framework sees every step. The frame is sent after Running, because a new session
    // does not count a frame from before it. Afterwards the state is SessionTracking.
    void StartTracking(const PoseArray& viewer) {
        Update();
        SetStatus(WebXRStatus::Available);
        Update();
        SetStatus(WebXRStatus::Starting);
        Update();
        SetStatus(WebXRStatus::Running);
        SendFrame(&viewer);
        Update();
    }

    // Both lists must stay declared before the framework. Members are destroyed in reverse order,
    // and a framework destroyed during a session still calls EndSession(), which appends to this
    // list.
    std::vector<std::string> calls;
    std::vector<ARSessionState> states;
    std::unique_ptr<Engine::WebXRARFramework> framework;
    // 1.4 m above the floor at the origin, looking 45 degrees down along WebXR's -z.
    const PoseArray viewer = XRPose({0, 1.4f, 0}, XRTurn(0, -45));
};

TEST_F(WebXRARFrameworkTest, ASessionGoesFromTheOfferToTrackingAndBackWhenItEnds) {
    const std::shared_ptr<const Engine::ARAvailabilityCheck> check =
        framework->Session().CheckAvailability();
    Update();
    EXPECT_EQ(State(), ARSessionState::CheckingAvailability);
    EXPECT_FALSE(check->IsDone()); // the page has not answered
    SetStatus(WebXRStatus::Available);
    Update();
    EXPECT_EQ(State(), ARSessionState::Ready);
    ASSERT_TRUE(check->IsDone());
    EXPECT_EQ(check->Result(), ARSessionState::Ready);

    // The player presses "Enter AR": the offer goes while the session starts.
    SetStatus(WebXRStatus::Starting);
    Update();
    SetStatus(WebXRStatus::Running);
    Update(); // no frame yet
    EXPECT_EQ(State(), ARSessionState::SessionInitializing);
    SendFrame(&viewer);
    Update();
    EXPECT_EQ(State(), ARSessionState::SessionTracking);
    ExpectNear(framework->Camera().CameraPose().Position, {0, 1.4f, 0});
    ExpectNear(framework->Camera().CameraPose().Forward(), {0, -0.7071f, 0.7071f});
    ASSERT_TRUE(framework->Camera().VerticalFieldOfView());
    EXPECT_NEAR(*framework->Camera().VerticalFieldOfView(), glm::radians(60.0f), 1e-4f);

    // The player leaves the session (the phone's back button).
    SetStatus(WebXRStatus::Ended);
    Update();
    EXPECT_EQ(State(), ARSessionState::Ready);
    // A new session is not tracking on the old session's last frame.
    SetStatus(WebXRStatus::Running);
    Update();
    EXPECT_EQ(State(), ARSessionState::SessionInitializing);
    SendFrame(&viewer);
    Update();
    EXPECT_EQ(State(), ARSessionState::SessionTracking);

    // An entry is added only when the state changes. Starting and Running without a frame both
    // mean SessionInitializing, so the two updates leave a single entry.
    const std::vector<ARSessionState> expected{ARSessionState::CheckingAvailability,
                                               ARSessionState::Ready,
                                               ARSessionState::SessionInitializing,
                                               ARSessionState::SessionTracking,
                                               ARSessionState::Ready,
                                               ARSessionState::SessionInitializing,
                                               ARSessionState::SessionTracking};
    EXPECT_EQ(states, expected);
    // The offer follows the state: made on each arrival at Ready and withdrawn when a session
    // starts. Support is asked for once, even though Ready is reached twice.
    const std::vector<std::string> expectedCalls{"check", "offer", "hide", "offer", "hide"};
    EXPECT_EQ(calls, expectedCalls);

    framework.reset(); // a running session ends with the framework
    EXPECT_EQ(calls.back(), "end");
}

TEST_F(WebXRARFrameworkTest, ABrowserWithoutImmersiveARIsUnsupported) {
    const auto check = framework->Session().CheckAvailability();
    Update();
    SetStatus(WebXRStatus::NotSupported);
    Update();
    EXPECT_EQ(State(), ARSessionState::Unsupported);
    ASSERT_TRUE(check->IsDone());
    EXPECT_EQ(check->Result(), ARSessionState::Unsupported);
    EXPECT_EQ(calls, std::vector<std::string>{"check"}); // nothing offered
    EXPECT_TRUE(CentreHits().empty());
}

TEST_F(WebXRARFrameworkTest, LostTrackingFreezesTheCameraAndHitsNothing) {
    StartTracking(viewer);
    // The viewer stands 1.4 m up and looks 45 degrees down, so the line of sight meets the floor
    // 1.4 m ahead.
    const PoseArray floorHit = XRPose({0, 0, -1.4f}, Quaternion{1, 0, 0, 0});
    SendFrame(&viewer, {floorHit});
    Update();
    ASSERT_EQ(CentreHits().size(), 1u);

    // Three ways to lose tracking. Each round ends by tracking again, so every loss starts from a
    // working session.
    const struct {
        const char* what;
        bool hasPose;
        bool isEmulated;
        PoseArray pose;
    } losses[] = {
        {"no viewer pose", false, false, viewer},
        {"an estimated position", true, true, XRPose({3, 1, 3}, Quaternion{1, 0, 0, 0})},
        {"a pose that is not finite", true, false, {NaN, 1, 0, 0, 0, 0, 1}},
    };
    for (const auto& loss : losses) {
        SCOPED_TRACE(loss.what);
        // The floor hit is still sent, so an empty result below comes from the lost tracking and
        // not from a frame without hits.
        SendFrame(loss.hasPose ? &loss.pose : nullptr, {floorHit}, {}, loss.isEmulated);
        Update();
        EXPECT_EQ(State(), ARSessionState::SessionInitializing);
        // The camera keeps its last tracked place; the estimated position (3, 1, 3) must not reach
        // it.
        ExpectNear(framework->Camera().CameraPose().Position, {0, 1.4f, 0});
        EXPECT_TRUE(CentreHits().empty());
        SendFrame(&viewer, {floorHit});
        Update();
        EXPECT_EQ(State(), ARSessionState::SessionTracking);
    }
}

TEST_F(WebXRARFrameworkTest, TheCentreHitsTheFloorAndNotATableOnceLevelPlanesAreKnown) {
    framework->PlaneManager().SetEnabled(true);
    StartTracking(viewer);
    const Quaternion level{1, 0, 0, 0};
    // Both hits lie on the line of sight. The table's is 0.7 m down and 0.7 m ahead, at a distance
    // of sqrt(0.49 + 0.49) = 0.99 m, and the floor's is twice as far.
    const PoseArray tableHit = XRPose({0, 0.7f, -0.7f}, level);
    const PoseArray floorHit = XRPose({0, 0, -1.4f}, level);
    // Without planes every hit counts, nearest first whatever the page's order.
    SendFrame(&viewer, {floorHit, tableHit});
    Update();
    std::vector<Engine::ARRaycastHit> hits = CentreHits();
    ASSERT_EQ(hits.size(), 2u);
    ExpectNear(hits[0].HitPose.Position, {0, 0.7f, 0.7f});
    EXPECT_NEAR(hits[0].Distance, std::sqrt(0.98f), 1e-4f);

    // The floor as some runtimes report it: its +y into the floor.
    const std::vector<PlaneInput> planes{
        {7, true, XRPose({0, 0, -1}, XRTurn(0, 180)), SQUARE},
        {9,
         true,
         XRPose({0, 0.7f, -0.7f}, level),
         {-0.3f, -0.3f, 0.3f, -0.3f, 0.3f, 0.3f, -0.3f, 0.3f}},
    };
    SendFrame(&viewer, {tableHit, floorHit}, planes);
    Update();
    hits = CentreHits();
    ASSERT_EQ(hits.size(), 1u);
    ExpectNear(hits[0].HitPose.Position, {0, 0, 1.4f});
    // The hit carries the id under which the plane manager lists the floor, so a caller can look
    // the plane up.
    EXPECT_EQ(hits[0].PlaneId, framework->PlaneManager().Planes().front().Id);
    // Only the table under the aim: nothing to place the area on.
    SendFrame(&viewer, {tableHit}, planes);
    Update();
    EXPECT_TRUE(CentreHits().empty());
}

TEST_F(WebXRARFrameworkTest, PlanesAreFoundWhileDetectionIsOnAndLostWhenTheSessionDropsThem) {
    StartTracking(viewer);
    const Quaternion level{1, 0, 0, 0};
    const PlaneInput floor{7, true, XRPose({0, 0, -1}, level), SQUARE};
    const PlaneInput wall{8, false, XRPose({0, 1, -4}, XRTurn(0, 90)), SQUARE};
    SendFrame(&viewer, {}, {floor});
    Update();
    EXPECT_TRUE(framework->PlaneManager().Planes().empty()); // detection is off

    framework->PlaneManager().SetEnabled(true);
    SendFrame(&viewer, {}, {floor});
    Update();
    ASSERT_EQ(framework->PlaneManager().Planes().size(), 1u);
    const Engine::ARPlaneId floorId = framework->PlaneManager().Planes()[0].Id;
    ExpectNear(framework->PlaneManager().Planes()[0].CenterPose.Position, {0, 0, 1});

    framework->PlaneManager().SetEnabled(false);
    // With detection off, a plane already known is kept while the session reports it, but the new
    // wall is not added.
    SendFrame(&viewer, {}, {wall, floor});
    Update();
    ASSERT_EQ(framework->PlaneManager().Planes().size(), 1u); // the known floor stays
    EXPECT_EQ(framework->PlaneManager().Planes()[0].Id, floorId);

    // Rays off the centre go against the planes, inside their outlines.
    const Engine::Ray down{{1, 1, 2}, {0, -1, 0}};
    ASSERT_EQ(framework->Raycaster().Raycast(down).size(), 1u);
    EXPECT_TRUE(framework->Raycaster().Raycast(Engine::Ray{{5, 1, 2}, {0, -1, 0}}).empty());
    // Screen y grows upwards, so 300 is below the centre at 540. The ray is about 14.4 degrees
    // steeper than the view, 59.4 in all, and meets the floor at z = 1.4 / tan(59.4°), about 0.83.
    const std::vector<Engine::ARRaycastHit> belowCentre =
        framework->Raycaster().Raycast(Vector2{270.0f, 300.0f});
    ASSERT_EQ(belowCentre.size(), 1u);
    EXPECT_NEAR(belowCentre[0].HitPose.Position.y, 0.0f, 1e-4f);
    EXPECT_LT(belowCentre[0].HitPose.Position.z, 1.4f); // lower on screen, nearer

    // A frame that no longer lists a plane removes it, even while detection is off.
    SendFrame(&viewer, {}, {});
    Update();
    EXPECT_TRUE(framework->PlaneManager().Planes().empty());
}

TEST(WebXRFeedTest, HostileReportsFromThePageAreCutOrDropped) {
    Engine::WebXRFeed::Reset();
    // Numbers outside the known statuses are ignored, so the status stays as Reset() left it.
    norvane_on_webxr_status(99);
    norvane_on_webxr_status(-1);
    EXPECT_EQ(Engine::WebXRFeed::Status(), WebXRStatus::Unknown);

    // Hits and planes outside a frame are dropped.
    const PoseArray pose{0, 0, 0, 0, 0, 0, 1};
    norvane_on_webxr_hit(pose.data());
    norvane_on_webxr_frame_end();
    // A frame end without a begin publishes nothing, so the number stays 0.
    EXPECT_EQ(Engine::WebXRFeed::LatestFrame().Number, 0u);

    // Claims a viewer pose but passes none, leaves out the projection and gives a negative width.
    // The frame is still accepted, without a pose and with width 0.
    norvane_on_webxr_frame_begin(1, 0, nullptr, nullptr, -5, 10);
    for (int i = 0; i < 100; ++i) {
        norvane_on_webxr_hit(pose.data());
    }
    norvane_on_webxr_hit(nullptr);
    // 600 points with two floats each, so the length is true to the count and only the number of
    // points is at fault.
    const std::vector<float> outline(2 * 600, 0.0f);
    // Each of the first five planes has one thing wrong, so each refusal has a single cause. Plane
    // 7 is in order and must be the only one left.
    norvane_on_webxr_plane(0, 1, pose.data(), SQUARE.data(), 4);    // id 0
    norvane_on_webxr_plane(3, 1, pose.data(), SQUARE.data(), -4);   // negative count
    norvane_on_webxr_plane(4, 1, pose.data(), nullptr, 4);          // no outline
    norvane_on_webxr_plane(5, 1, pose.data(), outline.data(), 600); // too many points
    norvane_on_webxr_plane(6, 1, nullptr, SQUARE.data(), 4);        // no pose
    norvane_on_webxr_plane(7, 1, pose.data(), SQUARE.data(), 4);
    norvane_on_webxr_frame_end();
    const Engine::WebXRFrameReport& frame = Engine::WebXRFeed::LatestFrame();
    EXPECT_EQ(frame.Number, 1u);
    EXPECT_FALSE(frame.HasViewerPose); // said so, but sent none
    EXPECT_EQ(frame.ViewWidth, 0);
    EXPECT_EQ(frame.Hits.size(), Engine::WebXRFeed::MAX_HITS);
    ASSERT_EQ(frame.Planes.size(), 1u);
    EXPECT_EQ(frame.Planes[0].Id, 7u);
    // This test has no fixture to reset the feed for it, so it clears its own frame before the
    // next test runs.
    Engine::WebXRFeed::Reset();
}

} // namespace
} // namespace EngineTests
