/*
 * Plays the part of a phone's AR framework as a state machine driven by game time. Each Update
 * runs in a fixed order: availability checks, session state, camera pose, then plane detection, so
 * that a later step sees the state an earlier one has just reached. State changes pass through
 * SetState, which tells the handlers. Two poses are kept, where the device is and where tracking
 * last saw it; raycasts through the default camera start from the second and meet only surfaces
 * already detected.
 */
#include "engine/ar/SimulatedARFramework.h"

#include "engine/physics/Intersection.h"

#include <algorithm>
#include <cmath>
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
        // The first test holds only when the edge's ends lie on different sides of the point's y,
        // so the division is never by zero. For a square from (-1, -1) to (1, 1) and the point (0,
        // 0), the edge at x = 1 flips the result and the one at x = -1 does not: inside.
        if ((a.y > point.y) != (b.y > point.y) &&
            point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x) {
            isInside = !isInside;
        }
    }
    return isInside;
}

// Game time that is not a finite, non-negative number moves nothing.
float Sanitized(float seconds) {
    return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}

} // namespace

SimulatedARFramework::SimulatedARFramework() = default;

SimulatedARFramework::SimulatedARFramework(const ARSimulationSchedule& deviceSchedule)
    : schedule{deviceSchedule} {}

void SimulatedARFramework::Update(float deltaSeconds) {
    deltaSeconds = Sanitized(deltaSeconds);
    // A phone's session checks availability by itself when it is first enabled.
    if (!hasStarted && state == ARSessionState::None) {
        hasStarted = true;
        // This update does not advance the new check, so even one of zero seconds ends no earlier
        // than the next update.
        StartCheck(std::make_shared<ARAvailabilityCheck>());
    } else {
        AdvanceChecks(deltaSeconds);
    }
    // Runs after the checks, so a check that ends in Ready can lead to SessionInitializing in the
    // same update; the check itself still reports Ready.
    AdvanceSession(deltaSeconds);

    if (poseProvider) {
        // Read even while tracking is lost, so the tracked pose jumps to the device's current
        // place when tracking returns.
        devicePose = poseProvider();
    }
    if (IsTracking()) {
        trackedPose = devicePose;
    }
    AdvanceDetection(deltaSeconds);
}

void SimulatedARFramework::AdvanceChecks(float deltaSeconds) {
    // Collected first and completed after the loop: a state handler may start another check, which
    // appends to pendingChecks and must not do so during erase_if.
    std::vector<std::shared_ptr<ARAvailabilityCheck>> completed;
    std::erase_if(pendingChecks, [&](PendingCheck& pending) {
        pending.secondsLeft -= deltaSeconds;
        if (pending.secondsLeft > 0.0f) {
            return false;
        }
        completed.push_back(pending.check);
        return true;
    });
    // A check made while the session is ready or running leaves the state alone and reports it as
    // it is.
    if (!completed.empty() && state == ARSessionState::CheckingAvailability) {
        SetState(schedule.AvailabilityResult);
    }
    for (const auto& check : completed) {
        check->Complete(state);
    }
}

void SimulatedARFramework::AdvanceSession(float deltaSeconds) {
    if (lostSecondsLeft > 0.0f && lostSecondsLeft != FOREVER) {
        // Counted down before the switch, so the update that ends the loss can also resume
        // tracking: after LoseTracking(0.5), updates of 0.25 s track again in the second.
        lostSecondsLeft = std::max(0.0f, lostSecondsLeft - deltaSeconds);
    }
    switch (state) {
    case ARSessionState::Ready:
        if (schedule.StartsWhenReady) {
            trackingStartSecondsLeft = Sanitized(schedule.TrackingStartSeconds);
            SetState(ARSessionState::SessionInitializing);
        }
        break;
    case ARSessionState::SessionInitializing:
        // Runs during a loss too, so the waits overlap: 1 s to start and 0.5 s of loss give
        // tracking after 1 s, not 1.5 s.
        trackingStartSecondsLeft = std::max(0.0f, trackingStartSecondsLeft - deltaSeconds);
        if (trackingStartSecondsLeft <= 0.0f && !IsTrackingLost()) {
            SetState(ARSessionState::SessionTracking);
        }
        break;
    case ARSessionState::SessionTracking:
        // LoseTracking leaves the tracking state by itself; this catches a jump to it through
        // SetState during a loss.
        if (IsTrackingLost()) {
            SetState(ARSessionState::SessionInitializing);
        }
        break;
    default:
        break;
    }
}

void SimulatedARFramework::AdvanceDetection(float deltaSeconds) {
    if (!IsTracking() || !isDetecting) {
        return;
    }
    const float detectionSeconds = Sanitized(schedule.PlaneDetectionSeconds);
    for (EnvironmentPlane& surface : environment) {
        if (surface.isDetected) {
            continue;
        }
        // Time adds up over interruptions: losing tracking or disabling detection pauses the count
        // without resetting it. The update that starts tracking counts as well, so 0.5 s of
        // detection with 0.25 s updates ends in the one after it.
        surface.detectionSeconds += deltaSeconds;
        surface.isDetected = surface.detectionSeconds >= detectionSeconds;
    }
}

void SimulatedARFramework::SetState(ARSessionState newState) {
    if (newState == state) {
        return;
    }
    // Written before the handlers run, so they read the new state and may change it again.
    state = newState;
    hasTracked = hasTracked || state == ARSessionState::SessionTracking;
    stateChanged.Raise(state);
}

void SimulatedARFramework::LoseTracking(float seconds) {
    // FOREVER is infinite, and Sanitized would turn it into zero, hence the separate test.
    lostSecondsLeft = seconds == FOREVER ? FOREVER : Sanitized(seconds);
    if (IsTracking() && IsTrackingLost()) {
        // Tracking resumes as soon as the loss ends, without a second wait for the schedule's
        // start time.
        trackingStartSecondsLeft = 0.0f;
        SetState(ARSessionState::SessionInitializing);
    }
}

void SimulatedARFramework::RegainTracking() {
    // Only the loss is lifted here; the state returns to SessionTracking in a later update, once
    // any start time has also run out.
    lostSecondsLeft = 0.0f;
}

void SimulatedARFramework::StartCheck(std::shared_ptr<ARAvailabilityCheck> check) {
    pendingChecks.push_back(
        PendingCheck{std::move(check), Sanitized(schedule.AvailabilityCheckSeconds)});
    // A session that is running or ready keeps its state; the check still
    // completes on a later frame.
    if (state < ARSessionState::Ready) {
        // Relies on the enumeration's order: the states below Ready, Unsupported and NeedsInstall
        // among them, go back to checking.
        SetState(ARSessionState::CheckingAvailability);
    }
}

std::shared_ptr<const ARAvailabilityCheck> SimulatedARFramework::CheckAvailability() {
    auto check = std::make_shared<ARAvailabilityCheck>();
    StartCheck(check);
    return check;
}

ARPlaneId SimulatedARFramework::AddEnvironmentPlane(const Pose& centerPose,
                                                    std::vector<Vector2> boundary) {
    // Counting starts at 1 and removal gives no number back, so 0 stays free to mean no plane.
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
    // Otherwise the next Update would overwrite the pose with the provider's.
    poseProvider = nullptr;
    devicePose = pose;
    // Until the session first tracks, its pose is where the device started.
    if (IsTracking() || !hasTracked) {
        // Skipped only when tracking was reached before and is now gone, which keeps the last
        // tracked pose frozen.
        trackedPose = pose;
    }
}

std::vector<ARPlane> SimulatedARFramework::Planes() const {
    // Surfaces added earlier have gathered at least as much detection time, so the order of adding
    // also puts the oldest detected first.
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
    // Works on a copy, so the shared model gives only its lens and screen size, and its own
    // position and rotation have no effect.
    PerspectiveCamera camera = cameraModel;
    camera.Position = trackedPose.Position;
    camera.Rotation = trackedPose.Rotation;
    return Raycast(camera.ScreenPointToRay(screenPoint));
}

std::vector<ARRaycastHit> SimulatedARFramework::Raycast(const Ray& ray) const {
    std::vector<ARRaycastHit> hits;
    if (!IsTracking()) {
        return hits;
    }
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
        // The outline is stored around the centre, so the hit is moved there first: with an
        // unrotated centre at (2, 0, 0), a hit at (3, 0, 1) is tested as (1, 1).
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
