/*
 * Places the play area as a small state machine: the public PlaceArea starts the wait for ground,
 * the first hit moves on to ConfirmArea, and DisableMovement ends it. Update casts the ray and
 * hands each hit to the private PlaceArea, which creates the area if needed, moves and turns it,
 * and on the first hit lays it out and reports it. Misses before that lead to the surface hint or
 * the report that AR is unavailable. Initialize has to come before the first hit, as the layout
 * uses its size and the turn uses its player.
 */
#include "ar/ChallengeInitializer.h"

#include "ar/ARPlatform.h"
#include "ar/ARScreens.h"
#include "ar/ChallengeMonitor.h"
#include "ar/HitCornerAssignment.h"
#include "ar/MobileAreaRaycaster.h"
#include "ar/VectorText.h"
#include "ar/WindowsAreaRaycaster.h"
#include "engine/Debug.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/ar/ARSession.h"
#include "engine/physics/Camera.h"

#include <optional>
#include <utility>

namespace {

// Below this horizontal length the camera stands right above the hit and
// the direction away from it is undefined.
constexpr float MIN_HORIZONTAL_LENGTH = 1e-4f;

// How far, in metres and in what steps, the desktop may move the area past
// the aim for it to be seen whole.
constexpr float MAX_VIEW_PUSH = 100.0f;
constexpr float VIEW_PUSH_STEP = 0.1f;
// Fractions of the screen kept clear of the area: the sides, and the top and
// bottom where the placement screens show their text and buttons.
constexpr float VIEW_SIDE_MARGIN = 0.05f;
constexpr float VIEW_TOP_MARGIN = 0.2f;
constexpr float VIEW_BOTTOM_MARGIN = 0.15f;

// Whether every corner of a `size` area at `centre`, turned by `rotation`,
// lies in front of the camera and within the screen's margins.
bool IsSeenWhole(const Engine::Camera& camera, Engine::Vector3 centre, Engine::Quaternion rotation,
                 Engine::Vector2 size) {
    const float width = static_cast<float>(Engine::Screen::width());
    const float height = static_cast<float>(Engine::Screen::height());
    // Testing the corners is enough: the area is flat and convex, so when all four are in front of
    // the camera and within the margins, so is everything between them.
    for (const float x : {-0.5f, 0.5f}) {
        for (const float z : {-0.5f, 0.5f}) {
            const Engine::Vector3 corner =
                centre + rotation * Engine::Vector3{x * size.x, 0.0f, z * size.y};
            const std::optional<Engine::Vector3> seen = camera.WorldToScreenPoint(corner);
            // Screen y grows upwards, so the bottom margin gives the lower limit. On a 1920 by
            // 1080 screen a corner must lie within x 96 to 1824 and y 162 to 864. Depth is tested
            // as well, because a point behind the camera can still project to coordinates on the
            // screen.
            if (!seen || seen->z <= 0.0f || seen->x < width * VIEW_SIDE_MARGIN ||
                seen->x > width * (1.0f - VIEW_SIDE_MARGIN) ||
                seen->y < height * VIEW_BOTTOM_MARGIN ||
                seen->y > height * (1.0f - VIEW_TOP_MARGIN)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

// The chosen raycaster is kept twice: as a component reference that tells whether it still exists,
// and as the interface used for casting. The other one's whole object is destroyed, with
// everything else on it.
void ChallengeInitializer::Awake() {
    if (ARPlatform::IsDesktop()) {
        areaRaycasterComponent = windowsAreaRaycaster.Get();
        areaRaycaster = windowsAreaRaycaster.Get();
        if (MobileAreaRaycaster* unused = mobileAreaRaycaster.Get()) {
            scene().Destroy(unused->gameObject());
        }
    } else {
        areaRaycasterComponent = mobileAreaRaycaster.Get();
        areaRaycaster = mobileAreaRaycaster.Get();
        if (WindowsAreaRaycaster* unused = windowsAreaRaycaster.Get()) {
            scene().Destroy(unused->gameObject());
        }
    }
}

IAreaRaycaster* ChallengeInitializer::AreaRaycaster() const {
    // The raw pointer cannot show that its object is gone, so the component reference is asked
    // first.
    return areaRaycasterComponent ? areaRaycaster : nullptr;
}

// A new size takes effect at the first hit of the next placement; an area already laid out keeps
// its size until then.
void ChallengeInitializer::Initialize(Engine::Vector2 areaSize, PlayerRef player) {
    scanAreaSize = areaSize;
    this->player = std::move(player);
    Engine::Debug::Log("Scan area: " + ToVectorText(areaSize));
}

// Calling this during a placement starts it over with a new callback, a new waiting time and a new
// chance to report unavailable AR. An area from before stays where it is until the next hit.
void ChallengeInitializer::PlaceArea(std::function<void(HitCornerAssignment&)> onAreaPlaced) {
    this->onAreaPlaced = std::move(onAreaPlaced);
    SetPlaneDetection(true);
    scanningState = ScanningState::PlaceArea;
    placeAreaStartTime = Engine::Time::time();
    hasReportedUnavailable = false;
}

void ChallengeInitializer::DisableMovement() {
    SetPlaneDetection(false);
    scanningState = ScanningState::None;
}

void ChallengeInitializer::Update() {
    if (scanningState != ScanningState::PlaceArea && scanningState != ScanningState::ConfirmArea) {
        return;
    }
    IAreaRaycaster* raycaster = AreaRaycaster();
    const Engine::Vector2 centre{static_cast<float>(Engine::Screen::width()) * 0.5f,
                                 static_cast<float>(Engine::Screen::height()) * 0.5f};
    Engine::Vector3 groundPosition{0.0f, 0.0f, 0.0f};
    if (raycaster != nullptr && raycaster->Raycast(centre, groundPosition)) {
        PlaceArea(groundPosition);
        return;
    }
    // Once the area is placed, a missed ray leaves it at its last hit.
    if (scanningState != ScanningState::PlaceArea) {
        return;
    }
    // A repeated availability check passes through CheckingAvailability:
    // once found unavailable, the placement stays so.
    if (hasReportedUnavailable || IsARUnavailable()) {
        if (!hasReportedUnavailable) {
            // Set before the call, so that a PlaceArea made from the callback can clear it for the
            // new placement.
            hasReportedUnavailable = true;
            if (onARUnavailable) {
                // Called through a copy, as the callback may replace onARUnavailable and would
                // otherwise destroy the function that is running.
                std::function<void()> callback = onARUnavailable;
                callback();
            }
        }
        return;
    }
    if (Engine::Time::time() - placeAreaStartTime >= minGroundDetectionTime) {
        ARScreens::ShowSurfaceHint();
    }
}

bool ChallengeInitializer::IsARUnavailable() {
    if (ARPlatform::IsDesktop()) {
        return false;
    }
    // The rig's session lives as long as the rig: found once, not every frame.
    if (!arSession) {
        arSession = Engine::ARSession::FindFor(*this);
    }
    const Engine::ARSession* session = arSession.Get();
    // No session counts as available, and the search is repeated on the next call.
    return session != nullptr && session->sessionState() == Engine::ARSessionState::Unsupported;
}

void ChallengeInitializer::PlaceArea(Engine::Vector3 position) {
    if (!scanAreaAssignment) {
        if (!areaTemplate) {
            Engine::Debug::LogError("No area template set on the ChallengeInitializer", this);
            return;
        }
        Engine::GameObject& created = scene().Instantiate(areaTemplate, nullptr);
        scanAreaAssignment = created.GetComponent<HitCornerAssignment>();
        if (!scanAreaAssignment) {
            Engine::Debug::LogError("The area template has no HitCornerAssignment", this);
            // The reference stays empty here, so the next hit tries the template again.
            scene().Destroy(created);
            return;
        }
    }
    HitCornerAssignment& area = *scanAreaAssignment;
    Engine::Transform& areaTransform = area.transform();
    areaTransform.SetPosition(position);
    if (const IPlayer* source = player.Get()) {
        const Engine::Vector3 away = position - source->Position();
        // Leaving out the height difference keeps the area level: a player at (0, 1.5, 0) and a
        // hit at (2, 0, 3) give (2, 0, 3).
        const Engine::Vector3 horizontal{away.x, 0.0f, away.z};
        // Straight above the hit the area keeps the turn it had.
        if (glm::length(horizontal) >= MIN_HORIZONTAL_LENGTH) {
            areaTransform.SetRotation(
                Engine::Transform::LookRotation(horizontal, Engine::VECTOR3_UP));
            if (ARPlatform::IsDesktop()) {
                areaTransform.SetPosition(
                    CentreInDesktopView(position, glm::normalize(horizontal)));
            }
        }
    }
    // Everything above is repeated for each hit; what follows is done once per placement.
    if (scanningState != ScanningState::PlaceArea) {
        return;
    }
    // Changed before the callback runs, so that a state set from there by DisableMovement or
    // PlaceArea is not overwritten.
    scanningState = ScanningState::ConfirmArea;
    area.Initialize(scanAreaSize);
    if (ChallengeMonitor* monitor = area.GetComponent<ChallengeMonitor>()) {
        monitor->InitializeAreaSize(scanAreaSize);
    }
    if (onAreaPlaced) {
        std::function<void(HitCornerAssignment&)> callback = onAreaPlaced;
        callback(area);
    }
}

Engine::Vector3 ChallengeInitializer::CentreInDesktopView(Engine::Vector3 hit,
                                                          Engine::Vector3 away) const {
    const WindowsAreaRaycaster* raycaster = windowsAreaRaycaster.Get();
    const Engine::Camera* camera = raycaster != nullptr ? raycaster->camera.Get() : nullptr;
    if (camera == nullptr) {
        return hit;
    }
    const Engine::Quaternion rotation = Engine::Transform::LookRotation(away, Engine::VECTOR3_UP);
    // The hit itself is tried first, then points one step further each time, so the first that
    // fits is the nearest to within a step. With a hit at z = 2 and away = (0, 0, 1), the centres
    // are at z = 2, 2.1, 2.2 and so on.
    for (float push = 0.0f; push <= MAX_VIEW_PUSH; push += VIEW_PUSH_STEP) {
        const Engine::Vector3 centre = hit + away * push;
        if (IsSeenWhole(*camera, centre, rotation, scanAreaSize)) {
            return centre;
        }
    }
    return hit;
}

void ChallengeInitializer::SetPlaneDetection(bool isDetecting) const {
    if (Engine::ARPlaneManager* manager = planeManager.Get()) {
        manager->SetEnabled(isDetecting);
    }
}
