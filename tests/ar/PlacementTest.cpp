/*
 * Drives area placement from an aimed ray: a pose or the editor player supplies the aim, a frame
 * casts the ray, and the initializer lays out, moves or keeps the area. The state goes from
 * PlaceArea to ConfirmArea on the first hit, and the callback hands over the area once per
 * placement. Until DisableMovement, later hits go on moving it. Frames last 0.1 s, so frame counts
 * translate directly into the time before the surface hint. The desktop fixture repeats the setup
 * on the other platform, where the floor collider is the ground.
 */
#include "ArTestSupport.h"
#include "ar/AreaCorner.h"
#include "ar/ChallengeInitializer.h"
#include "ar/ChallengeMonitor.h"
#include "ar/HitCornerAssignment.h"
#include "ar/PlayerController.h"
#include "engine/Screen.h"
#include "engine/ar/ARPoseInput.h"
#include "engine/ar/ARSession.h"
#include "engine/physics/Camera.h"
#include "scenes/ArTemplates.h"

#include <algorithm>

namespace ArTests {
namespace {

using Calls = std::vector<std::string>;
using State = ChallengeInitializer::ScanningState;

// The game's AR rig on the platform given, in a scene with 0.1 s frames and
// a portrait phone screen, placing a 4 m × 6 m area.
class PlacementTest : public testing::Test {
protected:
    // The platform has to reach this constructor, because the rig built in its body picks its
    // sources at creation. Tests on the fixture itself get the phone through the default.
    explicit PlacementTest(ARPlatform::Kind kind = ARPlatform::Kind::Mobile)
        : platform(kind) {
        // The pose input is shared by the whole process, so it is cleared before and after the
        // test to keep one aim from leaking into the next.
        Engine::ARPoseInput::Clear();
        Engine::Screen::SetSize(1080, 1920);
        fixture.scene->FinishBuilding();
        rig = &fixture.scene->Instantiate(ArTemplates::BuildArRig);
        // The tests expect a hit after a single frame, so there is no time for a gradual session
        // start.
        EngineTests::TrackAtOnce(*rig->GetComponent<Engine::ARSession>()->simulated());
        initializer = rig->GetComponent<ChallengeInitializer>();
        player = rig->GetComponent<PlayerController>()->Player();
    }
    ~PlacementTest() override { Engine::ARPoseInput::Clear(); }

    // May be called again within a test; it then begins a new placement, and a further hit adds
    // another entry to placed.
    void StartPlacing() {
        initializer->Initialize({4.0f, 6.0f}, player);
        initializer->PlaceArea([this](HitCornerAssignment& area) { placed.push_back(&area); });
    }
    // The AR camera at `position` looking at `point`, for one frame.
    void AimFrom(Vector3 position, Vector3 point) {
        // The input takes a direction, not a target, hence the difference. It is not normalised
        // here.
        Engine::ARPoseInput::Set(position, point - position);
        fixture.RunFrames(1);
    }
    HitCornerAssignment* Area() const { return initializer->ScanAreaAssignment(); }
    int Count(const std::vector<std::string>& lines, const std::string& text) const {
        return static_cast<int>(std::count(lines.begin(), lines.end(), text));
    }

    // Declaration order matters: the platform is set and the links are in place before the fixture
    // exists, and both are undone after the scene is destroyed.
    PlatformScope platform;
    ScreenRecorder screens;
    EngineTests::SceneFixture fixture{0.1};
    Engine::GameObject* rig{nullptr};
    ChallengeInitializer* initializer{nullptr};
    PlayerRef player;
    std::vector<HitCornerAssignment*> placed;
};

TEST_F(PlacementTest, WithoutGroundTheHintComesAfterMinGroundDetectionTimeEveryFrame) {
    // The direction rises at 45°, so the ray can never meet the floor.
    Engine::ARPoseInput::Set({0.0f, 1.4f, 0.0f}, {0.0f, 1.0f, 1.0f}); // at the ceiling
    StartPlacing();
    fixture.capture->Clear();
    // One frame short of the 3 s limit: the miss is logged on each of the 29 frames, but no hint
    // has been shown yet.
    fixture.RunFrames(29); // to 2.9 s
    EXPECT_TRUE(screens.Take().empty());
    EXPECT_EQ(Count(TakeLogTexts(*fixture.capture), "Raycast does not hit ground"), 29);
    fixture.RunFrames(1); // 3.0 s
    EXPECT_EQ(screens.Take(), Calls{"ShowSurfaceHint"});
    // The hint is not a one-time event: two more frames without ground give two more calls.
    fixture.RunFrames(2);
    EXPECT_EQ(screens.Take(), (Calls{"ShowSurfaceHint", "ShowSurfaceHint"}));
    EXPECT_EQ(Area(), nullptr);
    EXPECT_EQ(initializer->state(), State::PlaceArea);
    EXPECT_TRUE(placed.empty());
}

TEST_F(PlacementTest, TheFirstHitLaysTheAreaOutLaterHitsOnlyMoveAndTurnIt) {
    fixture.capture->Clear();
    StartPlacing();
    EXPECT_TRUE(fixture.capture->Contains(Engine::LogLevel::Info, "Scan area: (4.0, 6.0)"));
    fixture.RunFrames(1); // the rig's start pose looks at the floor 2 m ahead
    ASSERT_EQ(placed.size(), 1U);
    HitCornerAssignment& area = *placed.front();
    EXPECT_EQ(Area(), &area);
    EXPECT_EQ(initializer->state(), State::ConfirmArea);
    EXPECT_TRUE(fixture.capture->Contains(Engine::LogLevel::Info, "Raycast hit ground"));
    ExpectNear(area.transform().position(), {0.0f, 0.0f, 2.0f});
    ExpectNear(area.transform().Forward(), {0.0f, 0.0f, 1.0f});
    // Corner 0 lies at (−2, 0, −3) in the area, half the 4 m by 6 m size. With the area at z = 2
    // that gives z = 2 − 3 = −1.
    ExpectNear(area.corners[0]->transform().position(), {-2.0f, 0.0f, -1.0f});
    // The offset is the same half size, negated, and does not include the area's own position.
    ExpectNear(area.GetComponent<ChallengeMonitor>()->StandardTargetOffset(), {-2.0f, 0.0f, -3.0f});

    // Serves as a marker: laying the area out would show this corner unreached again, so it
    // reveals a repeated layout.
    area.corners[0]->Show(true);
    AimFrom({3.0f, 1.4f, 2.0f}, {5.0f, 0.0f, 2.0f});
    EXPECT_EQ(placed.size(), 1U);
    ExpectNear(area.transform().position(), {5.0f, 0.0f, 2.0f});
    ExpectNear(area.transform().Forward(), {1.0f, 0.0f, 0.0f});
    EXPECT_TRUE(area.corners[0]->reachedVisuals->activeSelf()); // not laid out again

    // The ray runs level at 1.4 m and never comes down to the floor.
    AimFrom({3.0f, 1.4f, 2.0f}, {3.0f, 1.4f, 10.0f}); // a miss keeps the area, and no hint
    ExpectNear(area.transform().position(), {5.0f, 0.0f, 2.0f});
    // 4 s without ground, longer than the 3 s after which the hint would come if no area had been
    // placed.
    fixture.RunFrames(40);
    EXPECT_TRUE(screens.Take().empty());
}

TEST_F(PlacementTest, AfterDisableMovementNoRaysAreCastAndTheAreaKeepsItsPose) {
    StartPlacing();
    fixture.RunFrames(1);
    Engine::ARSession& session = *rig->GetComponent<Engine::ARSession>();
    EXPECT_TRUE(session.framework().PlaneManager().IsEnabled());
    initializer->DisableMovement();
    EXPECT_EQ(initializer->state(), State::None);
    EXPECT_FALSE(session.framework().PlaneManager().IsEnabled());

    fixture.capture->Clear();
    // The same aim moves the area in the test above, so the unchanged position shows that movement
    // is off.
    AimFrom({3.0f, 1.4f, 2.0f}, {5.0f, 0.0f, 2.0f});
    // Again 4 s, so that a hint timer still running would have time to show itself.
    fixture.RunFrames(40);
    ExpectNear(Area()->transform().position(), {0.0f, 0.0f, 2.0f});
    EXPECT_TRUE(TakeLogTexts(*fixture.capture).empty());
    EXPECT_TRUE(screens.Take().empty());
}

TEST_F(PlacementTest, TheAreaFacesHorizontallyAwayFromTheCameraWhateverItsPitch) {
    StartPlacing();
    struct Case {
        const char* name;
        Vector3 camera;
        Vector3 hit;
        Vector3 forward;
    };
    // The forward is hit minus camera without its height, normalised. From the east, (1 − 4, 0, 1
    // − 1) gives (−1, 0, 0); from the north-west, (1, 0, −1) gives (0.707, 0, −0.707). Directly
    // above, nothing horizontal is left, so the last row expects the turn of the row before it and
    // must stay behind it.
    const Case cases[] = {
        {"from the south, gently pitched",
         {0.0f, 1.4f, -3.0f},
         {0.0f, 0.0f, 0.0f},
         {0.0f, 0.0f, 1.0f}},
        {"from the south, steeply pitched",
         {0.0f, 3.0f, -0.5f},
         {0.0f, 0.0f, 0.0f},
         {0.0f, 0.0f, 1.0f}},
        {"from the east", {4.0f, 1.4f, 1.0f}, {1.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f}},
        {"from the north-west",
         {-1.0f, 1.4f, 1.0f},
         {0.0f, 0.0f, 0.0f},
         {0.70710678f, 0.0f, -0.70710678f}},
        {"straight above the hit: keeps the last turn",
         {2.0f, 1.4f, 2.0f},
         {2.0f, 0.0f, 2.0f},
         {0.70710678f, 0.0f, -0.70710678f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AimFrom(c.camera, c.hit);
        ASSERT_NE(Area(), nullptr);
        ExpectNear(Area()->transform().position(), c.hit, 1e-3f);
        ExpectNear(Area()->transform().Forward(), c.forward, 1e-3f);
        // However steep the camera looks, the area must stay upright.
        ExpectNear(Area()->transform().Up(), Engine::VECTOR3_UP, 1e-3f);
    }
}

TEST_F(PlacementTest, ASecondPlacementReusesTheAreaAndLaysItOutAgain) {
    StartPlacing();
    fixture.RunFrames(1);
    HitCornerAssignment* first = Area();
    // Marks the corner so that the second layout, which shows it unreached, can be told from a
    // mere move.
    first->corners[2]->Show(true);
    StartPlacing(); // after a cancel
    EXPECT_EQ(initializer->state(), State::PlaceArea);
    fixture.RunFrames(1);
    ASSERT_EQ(placed.size(), 2U);
    // The callback gets the same object again, and the scene still holds a single area.
    EXPECT_EQ(placed[1], first);
    EXPECT_FALSE(first->corners[2]->reachedVisuals->activeSelf());
    EXPECT_EQ(fixture.scene->FindObjectsOfType<HitCornerAssignment>(true).size(), 1U);
}

class DesktopPlacementTest : public PlacementTest {
protected:
    DesktopPlacementTest()
        : PlacementTest(ARPlatform::Kind::Desktop) {}
    Engine::Transform& Editor() const { return rig->FindChild("Editor Player")->transform(); }
};

TEST_F(DesktopPlacementTest, TheFloorColliderWithinOneHundredMetresIsTheGround) {
    fixture.capture->Clear();
    StartPlacing();
    fixture.RunFrames(1);
    ASSERT_EQ(placed.size(), 1U);
    // Straight ahead, at or past where the aim meets the floor.
    const Vector3 first = Area()->transform().position();
    // Zeroes z before comparing, so x and y are checked here and the distance ahead is left to the
    // next line.
    ExpectNear({first.x, first.y, 0.0f}, {0.0f, 0.0f, 0.0f}, 1e-3f);
    EXPECT_GE(first.z, ArTemplates::EDITOR_AIM_DISTANCE - 1e-3f);
    EXPECT_FALSE(fixture.capture->Contains(Engine::LogLevel::Info, "Raycast"));

    // Walking forwards carries the aim along the floor.
    fixture.scene->input().SetAxis("Vertical", 1.0f);
    // Ten frames make 1 s of walking, which must carry the area more than half a metre forward.
    fixture.RunFrames(10);
    // Released so that the editor player does not walk on during the cases below.
    fixture.scene->input().SetAxis("Vertical", 0.0f);
    EXPECT_GT(Area()->transform().position().z, first.z + 0.5f);

    StartPlacing();
    struct Case {
        const char* name;
        Vector3 aim; // where the ray meets the floor
        bool isHit;
    };
    // The limit applies along the ray. From 1.4 m up, 99 m along the floor is √(99² + 1.4²) ≈
    // 99.01 m, and 101 m is about 101.01 m.
    const Case cases[] = {
        {"99 m away", {0.0f, 0.0f, 99.0f}, true},
        {"over 100 m away", {0.0f, 0.0f, 101.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Returns the state to PlaceArea first. Otherwise ConfirmArea left by the hit before would
        // hide the miss.
        StartPlacing();
        const Vector3 eye{0.0f, 1.4f, 0.0f};
        Editor().SetPosition(eye);
        Editor().LookAt(c.aim);
        fixture.RunFrames(1);
        EXPECT_EQ(initializer->state(), c.isHit ? State::ConfirmArea : State::PlaceArea);
    }
}

TEST_F(DesktopPlacementTest, TheWholeAreaIsInTheDefaultViewWhileChoosingAndConfirming) {
    const Engine::Camera& camera = *rig->FindChild("Editor Player")->GetComponent<Engine::Camera>();
    // The sizes run from small to a 30 m wide strip, which is hardest to fit across the portrait
    // screen of 1080 by 1920.
    const Vector2 sizes[] = {
        {1.0f, 1.0f}, {3.0f, 3.0f}, {4.0f, 6.0f}, {10.0f, 10.0f}, {30.0f, 2.0f}};
    for (const Vector2 size : sizes) {
        SCOPED_TRACE(std::to_string(size.x) + " x " + std::to_string(size.y));
        initializer->Initialize(size, player);
        initializer->PlaceArea([](HitCornerAssignment&) {});
        // The first frame places the area and the second runs while it awaits confirmation, so the
        // view is checked after both.
        fixture.RunFrames(2);
        ASSERT_EQ(initializer->state(), State::ConfirmArea);
        for (const auto& corner : Area()->corners) {
            const auto seen = camera.WorldToScreenPoint(corner->transform().position());
            ASSERT_TRUE(seen.has_value());
            // A point behind the camera could still have x and y within the screen, so the depth
            // is checked as well.
            EXPECT_GT(seen->z, 0.0f);
            EXPECT_GE(seen->x, 0.0f);
            EXPECT_LE(seen->x, static_cast<float>(Engine::Screen::width()));
            EXPECT_GE(seen->y, 0.0f);
            EXPECT_LE(seen->y, static_cast<float>(Engine::Screen::height()));
        }
    }
}

} // namespace
} // namespace ArTests
