#pragma once

#include "ar/ARTarget.h"
#include "engine/GameObject.h"

// The game's target: a flag on a pole standing on the floor (world height 0)
// under the target point, its top at the point. Main loop only.
class FlagTarget : public ARTarget {
public:
    Engine::ObjectRef<Engine::GameObject> flagTop; // the reference point; set by the template
    // Its length runs along its local z axis: a z scale of s spans s metres
    // from the flag's foot.
    Engine::ObjectRef<Engine::GameObject> pole;

    // The foot at (P.x, 0, P.z), the pole stretched to P.y − 0.5 (never less
    // than 0), the top at P.
    void Spawn(Engine::Vector3 position) override;
    // The flag's top; the flag itself when the template has none.
    Engine::Transform& target() const override;
};
