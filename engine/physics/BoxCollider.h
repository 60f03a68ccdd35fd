#pragma once

#include "engine/Math.h"
#include "engine/physics/Collider.h"

namespace Engine {

// A box in its object's local space, turned and scaled with the object.
class BoxCollider final : public Collider {
public:
    Vector3 center{0.0f, 0.0f, 0.0f}; // local position of the box's centre
    Vector3 size{1.0f, 1.0f, 1.0f};   // local full extents; the sign is ignored

    // The box as Physics::Raycast sees it now.
    BoxShape WorldShape() const;

private:
    ColliderId AddShape(PhysicsWorld& world) const override;
    void SyncShape(PhysicsWorld& world, ColliderId id) const override;
};

} // namespace Engine
