#include "ar/FlagTarget.h"

#include "ar/VectorText.h"
#include "engine/Debug.h"
#include "engine/Transform.h"

#include <algorithm>

void FlagTarget::Spawn(Engine::Vector3 position) {
    // Out before the flag moves: the removal effect of the previous flag,
    // still playing under the top, would otherwise jump along with it.
    MoveKilledEffectOut();
    transform().SetPosition(Engine::Vector3{position.x, 0.0f, position.z});
    // A flag lower than the cloth stands on no pole rather than on one that
    // hangs through the floor.
    Engine::Vector3 poleScale{1.0f, 1.0f, std::max(position.y - 0.5f, 0.0f)};
    if (Engine::GameObject* poleObject = pole.Get()) {
        poleObject->transform().SetLocalScale(poleScale);
        poleScale = poleObject->transform().localScale();
    }
    ARTarget::Spawn(position);
    Engine::Debug::Log(ToVectorText(position) + ", " + ToVectorText(poleScale));
}

Engine::Transform& FlagTarget::target() const {
    if (const Engine::GameObject* top = flagTop.Get()) {
        return top->transform();
    }
    return ARTarget::target();
}
