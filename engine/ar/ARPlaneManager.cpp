/*
 * Ties the session's plane detection to this component being enabled, and advances the session
 * before reading its planes. The session is looked up on each call; without one, switching does
 * nothing.
 */
#include "engine/ar/ARPlaneManager.h"

#include "engine/ar/ARSession.h"

namespace Engine {

std::vector<ARPlane> ARPlaneManager::planes() const {
    ARSession* session = ARSession::FindFor(*this);
    if (session == nullptr) {
        return {};
    }
    session->AdvanceFrame();
    return session->framework().PlaneManager().Planes();
}

void ARPlaneManager::OnEnable() {
    SetDetection(true);
}

void ARPlaneManager::OnDisable() {
    SetDetection(false);
}

void ARPlaneManager::SetDetection(bool isDetecting) const {
    if (ARSession* session = ARSession::FindFor(*this)) {
        session->framework().PlaneManager().SetEnabled(isDetecting);
    }
}

} // namespace Engine
