/*
 * Computes where a ray meets a turned box or an infinite plane. Each function solves for a
 * distance along ray.Direction, rejects a hit behind the origin, and builds the point and normal
 * from that distance. The distance is in metres only because Ray normalises its direction.
 */
#include "engine/physics/Intersection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Engine {

namespace {

// Below this a direction component counts as parallel to a slab or a plane.
constexpr float PARALLEL_EPSILON = 1.0e-8f;

} // namespace

std::optional<RayIntersection> IntersectRayBox(const Ray& ray, const Vector3& center,
                                               const Vector3& halfExtents,
                                               const Quaternion& rotation) {
    if (glm::dot(ray.Direction, ray.Direction) == 0.0f) {
        return std::nullopt;
    }
    // Slab test in the box's own frame.
    const Quaternion toLocal = glm::inverse(rotation);
    // A rotation keeps lengths, so distances found in the box's frame also hold in world space.
    const Vector3 origin = toLocal * (ray.Origin - center);
    const Vector3 direction = toLocal * ray.Direction;
    float entry = -std::numeric_limits<float>::infinity();
    float exit = std::numeric_limits<float>::infinity();
    int entryAxis = -1;
    for (int axis = 0; axis < 3; ++axis) {
        const float extent = std::fabs(halfExtents[axis]);
        if (std::fabs(direction[axis]) < PARALLEL_EPSILON) {
            // Parallel to this pair of faces, the ray lies between them for its whole length or
            // never does.
            if (std::fabs(origin[axis]) > extent) {
                return std::nullopt;
            }
            continue;
        }
        float near = (-extent - origin[axis]) / direction[axis];
        float far = (extent - origin[axis]) / direction[axis];
        if (near > far) {
            std::swap(near, far);
        }
        // The ray is inside the box from its latest entry to its earliest exit. With half extents
        // 1, local origin (0, 0, -5) and direction +z, x and y are skipped and z gives near 4 and
        // far 6, so the hit is at 4 with normal -z.
        if (near > entry) {
            entry = near;
            entryAxis = axis;
        }
        exit = std::min(exit, far);
        if (entry > exit) {
            return std::nullopt;
        }
    }
    // A negative entry means the box is behind the origin or contains it; an origin exactly on the
    // entry face gives 0 and still hits.
    if (entryAxis < 0 || entry < 0.0f) {
        return std::nullopt;
    }
    Vector3 localNormal{0.0f, 0.0f, 0.0f};
    localNormal[entryAxis] = direction[entryAxis] > 0.0f ? -1.0f : 1.0f;
    return RayIntersection{entry, ray.GetPoint(entry), rotation * localNormal};
}

std::optional<RayIntersection> IntersectRayPlane(const Ray& ray, const Vector3& point,
                                                 const Vector3& normal) {
    const float approach = glm::dot(ray.Direction, normal);
    if (std::fabs(approach) < PARALLEL_EPSILON) {
        return std::nullopt;
    }
    // From height 2 straight down onto a plane at height 0 facing up, this is -2 / -1 = 2.
    const float distance = glm::dot(point - ray.Origin, normal) / approach;
    if (distance < 0.0f) {
        return std::nullopt;
    }
    return RayIntersection{distance, ray.GetPoint(distance), approach < 0.0f ? normal : -normal};
}

} // namespace Engine
