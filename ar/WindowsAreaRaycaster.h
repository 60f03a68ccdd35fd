#pragma once

#include "ar/IAreaRaycaster.h"
#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "engine/physics/Camera.h"

// The desktop's ground raycast: a physics raycast from a camera against the
// scene's colliders (the floor collider), up to MAX_DISTANCE. Main loop only.
class WindowsAreaRaycaster : public Engine::Component, public IAreaRaycaster {
public:
    static constexpr float MAX_DISTANCE = 100.0f; // metres

    Engine::ObjectRef<Engine::Camera> camera; // set by the template

    bool Raycast(Engine::Vector2 screenPosition, Engine::Vector3& groundPosition) override;
};
