#pragma once

// The AR framework as the game sees it, so that a phone's framework can stand
// where the simulated one (SimulatedARFramework) stands in desktop and
// headless runs. Sections:
//   data      ARPlaneId, ARPlane, ARRaycastHit, ARAvailabilityCheck
//   parts     IARSession, IARPlaneManager, IARRaycaster, IARCamera
//   whole     IARFramework
// Everything runs on the main loop.

#include "engine/Math.h"
#include "engine/Pose.h"
#include "engine/ar/ARSessionState.h"
#include "engine/physics/Ray.h"
#include "support/HandlerList.h"

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Engine {

// Names a plane for as long as the framework tracks it; never reused.
struct ARPlaneId {
    std::uint64_t Value{0}; // 0: no plane

    bool IsValid() const { return Value != 0; }
    friend auto operator<=>(const ARPlaneId&, const ARPlaneId&) = default;
};

// A detected flat surface. Its normal is the centre pose's +y; the outline is
// a simple polygon in the plane's own x/z coordinates (metres, around the centre).
struct ARPlane {
    ARPlaneId Id;
    Pose CenterPose;
    std::vector<Vector2>
        Boundary; // (x, z) corners in order, at least 3 for a plane that can be hit
};

struct ARRaycastHit {
    Pose HitPose;         // position on the plane; rotation of the plane
    float Distance{0.0f}; // metres from the ray's origin
    ARPlaneId PlaneId;
};

// An availability check that completes on a later frame, never inside the
// call that started it.
class ARAvailabilityCheck {
public:
    bool IsDone() const { return isDone; }
    // The session's state when the check completed.
    ARSessionState Result() const { return result; }
    // For the framework that runs the check.
    void Complete(ARSessionState state) {
        result = state;
        isDone = true;
    }

private:
    bool isDone{false};
    ARSessionState result{ARSessionState::None};
};

class IARSession {
public:
    virtual ~IARSession() = default;
    virtual ARSessionState State() const = 0;
    // Starts an asynchronous availability check; wait until IsDone().
    virtual std::shared_ptr<const ARAvailabilityCheck> CheckAvailability() = 0;
    // Raised with the new state after every change of State().
    virtual Support::HandlerList<void(ARSessionState)>& StateChanged() = 0;
};

// Plane detection. While it is disabled no new planes are found; planes found
// before stay and can still be hit by raycasts.
class IARPlaneManager {
public:
    virtual ~IARPlaneManager() = default;
    virtual bool IsEnabled() const = 0;
    virtual void SetEnabled(bool isEnabled) = 0;
    virtual std::vector<ARPlane> Planes() const = 0; // the detected planes, oldest first
};

class IARRaycaster {
public:
    virtual ~IARRaycaster() = default;
    // Hits of the ray through a screen point (pixels, origin bottom-left)
    // against the detected planes, inside their outlines only, nearest first;
    // none while the session is not tracking.
    virtual std::vector<ARRaycastHit> Raycast(const Vector2& screenPoint) const = 0;
    virtual std::vector<ARRaycastHit> Raycast(const Ray& ray) const = 0;
};

class IARCamera {
public:
    virtual ~IARCamera() = default;
    // The device camera's pose in the world, as tracked in the current frame;
    // while the session is not tracking, the last tracked pose.
    virtual Pose CameraPose() const = 0;
    // The device camera's vertical field of view (radians), for a framework
    // that knows it (a real device's lens); none keeps the scene camera's.
    virtual std::optional<float> VerticalFieldOfView() const { return std::nullopt; }
};

class IARFramework {
public:
    virtual ~IARFramework() = default;
    virtual IARSession& Session() = 0;
    virtual IARPlaneManager& PlaneManager() = 0;
    virtual IARRaycaster& Raycaster() = 0;
    virtual IARCamera& Camera() = 0;
    // Once per frame, before the components' updates: brings the session
    // state, the planes and the camera pose up to the current frame, which
    // came deltaSeconds (game time, >= 0) after the previous one.
    virtual void Update(float deltaSeconds) = 0;
};

} // namespace Engine
