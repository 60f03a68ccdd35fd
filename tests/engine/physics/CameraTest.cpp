/*
 * Checks the rays and projections of a camera component on a portrait screen, and which camera
 * counts as the main one. The fixture sets the global screen size before each test, and the camera
 * takes its pose from its object's transform, so the tests move or turn the object and then ask
 * for a ray. Screen points count from the bottom-left corner, and projecting a point of a ray has
 * to lead back to the pixel it was cast from.
 */
#include "engine/physics/Camera.h"

#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PlaneCollider.h"
#include "testkit/EngineTestSupport.h"
#include "testkit/ExpectNear.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace EngineTests {
namespace {

using Engine::Camera;
using Engine::Quaternion;
using Engine::Screen;
using Engine::Vector2;
using Engine::Vector3;

using Testkit::ExpectNear;

class CameraTest : public testing::Test {
protected:
    CameraTest() { Screen::SetSize(1080, 1920); } // a portrait phone
    // The screen size is global and outlives the test, so the default is put back for the tests
    // that follow.
    ~CameraTest() override { Screen::SetSize(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT); }

    SceneFixture fixture;
    Engine::GameObject& cameraObject{fixture.scene->CreateGameObject("Camera")};
    Camera& camera{cameraObject.AddComponent<Camera>()};
};

TEST_F(CameraTest, ScreenCentreLooksAlongTheTransformsForward) {
    const Quaternion poses[] = {
        Quaternion{1, 0, 0, 0},
        glm::angleAxis(glm::radians(90.0f), Engine::VECTOR3_UP),
        Engine::Transform::LookRotation({1.0f, -2.0f, 3.0f}),
    };
    const Vector2 centre{540.0f, 960.0f};
    for (const Quaternion& rotation : poses) {
        cameraObject.transform().SetPositionAndRotation({1.0f, 1.5f, -2.0f}, rotation);
        const Engine::Ray ray = camera.ScreenPointToRay(centre);
        ExpectNear(ray.Origin, {1.0f, 1.5f, -2.0f});
        ExpectNear(ray.Direction, cameraObject.transform().Forward());
    }
}

TEST_F(CameraTest, CornersOfAPortraitScreenSpanTheVerticalFieldOfView) {
    camera.verticalFieldOfView = glm::radians(60.0f);
    // The half height at depth 1 is tan 30° = 0.577, and the half width is 0.577 * 1080 / 1920 =
    // 0.325.
    const float up = std::tan(glm::radians(30.0f)); // at depth 1
    const float side = up * 1080.0f / 1920.0f;      // narrower than tall
    struct Case {
        Vector2 screenPoint;
        Vector3 local; // direction in the camera's frame, before normalising
    };
    const Case cases[] = {
        {{0.0f, 0.0f}, {-side, -up, 1.0f}}, // bottom-left
        {{1080.0f, 1920.0f}, {side, up, 1.0f}},
        {{1080.0f, 960.0f}, {side, 0.0f, 1.0f}},
        {{540.0f, 0.0f}, {0.0f, -up, 1.0f}},
    };
    const Quaternion yaw = glm::angleAxis(glm::radians(90.0f), Engine::VECTOR3_UP);
    cameraObject.transform().SetRotation(yaw); // facing +x, so its right is -z
    for (const Case& c : cases) {
        const Engine::Ray ray = camera.ScreenPointToRay(c.screenPoint);
        ExpectNear(ray.Direction, yaw * glm::normalize(c.local));
        // Any point along the ray has to project to the same pixel; 3 units out is just one
        // choice.
        const auto back = camera.WorldToScreenPoint(ray.GetPoint(3.0f));
        ASSERT_TRUE(back);
        EXPECT_NEAR(back->x, c.screenPoint.x, 1e-2f);
        EXPECT_NEAR(back->y, c.screenPoint.y, 1e-2f);
    }
    // The camera's own position has no depth, so there is no pixel to return.
    EXPECT_FALSE(camera.WorldToScreenPoint(cameraObject.transform().position()));
}

TEST_F(CameraTest, ScreenCentreRayFindsTheFloorCollider) {
    fixture.scene->CreateGameObject("Floor").AddComponent<Engine::PlaneCollider>();
    fixture.RunFrames(1);
    cameraObject.transform().SetPosition({0.0f, 1.5f, 0.0f});
    cameraObject.transform().LookAt({0.0f, 0.0f, 2.0f});
    // The floor point is 1.5 down and 2 ahead, which is 2.5 along the ray and well within the
    // limit of 100.
    const auto hit = Engine::Physics::Raycast(camera.ScreenPointToRay({540.0f, 960.0f}), 100.0f);
    ASSERT_TRUE(hit);
    ExpectNear(hit->Point, {0.0f, 0.0f, 2.0f});
}

TEST_F(CameraTest, MainIsTheFirstEnabledTaggedCameraElseTheFirstEnabled) {
    Camera& second = fixture.scene->CreateGameObject("Second").AddComponent<Camera>();
    Camera& tagged = fixture.scene->CreateGameObject("Tagged").AddComponent<Camera>();
    fixture.RunFrames(1);
    // No camera is tagged yet, so the one created first is chosen.
    EXPECT_EQ(Camera::main(), &camera);
    tagged.isMain = true;
    EXPECT_EQ(Camera::main(), &tagged);
    tagged.SetEnabled(false);
    EXPECT_EQ(Camera::main(), &camera);
    // An inactive object takes its camera out of the choice just as disabling the component does.
    cameraObject.SetActive(false);
    EXPECT_EQ(Camera::main(), &second);
    second.SetEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

} // namespace
} // namespace EngineTests
