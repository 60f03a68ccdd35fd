#pragma once

#include "engine/Math.h"
#include "engine/physics/Ray.h"

#include <optional>

namespace Engine {

struct RayIntersection {
    float Distance{0.0f}; // metres along the ray, >= 0
    Vector3 Point{0.0f, 0.0f, 0.0f};
    Vector3 Normal{0.0f, 1.0f, 0.0f}; // unit surface normal, facing the ray's origin
};

// The ray against a box of the given centre, half extents (metres, each >= 0)
// and rotation. A ray that starts inside the box does not hit it, as a camera
// inside a wall sees out of it.
std::optional<RayIntersection> IntersectRayBox(const Ray& ray, const Vector3& center,
                                               const Vector3& halfExtents,
                                               const Quaternion& rotation);

// The ray against the infinite two-sided plane through `point` with the unit
// `normal`. A ray parallel to the plane misses it, also when it lies in it.
std::optional<RayIntersection> IntersectRayPlane(const Ray& ray, const Vector3& point,
                                                 const Vector3& normal);

} // namespace Engine
