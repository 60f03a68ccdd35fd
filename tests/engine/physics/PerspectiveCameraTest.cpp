/*
 * Checks the camera's mapping between screen points and world rays without a scene: each test
 * fills in a plain camera value and compares results. Rays through the centre must follow the
 * forward axis, the origin must be the bottom-left corner, and projection must undo the ray.
 */
#include "engine/physics/PerspectiveCamera.h"

#include "testkit/ExpectNear.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace Engine {
namespace {

using Testkit::ExpectNear;

TEST(PerspectiveCameraTest, ScreenCentreLooksAlongForward) {
    const Quaternion rotations[] = {
        Quaternion{1, 0, 0, 0},
        glm::angleAxis(glm::radians(30.0f), VECTOR3_RIGHT), // pitched down
        glm::quatLookAtLH(glm::normalize(Vector3{1, -2, 3}), VECTOR3_UP),
        glm::angleAxis(glm::radians(170.0f), glm::normalize(Vector3{0.3f, 1, 0.2f})),
    };
    for (const Quaternion& rotation : rotations) {
        PerspectiveCamera camera;
        camera.Position = {1, 1.6f, -2};
        camera.Rotation = rotation;
        camera.ScreenWidth = 1080;
        camera.ScreenHeight = 2340;
        // Half of 1080 x 2340, the exact centre.
        const Ray ray = camera.ScreenPointToRay({540.0f, 1170.0f});
        ExpectNear(ray.Origin, camera.Position);
        ExpectNear(ray.Direction, camera.Forward());
    }
}

TEST(PerspectiveCameraTest, ScreenOriginIsBottomLeft) {
    PerspectiveCamera camera; // facing +z, 60° vertical field of view, 1920 x 1080
    const Ray top = camera.ScreenPointToRay({960.0f, 1080.0f});
    // The arc cosine of the dot product is the angle between the ray and the forward axis, here
    // half of the 60° field of view.
    EXPECT_NEAR(std::acos(glm::dot(top.Direction, VECTOR3_FORWARD)), glm::radians(30.0f), 1e-4f);
    EXPECT_GT(top.Direction.y, 0.0f); // the top edge of the screen looks up

    const Ray lowerLeft = camera.ScreenPointToRay({0.0f, 0.0f});
    EXPECT_LT(lowerLeft.Direction.x, 0.0f);
    EXPECT_LT(lowerLeft.Direction.y, 0.0f);
}

TEST(PerspectiveCameraTest, WorldToScreenPointUndoesScreenPointToRay) {
    PerspectiveCamera camera;
    camera.Position = {0, 1.5f, 0};
    camera.Rotation = glm::quatLookAtLH(glm::normalize(Vector3{0, -1, 1}), VECTOR3_UP);
    // The last point lies off both centre lines, at unequal distances from the edges, so a swapped
    // or mirrored axis would show.
    for (const Vector2 screen : {Vector2{960, 540}, Vector2{0, 0}, Vector2{1919, 17}}) {
        const Vector3 world = camera.ScreenPointToRay(screen).GetPoint(3.0f);
        const std::optional<Vector3> back = camera.WorldToScreenPoint(world);
        ASSERT_TRUE(back.has_value());
        EXPECT_NEAR(back->x, screen.x, 1e-2f);
        EXPECT_NEAR(back->y, screen.y, 1e-2f);
        EXPECT_GT(back->z, 0.0f);
    }
    // A point one unit behind the camera still gets a result, with depth -1, so callers must check
    // the sign of z. The result is empty only at the camera's position, tested below.
    const auto behind = camera.WorldToScreenPoint(camera.Position - camera.Forward());
    ASSERT_TRUE(behind.has_value());
    EXPECT_NEAR(behind->z, -1.0f, 1e-4f);
    EXPECT_FALSE(camera.WorldToScreenPoint(camera.Position).has_value());
}

} // namespace
} // namespace Engine
