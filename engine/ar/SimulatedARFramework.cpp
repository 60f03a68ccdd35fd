/*
 * Plays a scripted AR device in game time. Update moves the availability checks, the session
 * state, the poses and plane detection forward in that order, so each step works with what the
 * earlier ones settled in the same frame. devicePose is where the device is; trackedPose follows
 * it only while tracking, or through SetCameraPose before tracking first began. Raycasts see
 * detected planes only, and those through a screen point start at trackedPose unless a
 * screenPointToRay function is set.
 */
#include "engine/ar/SimulatedARFramework.h"

#include "engine/ar/ARPlaneRaycast.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Engine {

namespace {

// Game time that is not a finite, non-negative number moves nothing.
float Sanitized(float seconds) {
    // Schedule times pass through here too, so a negative, infinite or NaN delay counts as no
    // delay.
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
        // Keeps a schedule whose availability result is None from starting a new check in every
        // Update.
        hasStarted = true;
        StartCheck(std::make_shared<ARAvailabilityCheck>());
    } else {
        AdvanceChecks(deltaSeconds);
    }
    // With every scheduled time at 0, StartsWhenReady set and a result of Ready, the first Update
    // starts the check, the second goes through Ready to SessionInitializing and the third tracks;
    // if detection is on, planes appear in that third Update too.
    AdvanceSession(deltaSeconds);

    if (poseProvider) {
        devicePose = poseProvider();
    }
    // Runs after AdvanceSession, so the first tracking frame already reports the current device
    // pose, including any movement made while tracking was lost.
    if (IsTracking()) {
        trackedPose = devicePose;
    }
    AdvanceDetection(deltaSeconds);
}

void SimulatedARFramework::AdvanceChecks(float deltaSeconds) {
    // Finished checks are collected first, because SetState runs handlers that may start another
    // check and so grow pendingChecks, which must not happen inside erase_if.
    std::vector<std::shared_ptr<ARAvailabilityCheck>> completed;
    std::erase_if(pendingChecks, [&](PendingCheck& pending) {
        pending.secondsLeft -= deltaSeconds;
        if (pending.secondsLeft > 0.0f) {
            return false;
        }
        completed.push_back(pending.check);
        return true;
    });
    if (!completed.empty() && state == ARSessionState::CheckingAvailability) {
        SetState(schedule.AvailabilityResult);
    }
    // Completed after the state change, so each check reports the new state; one that finishes
    // while the session is already running reports the running state.
    for (const auto& check : completed) {
        check->Complete(state);
    }
}

void SimulatedARFramework::AdvanceSession(float deltaSeconds) {
    if (lostSecondsLeft > 0.0f && lostSecondsLeft != FOREVER) {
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
        // The start delay runs down during a loss of tracking as well, so a 1 s start and a 2 s
        // loss that begin together take 2 s, not 3.
        trackingStartSecondsLeft = std::max(0.0f, trackingStartSecondsLeft - deltaSeconds);
        if (trackingStartSecondsLeft <= 0.0f && !IsTrackingLost()) {
            SetState(ARSessionState::SessionTracking);
        }
        break;
    case ARSessionState::SessionTracking:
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
        // Time counts only while tracking and detecting, and a pause keeps what has been gathered.
        // With PlaneDetectionSeconds at 1 and steps of 0.25 s, a plane appears in its fourth
        // counted Update.
        surface.detectionSeconds += deltaSeconds;
        surface.isDetected = surface.detectionSeconds >= detectionSeconds;
    }
}

void SimulatedARFramework::SetState(ARSessionState newState) {
    if (newState == state) {
        return;
    }
    // The fields are set before the event is raised, so handlers that query the framework find the
    // new state.
    state = newState;
    hasTracked = hasTracked || state == ARSessionState::SessionTracking;
    stateChanged.Raise(state);
}

void SimulatedARFramework::LoseTracking(float seconds) {
    // FOREVER is compared first because Sanitized would turn a negative or infinite marker into 0,
    // which means no loss.
    lostSecondsLeft = seconds == FOREVER ? FOREVER : Sanitized(seconds);
    if (IsTracking() && IsTrackingLost()) {
        // Tracking resumes without a second start delay once the loss is over.
        trackingStartSecondsLeft = 0.0f;
        SetState(ARSessionState::SessionInitializing);
    }
}

void SimulatedARFramework::RegainTracking() {
    // The state is left alone here; the next Update moves the session back to tracking.
    lostSecondsLeft = 0.0f;
}

void SimulatedARFramework::StartCheck(std::shared_ptr<ARAvailabilityCheck> check) {
    pendingChecks.push_back(
        PendingCheck{std::move(check), Sanitized(schedule.AvailabilityCheckSeconds)});
    // A session that is running or ready keeps its state; the check still
    // completes on a later frame.
    if (state < ARSessionState::Ready) {
        // The comparison relies on the enumeration's numeric order: None to Installing (0 to 4) go
        // back to checking, so a device found Unsupported can be checked again.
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
    // A provider left in place would overwrite this pose in the next Update.
    poseProvider = nullptr;
    devicePose = pose;
    // Until the session first tracks, its pose is where the device started.
    if (IsTracking() || !hasTracked) {
        trackedPose = pose;
    }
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
    // Works on a copy, as this method is const and the shared model holds only the lens and screen
    // settings that matter here.
    PerspectiveCamera camera = cameraModel;
    camera.Position = trackedPose.Position;
    camera.Rotation = trackedPose.Rotation;
    return Raycast(camera.ScreenPointToRay(screenPoint));
}

std::vector<ARRaycastHit> SimulatedARFramework::Raycast(const Ray& ray) const {
    // Both overloads end here, so this one test covers screen points and world rays alike.
    if (!IsTracking()) {
        return {};
    }
    return RaycastPlanes(ray, Planes());
}

} // namespace Engine
