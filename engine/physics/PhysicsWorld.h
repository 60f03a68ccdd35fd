#pragma once

#include "engine/Math.h"
#include "engine/physics/Ray.h"

#include <compare>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <variant>

namespace Engine {

// Names a collider of one PhysicsWorld. Ids are never reused, so an id of a
// removed collider stays invalid.
struct ColliderId {
    std::uint64_t Value{0}; // 0: no collider

    bool IsValid() const { return Value != 0; }
    friend auto operator<=>(const ColliderId&, const ColliderId&) = default;
};

// World-space shapes. The BoxCollider and PlaneCollider components keep one
// each in step with their object's Transform.
struct BoxShape {
    Vector3 Center{0.0f, 0.0f, 0.0f};      // world position, metres
    Vector3 HalfExtents{0.5f, 0.5f, 0.5f}; // metres along the box's own axes
    Quaternion Rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// A two-sided plane whose normal is its own +y axis. With a Size it is a
// rectangle centred on Point, Size.x along its own x axis and Size.y along
// its own z axis; without one it is infinite.
struct PlaneShape {
    Vector3 Point{0.0f, 0.0f, 0.0f};
    Quaternion Rotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::optional<Vector2> Size; // metres, full width and length

    // The plane through `point` facing `normal` (need not be unit length; a
    // zero normal gives a level plane), turned the shortest way from +y.
    static PlaneShape FromNormal(const Vector3& point, const Vector3& normal,
                                 std::optional<Vector2> size = std::nullopt);
    Vector3 Normal() const { return Rotation * VECTOR3_UP; }
};

struct ShapeHit {
    Vector3 Point{0.0f, 0.0f, 0.0f};
    Vector3 Normal{0.0f, 1.0f, 0.0f}; // facing the ray's origin
    float Distance{0.0f};             // metres from the ray's origin
    ColliderId Collider;
};

// The colliders that physics raycasts see. Main loop only.
class PhysicsWorld {
public:
    ColliderId AddBox(const BoxShape& box);
    ColliderId AddPlane(const PlaneShape& plane);
    // Moves or reshapes a collider; false when the id names no collider of that kind.
    bool SetBox(ColliderId id, const BoxShape& box);
    bool SetPlane(ColliderId id, const PlaneShape& plane);
    bool Remove(ColliderId id);
    bool Contains(ColliderId id) const;
    std::size_t ColliderCount() const { return colliders.size(); }

    // The nearest hit within maxDistance metres (hits at exactly maxDistance
    // count); of hits at the same distance the earlier-added collider wins.
    std::optional<ShapeHit>
    Raycast(const Ray& ray, float maxDistance = std::numeric_limits<float>::infinity()) const;

private:
    using Shape = std::variant<BoxShape, PlaneShape>;

    ColliderId Add(Shape shape);

    std::map<std::uint64_t, Shape> colliders;
    std::uint64_t nextId{1};
};

} // namespace Engine
