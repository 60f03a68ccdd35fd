#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/ObjectRef.h"

// One corner marker of the play area, a child of the area object. Its reach
// point is groundOffset above the marker, about where a phone is held. Main
// loop only.
class AreaCorner : public Engine::Component {
public:
    Engine::ObjectRef<Engine::GameObject> unreachedVisuals; // set by the template
    Engine::ObjectRef<Engine::GameObject> reachedVisuals;   // set by the template
    float groundOffset{0.8f};                               // metres

    // The reach point: the marker's world position raised by groundOffset.
    Engine::Vector3 Position() const;
    // In the area's frame, on its ground: (x, 0, z), metres.
    void SetLocalPosition(float x, float z);
    // Exactly one of the two visuals is shown.
    void Show(bool isReachedByPlayer);
    void Hide();
};
