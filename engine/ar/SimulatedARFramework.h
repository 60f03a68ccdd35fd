#pragma once

#include "engine/ar/IARFramework.h"
#include "engine/physics/PerspectiveCamera.h"

#include <functional>
#include <optional>

namespace Engine {

// The AR framework of desktop and headless runs, scripted by the program or
// a test. The world holds "environment" planes, which plane detection finds on
// the first Update() while it is enabled. An availability check completes
// after a set number of Update() calls with a set result; a Ready result
// moves on to SessionInitializing and then SessionTracking on the two
// Update() calls after it (unless switched off). The camera pose is read from
// the pose provider at every Update(). Main loop only.
class SimulatedARFramework final : public IARFramework,
                                   private IARSession,
                                   private IARPlaneManager,
                                   private IARRaycaster,
                                   private IARCamera {
public:
    using PoseProvider = std::function<Pose()>;
    using ScreenPointToRayFunction = std::function<Ray(const Vector2& screenPoint)>;

    SimulatedARFramework();

    IARSession& Session() override { return *this; }
    IARPlaneManager& PlaneManager() override { return *this; }
    IARRaycaster& Raycaster() override { return *this; }
    IARCamera& Camera() override { return *this; }
    void Update() override;

    // --- availability and session
    // The state that a check ends in (Ready unless set; Unsupported and
    // NeedsInstall make sense too).
    void SetAvailabilityResult(ARSessionState result) { availabilityResult = result; }
    // Update() calls until a check completes; at least 1.
    void SetAvailabilityCheckFrames(int frames) { checkFrames = frames < 1 ? 1 : frames; }
    // Whether a Ready session goes on to tracking by itself (true unless set).
    void SetTracksWhenReady(bool isTracking) { tracksWhenReady = isTracking; }
    // Jumps to a state at once (losing tracking, for example).
    void SetState(ARSessionState state);

    // --- planes
    // A surface of the world, found by plane detection on the next Update()
    // while detection is enabled.
    ARPlaneId AddEnvironmentPlane(const Pose& centerPose, std::vector<Vector2> boundary);
    // The surface leaves the world and detection loses it; false when unknown.
    bool RemoveEnvironmentPlane(ARPlaneId id);

    // --- camera
    // Read at every Update(); none keeps the last pose.
    void SetPoseProvider(PoseProvider provider) { poseProvider = std::move(provider); }
    // Sets the pose at once and drops the pose provider.
    void SetCameraPose(const Pose& pose);
    // The screen's camera model for Raycast(screenPoint); unless set, the
    // camera at the tracked pose with the field of view and screen size of
    // DefaultCameraModel().
    void SetScreenPointToRay(ScreenPointToRayFunction function) {
        screenPointToRay = std::move(function);
    }
    PerspectiveCamera& DefaultCameraModel() { return cameraModel; }

private:
    struct EnvironmentPlane {
        ARPlane plane;
        bool isDetected{false};
    };
    struct PendingCheck {
        std::shared_ptr<ARAvailabilityCheck> check;
        int framesLeft{1};
    };

    // IARSession
    ARSessionState State() const override { return state; }
    std::shared_ptr<const ARAvailabilityCheck> CheckAvailability() override;
    Support::HandlerList<void(ARSessionState)>& StateChanged() override { return stateChanged; }
    // IARPlaneManager
    bool IsEnabled() const override { return isDetecting; }
    void SetEnabled(bool isEnabled) override { isDetecting = isEnabled; }
    std::vector<ARPlane> Planes() const override;
    // IARRaycaster
    std::vector<ARRaycastHit> Raycast(const Vector2& screenPoint) const override;
    std::vector<ARRaycastHit> Raycast(const Ray& ray) const override;
    // IARCamera
    Pose CameraPose() const override { return cameraPose; }

    ARSessionState state{ARSessionState::None};
    ARSessionState availabilityResult{ARSessionState::Ready};
    int checkFrames{1};
    bool tracksWhenReady{true};
    std::vector<PendingCheck> pendingChecks;
    Support::HandlerList<void(ARSessionState)> stateChanged;

    bool isDetecting{false};
    std::vector<EnvironmentPlane> environment; // in order of adding
    std::uint64_t nextPlaneId{1};

    Pose cameraPose;
    PoseProvider poseProvider;
    ScreenPointToRayFunction screenPointToRay;
    PerspectiveCamera cameraModel;
};

} // namespace Engine
