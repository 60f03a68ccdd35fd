#pragma once

#include "engine/ar/IARFramework.h"
#include "engine/physics/PerspectiveCamera.h"

#include <functional>
#include <limits>
#include <optional>

namespace Engine {

// How a simulated device behaves, in seconds of game time. The defaults are
// those of a phone that supports AR: a short availability check, a session
// that takes a moment to start tracking, and floor found soon after.
struct ARSimulationSchedule {
    // The state a finished availability check leaves the session in: Ready
    // (the session then starts by itself), Unsupported or NeedsInstall.
    ARSessionState AvailabilityResult{ARSessionState::Ready};
    float AvailabilityCheckSeconds{0.2f};
    // From SessionInitializing to SessionTracking once the session is Ready.
    float TrackingStartSeconds{0.3f};
    // Tracking with detection on, until a surface of the world becomes a plane.
    float PlaneDetectionSeconds{0.5f};
    // Whether a Ready session goes on to initialise and track by itself.
    bool StartsWhenReady{true};
};

// The AR framework of desktop and headless runs, scripted by the program or
// a test. It goes through a phone's session states: on its first update it
// checks availability by itself (CheckingAvailability, then the schedule's
// result); a Ready session initialises and then tracks. Only while tracking
// are surfaces of the world ("environment" planes) detected, after the
// schedule's detection time with detection enabled, rays hit planes and the
// camera follows the device. Tracking can be lost for a while (the session
// is then SessionInitializing again, as a phone's is): the camera pose
// freezes and rays hit nothing until it comes back. Main loop only.
class SimulatedARFramework final : public IARFramework,
                                   private IARSession,
                                   private IARPlaneManager,
                                   private IARRaycaster,
                                   private IARCamera {
public:
    using PoseProvider = std::function<Pose()>;
    using ScreenPointToRayFunction = std::function<Ray(const Vector2& screenPoint)>;

    static constexpr float FOREVER = std::numeric_limits<float>::infinity();

    SimulatedARFramework();
    explicit SimulatedARFramework(const ARSimulationSchedule& deviceSchedule);

    IARSession& Session() override { return *this; }
    IARPlaneManager& PlaneManager() override { return *this; }
    IARRaycaster& Raycaster() override { return *this; }
    IARCamera& Camera() override { return *this; }
    void Update(float deltaSeconds) override;

    // --- availability and session
    // Applies to what comes next: a check under way keeps its end time.
    void SetSchedule(const ARSimulationSchedule& newSchedule) { schedule = newSchedule; }
    const ARSimulationSchedule& Schedule() const { return schedule; }
    // Jumps to a state at once (a test's shortcut past the checks).
    void SetState(ARSessionState state);
    // Tracking stops now and comes back by itself after `seconds` (FOREVER:
    // only by RegainTracking); a session that is not yet tracking starts
    // tracking no earlier than that. Non-finite or negative values other
    // than FOREVER count as zero.
    void LoseTracking(float seconds);
    void RegainTracking();
    bool IsTrackingLost() const { return lostSecondsLeft > 0.0f; }
    bool IsTracking() const { return state == ARSessionState::SessionTracking; }

    // --- planes
    // A surface of the world, found by plane detection once the session has
    // tracked with detection enabled for the schedule's detection time.
    ARPlaneId AddEnvironmentPlane(const Pose& centerPose, std::vector<Vector2> boundary);
    // The surface leaves the world and detection loses it; false when unknown.
    bool RemoveEnvironmentPlane(ARPlaneId id);

    // --- camera
    // Where the device really is, read at every update; the tracked pose
    // follows it while tracking. None keeps the device where it is.
    void SetPoseProvider(PoseProvider provider) { poseProvider = std::move(provider); }
    // Moves the device at once and drops the pose provider; the tracked pose
    // follows at once while tracking, else when tracking comes back.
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
        float detectionSeconds{0.0f}; // tracked with detection on so far
        bool isDetected{false};
    };
    struct PendingCheck {
        std::shared_ptr<ARAvailabilityCheck> check;
        float secondsLeft{0.0f};
    };

    void AdvanceChecks(float deltaSeconds);
    void AdvanceSession(float deltaSeconds);
    void AdvanceDetection(float deltaSeconds);
    void StartCheck(std::shared_ptr<ARAvailabilityCheck> check);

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
    Pose CameraPose() const override { return trackedPose; }

    ARSimulationSchedule schedule;
    ARSessionState state{ARSessionState::None};
    bool hasStarted{false}; // the session's own first check was made
    bool hasTracked{false};
    float trackingStartSecondsLeft{0.0f}; // while SessionInitializing
    float lostSecondsLeft{0.0f};          // > 0 while tracking is lost
    std::vector<PendingCheck> pendingChecks;
    Support::HandlerList<void(ARSessionState)> stateChanged;

    bool isDetecting{false};
    std::vector<EnvironmentPlane> environment; // in order of adding
    std::uint64_t nextPlaneId{1};

    Pose devicePose;  // where the device is
    Pose trackedPose; // where the framework last saw it
    PoseProvider poseProvider;
    ScreenPointToRayFunction screenPointToRay;
    PerspectiveCamera cameraModel;
};

} // namespace Engine
