#pragma once

#include "engine/Math.h"
#include "flow/GameState.h"

// What the scanning state is entered with: the play area to place.
class ScanningStateData : public GameState::StateData {
public:
    explicit ScanningStateData(Engine::Vector2 areaSize)
        : AreaSize(areaSize) {}

    Engine::Vector2 AreaSize{0.0F, 0.0F}; // x: width, y: length; metres
};
