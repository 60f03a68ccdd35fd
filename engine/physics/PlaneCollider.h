#pragma once

#include "engine/Math.h"
#include "engine/physics/Collider.h"

#include <optional>

namespace Engine {

// A two-sided plane through `center` facing its object's local +y: the floor
// of the desktop build. With a size it is a rectangle on the object's local x
// and z axes, scaled with the object; without one it is infinite.
class PlaneCollider final : public Collider {
public:
    Vector3 center{0.0f, 0.0f, 0.0f};
    std::optional<Vector2> size; // local full extents along x and z; the sign is ignored

    PlaneShape WorldShape() const;

private:
    ColliderId AddShape(PhysicsWorld& world) const override;
    void SyncShape(PhysicsWorld& world, ColliderId id) const override;
};

} // namespace Engine
