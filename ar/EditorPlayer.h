#pragma once

#include "ar/IPlayer.h"
#include "engine/Component.h"

// The desktop pose source: its own object, moved level over the floor by the
// "Horizontal" and "Vertical" axes relative to where it faces. Main loop only.
class EditorPlayer : public Engine::Component, public IPlayer {
public:
    float moveSpeed{0.0f}; // metres per second at full axis; set by the template

    Engine::Vector3 Position() const override;
    Engine::Vector3 Forward() const override;

protected:
    void Update() override;
};
