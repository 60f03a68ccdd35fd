#pragma once

#include "engine/Math.h"

namespace Engine {

// A position and an orientation in world space (metres; the world is y-up
// and left-handed). The object's own +z is its forward direction.
struct Pose {
    Vector3 Position{0.0f, 0.0f, 0.0f};
    Quaternion Rotation{1.0f, 0.0f, 0.0f, 0.0f};

    Vector3 Forward() const { return Rotation * VECTOR3_FORWARD; }
    Vector3 Up() const { return Rotation * VECTOR3_UP; }
    Vector3 Right() const { return Rotation * VECTOR3_RIGHT; }

    // A point given in this pose's local frame, in world space.
    Vector3 TransformPoint(const Vector3& localPoint) const {
        return Position + Rotation * localPoint;
    }
    // A world point in this pose's local frame.
    Vector3 InverseTransformPoint(const Vector3& worldPoint) const {
        return glm::inverse(Rotation) * (worldPoint - Position);
    }
};

} // namespace Engine
