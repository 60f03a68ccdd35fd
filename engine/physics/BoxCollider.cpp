/*
 * Places the box in the world from its transform, both when adding and when updating its physics
 * shape.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/Transform.h"

#include <glm/common.hpp>

namespace Engine {

BoxShape BoxCollider::WorldShape() const {
    const Transform& frame = transform();
    // Size 2 at scale -3 gives half extent 3, never negative.
    return BoxShape{frame.TransformPoint(center), glm::abs(size * frame.lossyScale()) * 0.5f,
                    frame.rotation()};
}

ColliderId BoxCollider::AddShape(PhysicsWorld& world) const {
    return world.AddBox(WorldShape());
}

void BoxCollider::SyncShape(PhysicsWorld& world, ColliderId id) const {
    world.SetBox(id, WorldShape());
}

} // namespace Engine
