#pragma once

#include "ar/IPlayer.h"
#include "engine/Component.h"

// The phone's pose source: sits on the AR camera object, which the AR session
// moves to the tracked pose at the start of the rig's frame (the session is
// the rig's first component). Reading the pose changes nothing. Main loop only.
class ARPlayer : public Engine::Component, public IPlayer {
public:
    Engine::Vector3 Position() const override;
    Engine::Vector3 Forward() const override;
};
