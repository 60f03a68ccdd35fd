#pragma once

#include "ar/IPlayer.h"
#include "engine/Component.h"
#include "engine/ObjectRef.h"

namespace Engine {
class ARSession;
}

// The phone's pose source: sits on the AR camera object, which the AR session
// moves to the tracked pose every frame. Main loop only.
class ARPlayer : public Engine::Component, public IPlayer {
public:
    // The tracked pose of the current frame: the session is brought up to
    // this frame first, whichever component asks first.
    Engine::Vector3 Position() const override;
    Engine::Vector3 Forward() const override;

private:
    void AdvanceSession() const;

    // Found on first use and kept while it lives: the pose is asked for
    // several times a frame.
    mutable Engine::ObjectRef<Engine::ARSession> session;
};
