/*
 * Builds the plane's world shape from its object's Transform, both to add it to a PhysicsWorld and
 * to refresh it there.
 */
#include "engine/physics/PlaneCollider.h"

#include "engine/Transform.h"

#include <cmath>

namespace Engine {

PlaneShape PlaneCollider::WorldShape() const {
    const Transform& frame = transform();
    PlaneShape shape{frame.TransformPoint(center), frame.rotation(), std::nullopt};
    if (size) {
        const Vector3 scale = frame.lossyScale();
        // The second extent runs along z: size (2, 3) at scale (1, 5, -2) gives (2, 6).
        shape.Size = Vector2{std::fabs(size->x * scale.x), std::fabs(size->y * scale.z)};
    }
    return shape;
}

ColliderId PlaneCollider::AddShape(PhysicsWorld& world) const {
    return world.AddPlane(WorldShape());
}

void PlaneCollider::SyncShape(PhysicsWorld& world, ColliderId id) const {
    world.SetPlane(id, WorldShape());
}

} // namespace Engine
