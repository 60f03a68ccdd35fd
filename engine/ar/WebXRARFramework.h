#pragma once

#include "engine/ar/IARFramework.h"
#include "engine/ar/WebXRFeed.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Engine {

// What the framework asks of the page (engine/web/PageBridge.h in the
// browser; a fake in tests). Main thread.
class IWebXRPage {
public:
    virtual ~IWebXRPage() = default;
    virtual void CheckSupport() = 0;
    virtual void OfferSession(bool isOffered) = 0;
    virtual void EndSession() = 0;
};

// The phone's AR framework in the browser, over a WebXR immersive-ar session
// (local-floor space, a hit-test source along the viewer's forward ray,
// plane detection where the browser offers it). Each Update reads the
// latest frame that the page's session reported (WebXRFeed) and converts it
// into the game's frame.
//
// Session states: unknown → None; checking → CheckingAvailability; no
// immersive-ar → Unsupported; offered, not started, ended or refused →
// Ready (the page shows "Enter AR" meanwhile); starting → SessionInitializing;
// frames with a tracked viewer pose → SessionTracking; frames without one,
// or with an only estimated position → SessionInitializing again, as a
// phone's framework reports lost tracking (the camera keeps its last pose,
// rays hit nothing).
//
// Raycasts: through the screen centre, the session's hit-test results (what
// the phone's framework found, also where no plane is detected); elsewhere,
// and for rays, the detected planes. Once horizontal planes are known, hits
// above the lowest of them by more than FLOOR_TOLERANCE (a table, a sofa)
// are left out of the centre's results, so the area goes on the floor.
// Main loop only.
class WebXRARFramework final : public IARFramework,
                               private IARSession,
                               private IARPlaneManager,
                               private IARRaycaster,
                               private IARCamera {
public:
    static constexpr float FLOOR_TOLERANCE = 0.15f;        // metres
    static constexpr float CENTRE_TOLERANCE_PIXELS = 2.0f; // of the screen centre

    explicit WebXRARFramework(std::unique_ptr<IWebXRPage> page);
    ~WebXRARFramework() override;

    IARSession& Session() override { return *this; }
    IARPlaneManager& PlaneManager() override { return *this; }
    IARRaycaster& Raycaster() override { return *this; }
    IARCamera& Camera() override { return *this; }
    void Update(float deltaSeconds) override;

    // The game's state for the page's status; `isTracked` whether the latest
    // frame of a running session has a viewer pose that is tracked.
    static ARSessionState StateFor(WebXRStatus status, bool isTracked);

    // The device camera's vertical field of view (radians) in the latest
    // tracked frame; none before.
    std::optional<float> VerticalFieldOfView() const override { return fieldOfView; }

private:
    struct PendingCheck {
        std::shared_ptr<ARAvailabilityCheck> check;
        bool hasWaitedAFrame{false};
    };

    void ApplyFrame(const WebXRFrameReport& frame);
    void SetState(ARSessionState newState);
    void CompleteChecks();

    // IARSession
    ARSessionState State() const override { return state; }
    std::shared_ptr<const ARAvailabilityCheck> CheckAvailability() override;
    Support::HandlerList<void(ARSessionState)>& StateChanged() override { return stateChanged; }
    // IARPlaneManager
    bool IsEnabled() const override { return isDetecting; }
    void SetEnabled(bool isEnabled) override { isDetecting = isEnabled; }
    std::vector<ARPlane> Planes() const override { return planes; }
    // IARRaycaster
    std::vector<ARRaycastHit> Raycast(const Vector2& screenPoint) const override;
    std::vector<ARRaycastHit> Raycast(const Ray& ray) const override;
    // IARCamera
    Pose CameraPose() const override { return trackedPose; }

    std::unique_ptr<IWebXRPage> page;
    bool hasAskedSupport{false};
    bool isOffering{false};
    ARSessionState state{ARSessionState::None};
    Support::HandlerList<void(ARSessionState)> stateChanged;
    std::vector<PendingCheck> pendingChecks;
    std::uint64_t appliedFrame{0};
    std::uint64_t sessionFloorFrame{0}; // frames up to it belong to an earlier session
    bool isFrameTracked{false};

    bool isDetecting{false};
    std::vector<ARPlane> planes;                               // oldest first
    std::vector<std::pair<std::uint32_t, ARPlaneId>> planeIds; // the page's id → ours
    std::uint64_t nextPlaneId{1};
    std::vector<ARRaycastHit> centreHits; // of the latest tracked frame, nearest first

    Pose trackedPose;
    std::optional<float> fieldOfView;
};

} // namespace Engine
