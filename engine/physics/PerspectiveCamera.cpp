/*
 * Maps screen pixels to world rays and world points back to pixels. Both directions use the view's
 * half width and half height at depth 1, so they must change together to remain inverses.
 */
#include "engine/physics/PerspectiveCamera.h"

#include <cmath>

namespace Engine {

namespace {

constexpr float DEPTH_EPSILON = 1.0e-6f; // metres

} // namespace

Ray PerspectiveCamera::ScreenPointToRay(const Vector2& screenPoint) const {
    // The negated test also catches a NaN size.
    if (!(ScreenWidth > 0.0f && ScreenHeight > 0.0f)) {
        return Ray(Position, Forward());
    }
    const float halfHeight = std::tan(VerticalFieldOfView * 0.5f); // at depth 1
    const float halfWidth = halfHeight * ScreenWidth / ScreenHeight;
    // Pixels become -1 to 1 across the screen: 480 of 1920 gives 0.25 * 2 - 1 = -0.5.
    const float x = screenPoint.x / ScreenWidth * 2.0f - 1.0f;
    const float y = screenPoint.y / ScreenHeight * 2.0f - 1.0f;
    return Ray(Position, Rotation * Vector3{x * halfWidth, y * halfHeight, 1.0f});
}

std::optional<Vector3> PerspectiveCamera::WorldToScreenPoint(const Vector3& worldPoint) const {
    const Vector3 local = glm::inverse(Rotation) * (worldPoint - Position);
    if (std::fabs(local.z) < DEPTH_EPSILON || !(ScreenWidth > 0.0f && ScreenHeight > 0.0f)) {
        return std::nullopt;
    }
    const float halfHeight = std::tan(VerticalFieldOfView * 0.5f);
    const float halfWidth = halfHeight * ScreenWidth / ScreenHeight;
    // Dividing by the signed depth is what mirrors points behind the camera.
    const float x = local.x / (local.z * halfWidth);
    const float y = local.y / (local.z * halfHeight);
    return Vector3{(x + 1.0f) * 0.5f * ScreenWidth, (y + 1.0f) * 0.5f * ScreenHeight, local.z};
}

} // namespace Engine
