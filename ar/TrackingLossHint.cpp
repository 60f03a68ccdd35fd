/*
 * Turns the AR session's state into a hint on the screen. Update reports the loss every frame but
 * calls the screen only when the state changes, and Hide does so only for a hint that is up.
 */
#include "ar/TrackingLossHint.h"

#include "ar/ARPlatform.h"
#include "ar/ARScreens.h"

bool TrackingLossHint::Update(const Engine::Component& owner) {
    const bool isLost = IsLost(owner);
    if (isLost != isShown) {
        isShown = isLost;
        ARScreens::ShowTrackingLost(isLost);
    }
    return isLost;
}

void TrackingLossHint::Hide() {
    if (isShown) {
        isShown = false;
        ARScreens::ShowTrackingLost(false);
    }
}

bool TrackingLossHint::IsLost(const Engine::Component& owner) {
    if (ARPlatform::IsDesktop()) {
        return false;
    }
    // The rig and its session live for the rest of the program: found once.
    if (!hasLookedForSession) {
        // One search only, even when it finds nothing; an empty session then reads as not lost.
        hasLookedForSession = true;
        session = Engine::ARSession::FindFor(owner);
    }
    const Engine::ARSession* found = session.Get();
    return found != nullptr && found->sessionState() != Engine::ARSessionState::SessionTracking;
}
