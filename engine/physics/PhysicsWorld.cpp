/*
 * Stores boxes and planes by id and finds the one a ray hits first. Raycast scans the whole map,
 * and std::visit picks the Intersect overload for the kind of shape held. Ids are handed out in
 * rising order and the map iterates in that order, which is what settles ties between equally near
 * shapes.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/physics/Intersection.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtx/quaternion.hpp>

#include <cmath>
#include <utility>

namespace Engine {

namespace {

std::optional<RayIntersection> Intersect(const Ray& ray, const BoxShape& box) {
    return IntersectRayBox(ray, box.Center, box.HalfExtents, box.Rotation);
}

std::optional<RayIntersection> Intersect(const Ray& ray, const PlaneShape& plane) {
    std::optional<RayIntersection> hit = IntersectRayPlane(ray, plane.Point, plane.Normal());
    if (hit && plane.Size) {
        // In the plane's own frame the rectangle's edges line up with x and z, and Size.y bounds
        // z. With Size (4, 2), a hit at local (1.5, 0, 1.2) is dropped because 1.2 > 1; a hit
        // exactly on an edge counts.
        const Vector3 local = glm::inverse(plane.Rotation) * (hit->Point - plane.Point);
        if (std::fabs(local.x) > plane.Size->x * 0.5f ||
            std::fabs(local.z) > plane.Size->y * 0.5f) {
            return std::nullopt;
        }
    }
    return hit;
}

} // namespace

PlaneShape PlaneShape::FromNormal(const Vector3& point, const Vector3& normal,
                                  std::optional<Vector2> size) {
    PlaneShape plane;
    plane.Point = point;
    plane.Size = size;
    const float length = glm::length(normal);
    // A zero normal cannot be normalised, so the rotation then stays the identity.
    if (length > 0.0f) {
        const Vector3 unit = normal / length;
        // For opposite vectors the shortest turn has no unique axis. The threshold snaps normals
        // within about 0.8 degrees of straight down to exactly -y.
        if (glm::dot(unit, VECTOR3_UP) < -0.9999f) {
            // Upside down: any half turn about a horizontal axis will do.
            plane.Rotation = glm::angleAxis(glm::pi<float>(), VECTOR3_RIGHT);
        } else {
            plane.Rotation = glm::rotation(VECTOR3_UP, unit);
        }
    }
    return plane;
}

ColliderId PhysicsWorld::AddBox(const BoxShape& box) {
    return Add(box);
}

ColliderId PhysicsWorld::AddPlane(const PlaneShape& plane) {
    return Add(plane);
}

ColliderId PhysicsWorld::Add(Shape shape) {
    // Counting starts at 1, which leaves 0 free to mean no collider.
    const ColliderId id{nextId++};
    colliders.emplace(id.Value, std::move(shape));
    return id;
}

bool PhysicsWorld::SetBox(ColliderId id, const BoxShape& box) {
    const auto found = colliders.find(id.Value);
    // An id keeps its kind for life: a box cannot be overwritten with a plane, or the reverse in
    // SetPlane.
    if (found == colliders.end() || !std::holds_alternative<BoxShape>(found->second)) {
        return false;
    }
    found->second = box;
    return true;
}

bool PhysicsWorld::SetPlane(ColliderId id, const PlaneShape& plane) {
    const auto found = colliders.find(id.Value);
    if (found == colliders.end() || !std::holds_alternative<PlaneShape>(found->second)) {
        return false;
    }
    found->second = plane;
    return true;
}

bool PhysicsWorld::Remove(ColliderId id) {
    return colliders.erase(id.Value) > 0;
}

bool PhysicsWorld::Contains(ColliderId id) const {
    return colliders.contains(id.Value);
}

std::optional<ShapeHit> PhysicsWorld::Raycast(const Ray& ray, float maxDistance) const {
    std::optional<ShapeHit> nearest;
    // The negated test also turns away NaN, which a plain maxDistance < 0 would let through.
    if (!(maxDistance >= 0.0f)) {
        return nearest;
    }
    for (const auto& [id, shape] : colliders) {
        const std::optional<RayIntersection> hit =
            std::visit([&](const auto& collider) { return Intersect(ray, collider); }, shape);
        if (!hit || hit->Distance > maxDistance) {
            continue;
        }
        // Must stay a strict comparison, or an equally near later collider would replace the
        // earlier one.
        if (!nearest || hit->Distance < nearest->Distance) {
            nearest = ShapeHit{hit->Point, hit->Normal, hit->Distance, ColliderId{id}};
        }
    }
    return nearest;
}

} // namespace Engine
