/*
 * Enters the collider into Physics when enabled and takes it out when disabled.
 */
#include "engine/physics/Collider.h"

#include "engine/physics/Physics.h"

namespace Engine {

void Collider::OnEnable() {
    Physics::Register(*this);
}

void Collider::OnDisable() {
    Physics::Unregister(*this);
}

} // namespace Engine
