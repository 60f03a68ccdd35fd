#pragma once

#include "engine/Math.h"

// Casts the ray through a screen point against the ground. Main loop only.
class IAreaRaycaster {
public:
    virtual ~IAreaRaycaster() = default;

    // screenPosition in pixels (origin bottom-left). True with the world
    // point where the ray meets the ground; false with (0, 0, 0) otherwise.
    virtual bool Raycast(Engine::Vector2 screenPosition, Engine::Vector3& groundPosition) = 0;
};
