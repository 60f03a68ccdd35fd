#pragma once

#include "ar/IAreaRaycaster.h"
#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "engine/ar/ARRaycastManager.h"

// The phone's ground raycast: against the planes that the AR framework has
// detected, inside their outlines. Logs the outcome of every call. Main loop
// only.
class MobileAreaRaycaster : public Engine::Component, public IAreaRaycaster {
public:
    Engine::ObjectRef<Engine::ARRaycastManager> arRaycaster; // set by the template

    bool Raycast(Engine::Vector2 screenPosition, Engine::Vector3& groundPosition) override;
};
