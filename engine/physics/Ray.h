#pragma once

#include "engine/Math.h"

namespace Engine {

// A half-line from Origin along Direction, in world space (metres).
struct Ray {
    Vector3 Origin{0.0f, 0.0f, 0.0f};
    Vector3 Direction{0.0f, 0.0f, 1.0f}; // unit length, or zero for a ray that hits nothing

    Ray() = default;
    // The direction is normalised; a zero direction stays zero.
    Ray(const Vector3& origin, const Vector3& direction)
        : Origin(origin)
        , Direction(glm::dot(direction, direction) > 0.0f ? glm::normalize(direction)
                                                          : Vector3{0.0f, 0.0f, 0.0f}) {}

    Vector3 GetPoint(float distance) const { return Origin + Direction * distance; }
};

} // namespace Engine
