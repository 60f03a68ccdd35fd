/*
 * Turns the page's WebXR reports into the game's AR session, planes, camera pose and raycast hits.
 * Update pulls the status and latest frame from WebXRFeed, converts a frame it has not yet
 * applied, derives the session state from both, tells the page whether to offer a session, and
 * finally answers waiting availability checks. Raycasts and the camera pose read only what the
 * last applied frame left behind, so they stay the same between updates.
 */
#include "engine/ar/WebXRARFramework.h"

#include "engine/Screen.h"
#include "engine/ar/ARPlaneRaycast.h"
#include "engine/physics/PerspectiveCamera.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Engine {

namespace {

// A plane whose normal is within about 25 degrees of up (or down: some
// runtimes turn a floor's +y into it) counts as level.
constexpr float MIN_LEVEL_NORMAL_Y = 0.9f;

Vector2 ScreenCentre() {
    return Vector2{static_cast<float>(Screen::width()) * 0.5f,
                   static_cast<float>(Screen::height()) * 0.5f};
}

} // namespace

// A null page is allowed: nothing is then asked of it, and the state still follows the feed.
WebXRARFramework::WebXRARFramework(std::unique_ptr<IWebXRPage> page)
    : page(std::move(page)) {}

WebXRARFramework::~WebXRARFramework() {
    if (page == nullptr) {
        return;
    }
    // The page outlives this object's interest in it, so an offer still standing is withdrawn and
    // a session that is starting or running is ended.
    if (isOffering) {
        page->OfferSession(false);
    }
    const WebXRStatus status = WebXRFeed::Status();
    if (status == WebXRStatus::Starting || status == WebXRStatus::Running) {
        page->EndSession();
    }
}

// Ended and Failed map to Ready, which makes Update offer the session again. The return after the
// switch is reached only by a value outside the enumerators.
ARSessionState WebXRARFramework::StateFor(WebXRStatus status, bool isTracked) {
    switch (status) {
    case WebXRStatus::Unknown:
        return ARSessionState::None;
    case WebXRStatus::Checking:
        return ARSessionState::CheckingAvailability;
    case WebXRStatus::NotSupported:
        return ARSessionState::Unsupported;
    case WebXRStatus::Available:
    case WebXRStatus::Ended:
    case WebXRStatus::Failed:
        return ARSessionState::Ready;
    case WebXRStatus::Starting:
        return ARSessionState::SessionInitializing;
    case WebXRStatus::Running:
        return isTracked ? ARSessionState::SessionTracking : ARSessionState::SessionInitializing;
    }
    return ARSessionState::None;
}

// The order matters: the frame is applied first because the state depends on isFrameTracked, the
// offer depends on the state, and the checks are answered with the state of this same update.
void WebXRARFramework::Update(float /*deltaSeconds*/) {
    if (!hasAskedSupport && page != nullptr) {
        hasAskedSupport = true;
        if (WebXRFeed::Status() == WebXRStatus::Unknown) {
            page->CheckSupport();
        }
    }
    const WebXRStatus status = WebXRFeed::Status();
    const WebXRFrameReport& frame = WebXRFeed::LatestFrame();
    if (status != WebXRStatus::Running) {
        // Frames of an earlier session say nothing about the next one.
        sessionFloorFrame = frame.Number;
        // The feed's frame numbers run on across sessions. If frame 40 is the latest when a
        // session is not running, the next session's first applied frame is 41 or later.
        isFrameTracked = false;
    } else if (frame.Number > sessionFloorFrame && frame.Number != appliedFrame) {
        // Remembering the number keeps a frame that is still the latest on the next game update
        // from being converted twice.
        appliedFrame = frame.Number;
        ApplyFrame(frame);
    }
    SetState(StateFor(status, isFrameTracked));
    const bool shouldOffer = state == ARSessionState::Ready;
    // The page is called only when the answer changes, not on each update.
    if (shouldOffer != isOffering && page != nullptr) {
        isOffering = shouldOffer;
        page->OfferSession(shouldOffer);
    }
    CompleteChecks();
}

// Planes are refreshed even without a tracked viewer; the camera pose, field of view and centre
// hits need one.
void WebXRARFramework::ApplyFrame(const WebXRFrameReport& frame) {
    std::optional<Pose> viewer;
    if (frame.HasViewerPose && !frame.IsPoseEmulated) {
        viewer = WebXR::PoseFromWebXR(frame.ViewerPose);
    }
    isFrameTracked = viewer.has_value();

    // Planes: those the session no longer reports are gone; new ones count
    // only while detection is on.
    std::vector<ARPlane> current;
    std::vector<std::pair<std::uint32_t, ARPlaneId>> currentIds;
    for (const WebXRPlaneReport& report : frame.Planes) {
        const std::optional<Pose> centre = WebXR::PoseFromWebXR(report.Pose);
        std::optional<std::vector<Vector2>> outline = WebXR::OutlineFromWebXR(report.Outline);
        if (!centre || !outline) {
            continue;
        }
        const auto known = std::find_if(planeIds.begin(), planeIds.end(), [&](const auto& entry) {
            return entry.first == report.Id;
        });
        ARPlaneId id;
        if (known != planeIds.end()) {
            id = known->second;
        } else if (isDetecting) {
            // Numbers only count up, so a plane that vanishes and is reported again gets a new id.
            // With detection off, planes already known keep being updated.
            id = ARPlaneId{nextPlaneId++};
        } else {
            continue;
        }
        currentIds.emplace_back(report.Id, id);
        current.push_back(ARPlane{id, *centre, std::move(*outline)});
    }
    // Oldest first, as the interface promises: ids grow with age.
    std::vector<std::size_t> order(current.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // Sorts indices rather than planes: ids 7, 3, 5 give the order 1, 2, 0 and so the planes 3, 5,
    // 7.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return current[a].Id < current[b].Id; });
    planes.clear();
    for (const std::size_t i : order) {
        planes.push_back(std::move(current[i]));
    }
    planeIds = std::move(currentIds);

    // Cleared before the early return, so hits of an earlier frame do not survive lost tracking.
    centreHits.clear();
    if (!viewer) {
        return; // the camera keeps its last pose
    }
    trackedPose = *viewer;
    if (const std::optional<float> fov = WebXR::VerticalFieldOfView(frame.Projection)) {
        fieldOfView = fov;
    }

    // Infinity lets each hit pass the height test while no level plane is known. With the lowest
    // level plane at 0.0 m, a hit at 0.1 m stays and one at 0.7 m is dropped.
    float floorHeight = std::numeric_limits<float>::infinity();
    for (const ARPlane& plane : planes) {
        if (std::abs(plane.CenterPose.Up().y) >= MIN_LEVEL_NORMAL_Y) {
            floorHeight = std::min(floorHeight, plane.CenterPose.Position.y);
        }
    }
    for (const WebXR::PoseArray& report : frame.Hits) {
        const std::optional<Pose> hit = WebXR::PoseFromWebXR(report);
        if (!hit || hit->Position.y > floorHeight + FLOOR_TOLERANCE) {
            continue;
        }
        ARPlaneId planeId;
        const Vector3 toHit = hit->Position - trackedPose.Position;
        const float distance = glm::length(toHit);
        // A hit at the camera itself has no direction to divide out, so it keeps the default plane
        // id.
        if (distance > 0.0f) {
            const Ray ray{trackedPose.Position, toHit / distance};
            // A hit carries no plane of its own, so a ray from the camera through it looks for
            // one. A hit 2.0 m away matches a plane crossed at 2.1 m, since 0.1 is within the
            // tolerance.
            for (const ARRaycastHit& onPlane : RaycastPlanes(ray, planes)) {
                if (std::abs(onPlane.Distance - distance) <= FLOOR_TOLERANCE) {
                    planeId = onPlane.PlaneId;
                    break;
                }
            }
        }
        centreHits.push_back(ARRaycastHit{*hit, distance, planeId});
    }
    std::stable_sort(
        centreHits.begin(), centreHits.end(),
        [](const ARRaycastHit& a, const ARRaycastHit& b) { return a.Distance < b.Distance; });
}

void WebXRARFramework::SetState(ARSessionState newState) {
    if (newState == state) {
        return;
    }
    state = newState;
    // Raised after the assignment, so a handler that reads the state sees the new one.
    stateChanged.Raise(state);
}

// The list shares ownership, so a check stays alive until it is answered even if the caller drops
// it.
std::shared_ptr<const ARAvailabilityCheck> WebXRARFramework::CheckAvailability() {
    auto check = std::make_shared<ARAvailabilityCheck>();
    pendingChecks.push_back(PendingCheck{check, false});
    return check;
}

void WebXRARFramework::CompleteChecks() {
    const bool isAnswered =
        state != ARSessionState::None && state != ARSessionState::CheckingAvailability;
    std::erase_if(pendingChecks, [&](PendingCheck& pending) {
        // Never inside the call that started it: at the earliest on the
        // update after the one that saw it.
        if (!pending.hasWaitedAFrame) {
            pending.hasWaitedAFrame = true;
            return false;
        }
        if (!isAnswered) {
            return false;
        }
        // Completes with the current state, which may already be a session state when a session is
        // under way.
        pending.check->Complete(state);
        return true;
    });
}

std::vector<ARRaycastHit> WebXRARFramework::Raycast(const Vector2& screenPoint) const {
    if (state != ARSessionState::SessionTracking) {
        return {};
    }
    // Near the centre the stored hits are the whole answer: when they are empty, the planes are
    // not tried instead.
    if (glm::length(screenPoint - ScreenCentre()) <= CENTRE_TOLERANCE_PIXELS) {
        return centreHits;
    }
    PerspectiveCamera camera;
    camera.Position = trackedPose.Position;
    camera.Rotation = trackedPose.Rotation;
    // Until a tracked frame has supplied a field of view, the camera model's own default applies.
    if (fieldOfView) {
        camera.VerticalFieldOfView = *fieldOfView;
    }
    camera.ScreenWidth = static_cast<float>(Screen::width());
    camera.ScreenHeight = static_cast<float>(Screen::height());
    return RaycastPlanes(camera.ScreenPointToRay(screenPoint), planes);
}

std::vector<ARRaycastHit> WebXRARFramework::Raycast(const Ray& ray) const {
    if (state != ARSessionState::SessionTracking) {
        return {};
    }
    return RaycastPlanes(ray, planes);
}

} // namespace Engine
