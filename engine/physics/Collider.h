#pragma once

#include "engine/Component.h"
#include "engine/physics/PhysicsWorld.h"

namespace Engine {

// The base of the collider components. A collider takes part in
// Physics::Raycast of its scene from OnEnable to OnDisable, so only while it is
// enabled and its object is active in the hierarchy. Its shape is given in
// its object's local space and is taken from the Transform at every raycast,
// so it follows the object without any stepping. Main loop only.
class Collider : public Component {
public:
    ColliderId id() const { return colliderId; } // invalid while not taking part

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Physics;

    // The shape in world space, from the Transform as it is now.
    virtual ColliderId AddShape(PhysicsWorld& world) const = 0;
    virtual void SyncShape(PhysicsWorld& world, ColliderId id) const = 0;

    ColliderId colliderId;
};

} // namespace Engine
