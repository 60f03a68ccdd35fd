/*
 * Checks the pose sources behind the player interface: the editor player moved by input axes, the
 * AR player fed by the tracked pose, and the controller that picks one of them for the platform.
 * Movement is measured over one second of frames from a known start. The choice is tested by
 * building the rig under each platform and looking at the concrete types. Platform and pose input
 * are process-wide, so they are set before the rig is built and put back afterwards.
 */
#include "ArTestSupport.h"
#include "ar/ARPlayer.h"
#include "ar/ChallengeInitializer.h"
#include "ar/EditorPlayer.h"
#include "ar/MobileAreaRaycaster.h"
#include "ar/PlayerController.h"
#include "ar/WindowsAreaRaycaster.h"
#include "engine/ar/ARPoseInput.h"
#include "scenes/ArTemplates.h"

#include <glm/trigonometric.hpp>

#include <cmath>

namespace ArTests {
namespace {

TEST(EditorPlayerTest, MovesLevelFromTheAxesAtMostMoveSpeedOnTheGameClock) {
    const float cos30 = std::cos(glm::radians(30.0f));
    // The input (1, 1) has length √2 and is clamped to 1, so 2 m is shared as 2 / √2 ≈ 1.41 m on
    // each axis.
    const float diagonal = 2.0f / std::sqrt(2.0f);
    struct Case {
        const char* name;
        float horizontal;
        float vertical;
        float yawDegrees;
        float pitchDegrees; // positive looks down
        float timeScale;
        Vector3 expected; // after one second of real frames at moveSpeed 2
    };
    // The pair (0.6, 0.8) has length exactly 1 and passes unchanged: 2 × 0.6 = 1.2 and 2 × 0.8 =
    // 1.6. Looking 30° down, the level part of the forward is cos 30° ≈ 0.87 and is not stretched
    // back to 1, giving about 1.73 m.
    const Case cases[] = {
        {"forward", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, {0.0f, 0.0f, 2.0f}},
        {"both axes full: clamped to moveSpeed",
         1.0f,
         1.0f,
         0.0f,
         0.0f,
         1.0f,
         {diagonal, 0.0f, diagonal}},
        {"inside the unit circle: not scaled up", 0.6f, 0.8f, 0.0f, 0.0f, 1.0f, {1.2f, 0.0f, 1.6f}},
        {"backwards at half", 0.0f, -0.5f, 0.0f, 0.0f, 1.0f, {0.0f, 0.0f, -1.0f}},
        {"looking 30° down: level, cos 30° as fast",
         0.0f,
         1.0f,
         0.0f,
         30.0f,
         1.0f,
         {0.0f, 0.0f, 2.0f * cos30}},
        {"facing +x, right is -z", 1.0f, 0.0f, 90.0f, 0.0f, 1.0f, {0.0f, 0.0f, -2.0f}},
        {"half time scale: half the way", 0.0f, 1.0f, 0.0f, 0.0f, 0.5f, {0.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineTests::SceneFixture fixture(0.25);
        Engine::GameObject& object = fixture.scene->CreateGameObject("Editor Player");
        // The pitch is applied first and the yaw then turns the result about the world's up axis.
        // In the other order, a yawed player would be pitched about the wrong axis.
        object.transform().SetRotation(
            glm::angleAxis(glm::radians(c.yawDegrees), Engine::VECTOR3_UP) *
            glm::angleAxis(glm::radians(c.pitchDegrees), Engine::VECTOR3_RIGHT));
        object.transform().SetPosition({0.0f, 1.4f, 0.0f});
        auto& player = object.AddComponent<EditorPlayer>();
        player.moveSpeed = 2.0f;
        fixture.scene->clock().SetTimeScale(c.timeScale);
        fixture.scene->input().SetAxis("Horizontal", c.horizontal);
        fixture.scene->input().SetAxis("Vertical", c.vertical);
        // Four frames of 0.25 s are one real second; the time scale decides how much of it the
        // game clock counts.
        fixture.RunFrames(4);
        // The start height is added to the expected path, so any climb or drop fails, also when
        // the player looks down.
        ExpectNear(player.Position(), c.expected + Vector3{0.0f, 1.4f, 0.0f});
    }
}

TEST(PlayerControllerTest, PicksThePlatformsSourcesAtCreationAndRemovesTheOthers) {
    for (const ARPlatform::Kind kind : {ARPlatform::Kind::Mobile, ARPlatform::Kind::Desktop}) {
        const bool isDesktop = kind == ARPlatform::Kind::Desktop;
        SCOPED_TRACE(isDesktop ? "desktop" : "mobile");
        // Has to come before the rig is created, and stands above the fixture so that the scene is
        // gone before the phone platform returns.
        PlatformScope platform(kind);
        Engine::ARPoseInput::Clear();
        EngineTests::SceneFixture fixture;
        fixture.scene->FinishBuilding();
        Engine::GameObject& rig = fixture.scene->Instantiate(ArTemplates::BuildArRig);
        auto& controller = *rig.GetComponent<PlayerController>();
        auto& initializer = *rig.GetComponent<ChallengeInitializer>();

        // Chosen at creation, before the first frame.
        IPlayer* chosen = controller.Player().Get();
        ASSERT_NE(chosen, nullptr);
        // Both types are tested against the platform, so the wrong source fails even if it is a
        // valid player.
        EXPECT_EQ(dynamic_cast<EditorPlayer*>(chosen) != nullptr, isDesktop);
        EXPECT_EQ(dynamic_cast<ARPlayer*>(chosen) != nullptr, !isDesktop);
        IAreaRaycaster* raycaster = initializer.AreaRaycaster();
        EXPECT_EQ(dynamic_cast<WindowsAreaRaycaster*>(raycaster) != nullptr, isDesktop);
        EXPECT_EQ(dynamic_cast<MobileAreaRaycaster*>(raycaster) != nullptr, !isDesktop);

        // Whether the unused source's object is gone is checked after a frame has run, not
        // straight after creation.
        fixture.RunFrames(1);
        EXPECT_EQ(rig.FindChild("Editor Player") != nullptr, isDesktop);
        EXPECT_EQ(rig.FindChild("AR Camera") != nullptr, !isDesktop);
        // The removal must leave the chosen player alone: the reference still leads to the same
        // object.
        EXPECT_EQ(controller.Player().Get(), chosen);
        // Both start at a standing phone height.
        EXPECT_NEAR(controller.Player()->Position().y, ArTemplates::CAMERA_HEIGHT, 1e-4f);
    }
}

TEST(ARPlayerTest, ReadsTheTrackedPoseOfTheCurrentFrame) {
    Engine::ARPoseInput::Clear();
    EngineTests::SceneFixture fixture;
    fixture.scene->FinishBuilding();
    Engine::GameObject& rig = fixture.scene->Instantiate(ArTemplates::BuildArRig);
    IPlayer& player = *rig.GetComponent<PlayerController>()->Player().Get();
    fixture.RunFrames(1);

    // No frame runs after this, so the player must read the pose when asked and not keep the one
    // from the last frame.
    Engine::ARPoseInput::Set({1.0f, 1.5f, 2.0f}, {1.0f, 0.0f, 0.0f});
    ExpectNear(player.Position(), {1.0f, 1.5f, 2.0f});
    ExpectNear(player.Forward(), {1.0f, 0.0f, 0.0f});
    Engine::ARPoseInput::Clear();
}

} // namespace
} // namespace ArTests
