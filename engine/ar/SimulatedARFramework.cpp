#include "engine/ar/SimulatedARFramework.h"

#include "engine/physics/Intersection.h"

#include <algorithm>
#include <utility>

namespace Engine {

namespace {

// Even-odd rule; points exactly on an edge may fall either way.
bool IsInsidePolygon(const std::vector<Vector2>& polygon, const Vector2& point) {
    if (polygon.size() < 3) {
        return false;
    }
    bool isInside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Vector2& a = polygon[i];
        const Vector2& b = polygon[j];
        if ((a.y > point.y) != (b.y > point.y) &&
            point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x) {
            isInside = !isInside;
        }
    }
    return isInside;
}

} // namespace

SimulatedARFramework::SimulatedARFramework() = default;

void SimulatedARFramework::Update() {
    // Session start-up moves one step per frame, after the check that made it Ready.
    if (state == ARSessionState::SessionInitializing) {
        SetState(ARSessionState::SessionTracking);
    } else if (state == ARSessionState::Ready && tracksWhenReady) {
        SetState(ARSessionState::SessionInitializing);
    }

    std::vector<std::shared_ptr<ARAvailabilityCheck>> completed;
    std::erase_if(pendingChecks, [&](PendingCheck& pending) {
        if (--pending.framesLeft > 0) {
            return false;
        }
        completed.push_back(pending.check);
        return true;
    });
    if (!completed.empty() && state == ARSessionState::CheckingAvailability) {
        SetState(availabilityResult);
    }
    for (const auto& check : completed) {
        check->Complete(state);
    }

    if (poseProvider) {
        cameraPose = poseProvider();
    }
    if (isDetecting) {
        for (EnvironmentPlane& surface : environment) {
            surface.isDetected = true;
        }
    }
}

void SimulatedARFramework::SetState(ARSessionState newState) {
    if (newState == state) {
        return;
    }
    state = newState;
    stateChanged.Raise(state);
}

std::shared_ptr<const ARAvailabilityCheck> SimulatedARFramework::CheckAvailability() {
    auto check = std::make_shared<ARAvailabilityCheck>();
    pendingChecks.push_back(PendingCheck{check, checkFrames});
    // A session that is running or ready keeps its state; the check still
    // completes on a later frame.
    if (state < ARSessionState::Ready) {
        SetState(ARSessionState::CheckingAvailability);
    }
    return check;
}

ARPlaneId SimulatedARFramework::AddEnvironmentPlane(const Pose& centerPose,
                                                    std::vector<Vector2> boundary) {
    const ARPlaneId id{nextPlaneId++};
    environment.push_back(EnvironmentPlane{ARPlane{id, centerPose, std::move(boundary)}, false});
    return id;
}

bool SimulatedARFramework::RemoveEnvironmentPlane(ARPlaneId id) {
    return std::erase_if(environment, [id](const EnvironmentPlane& surface) {
               return surface.plane.Id == id;
           }) > 0;
}

void SimulatedARFramework::SetCameraPose(const Pose& pose) {
    poseProvider = nullptr;
    cameraPose = pose;
}

std::vector<ARPlane> SimulatedARFramework::Planes() const {
    std::vector<ARPlane> planes;
    for (const EnvironmentPlane& surface : environment) {
        if (surface.isDetected) {
            planes.push_back(surface.plane);
        }
    }
    return planes;
}

std::vector<ARRaycastHit> SimulatedARFramework::Raycast(const Vector2& screenPoint) const {
    if (screenPointToRay) {
        return Raycast(screenPointToRay(screenPoint));
    }
    PerspectiveCamera camera = cameraModel;
    camera.Position = cameraPose.Position;
    camera.Rotation = cameraPose.Rotation;
    return Raycast(camera.ScreenPointToRay(screenPoint));
}

std::vector<ARRaycastHit> SimulatedARFramework::Raycast(const Ray& ray) const {
    std::vector<ARRaycastHit> hits;
    for (const EnvironmentPlane& surface : environment) {
        if (!surface.isDetected) {
            continue;
        }
        const Pose& center = surface.plane.CenterPose;
        const std::optional<RayIntersection> hit =
            IntersectRayPlane(ray, center.Position, center.Up());
        if (!hit) {
            continue;
        }
        const Vector3 local = center.InverseTransformPoint(hit->Point);
        if (!IsInsidePolygon(surface.plane.Boundary, Vector2{local.x, local.z})) {
            continue;
        }
        hits.push_back(
            ARRaycastHit{Pose{hit->Point, center.Rotation}, hit->Distance, surface.plane.Id});
    }
    // Stable, so of equally near planes the one found first comes first.
    std::stable_sort(hits.begin(), hits.end(), [](const ARRaycastHit& a, const ARRaycastHit& b) {
        return a.Distance < b.Distance;
    });
    return hits;
}

} // namespace Engine
