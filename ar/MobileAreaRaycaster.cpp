#include "ar/MobileAreaRaycaster.h"

#include "engine/Debug.h"

#include <vector>

bool MobileAreaRaycaster::Raycast(Engine::Vector2 screenPosition, Engine::Vector3& groundPosition) {
    Engine::ARRaycastManager* raycaster = arRaycaster.Get();
    // The framework hands over a fresh list of hits with every raycast.
    std::vector<Engine::ARRaycastHit> hits;
    if (raycaster != nullptr &&
        raycaster->Raycast(screenPosition, hits, Engine::TrackableType::PlaneWithinPolygon)) {
        groundPosition = hits.front().HitPose.Position; // nearest first
        Engine::Debug::Log("Raycast hit ground");
        return true;
    }
    Engine::Debug::Log("Raycast does not hit ground");
    groundPosition = Engine::Vector3{0.0f, 0.0f, 0.0f};
    return false;
}
