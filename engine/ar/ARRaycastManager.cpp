/*
 * Answers a screen-point raycast by finding the session, bringing it up to the current frame and
 * asking its framework's raycaster.
 */
#include "engine/ar/ARRaycastManager.h"

#include "engine/Debug.h"
#include "engine/ar/ARSession.h"

namespace Engine {

bool ARRaycastManager::Raycast(const Vector2& screenPoint, std::vector<ARRaycastHit>& hits,
                               TrackableType trackableTypes) {
    hits.clear();
    ARSession* session = ARSession::FindFor(*this);
    if (session == nullptr) {
        if (!hasWarnedOfNoSession) {
            hasWarnedOfNoSession = true;
            Debug::LogWarning("AR raycast without an AR session in the scene", this);
        }
        return false;
    }
    // Tested after the session lookup, so a call with None still warns about a missing session.
    if (!HasTrackableType(trackableTypes, TrackableType::PlaneWithinPolygon)) {
        return false;
    }
    // The session's Update may not have run yet in this frame; without this the ray could use the
    // last frame's pose and planes.
    session->AdvanceFrame();
    hits = session->framework().Raycaster().Raycast(screenPoint);
    return !hits.empty();
}

} // namespace Engine
