/*
 * Shows a corner's state through two visuals, one for reached and one for not yet reached, and
 * derives its reach point from the marker's world position.
 */
#include "ar/AreaCorner.h"

#include "engine/Transform.h"

namespace {

// Does nothing when the reference yields no object, so a corner may lack either visual.
void SetShown(const Engine::ObjectRef<Engine::GameObject>& object, bool isShown) {
    if (Engine::GameObject* visuals = object.Get()) {
        visuals->SetActive(isShown);
    }
}

} // namespace

Engine::Vector3 AreaCorner::Position() const {
    return transform().position() + Engine::Vector3{0.0f, groundOffset, 0.0f};
}

void AreaCorner::SetLocalPosition(float x, float z) {
    transform().SetLocalPosition(Engine::Vector3{x, 0.0f, z});
}

void AreaCorner::Show(bool isReachedByPlayer) {
    SetShown(unreachedVisuals, !isReachedByPlayer);
    SetShown(reachedVisuals, isReachedByPlayer);
}

void AreaCorner::Hide() {
    SetShown(unreachedVisuals, false);
    SetShown(reachedVisuals, false);
}
