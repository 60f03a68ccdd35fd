#pragma once

#include "engine/Math.h"
#include "engine/physics/Ray.h"

#include <glm/gtc/constants.hpp>

#include <optional>

namespace Engine {

// A pinhole camera looking along its own +z, with its own +y up on screen.
// Screen points are pixels with the origin at the bottom-left corner of the
// screen and y growing upwards; (ScreenWidth / 2, ScreenHeight / 2) is the
// centre, through which the camera's forward direction passes.
struct PerspectiveCamera {
    Vector3 Position{0.0f, 0.0f, 0.0f};
    Quaternion Rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float VerticalFieldOfView{glm::pi<float>() / 3.0f}; // radians, 0 … π (exclusive)
    float ScreenWidth{1920.0f};                         // pixels, > 0
    float ScreenHeight{1080.0f};                        // pixels, > 0

    Vector3 Forward() const { return Rotation * VECTOR3_FORWARD; }

    // The ray from the camera's position through the screen point. A screen
    // without area gives the forward ray.
    Ray ScreenPointToRay(const Vector2& screenPoint) const;

    // x and y: the screen point in pixels; z: the point's depth along the
    // forward direction in metres (negative behind the camera, where x and y
    // are mirrored). None for a point at depth 0 (or a screen without area).
    std::optional<Vector3> WorldToScreenPoint(const Vector3& worldPoint) const;
};

} // namespace Engine
