#pragma once

#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "engine/ar/ARSession.h"

// The hint that the phone has lost AR tracking, for a part of the game that
// follows the phone (the corner walk, a run): while the AR session the
// part's object belongs to has tracked and no longer does, the hint shows
// and the part should count nothing, since the pose it reads is frozen.
// The desktop player, and a part without an AR session, is never lost.
// Main loop only.
class TrackingLossHint {
public:
    // Every frame while the part is under way: whether tracking is lost now.
    bool Update(const Engine::Component& owner);
    // When the part ends: a shown hint goes.
    void Hide();
    bool IsShown() const { return isShown; }

private:
    bool IsLost(const Engine::Component& owner);

    Engine::ObjectRef<Engine::ARSession> session;
    bool hasLookedForSession{false};
    bool isShown{false};
};
