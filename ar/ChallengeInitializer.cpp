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

#include <utility>

namespace {

// Below this horizontal length the camera stands right above the hit and
// the direction away from it is undefined.
constexpr float MIN_HORIZONTAL_LENGTH = 1e-4f;

} // namespace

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
    return areaRaycasterComponent ? areaRaycaster : nullptr;
}

void ChallengeInitializer::Initialize(Engine::Vector2 areaSize, PlayerRef player) {
    scanAreaSize = areaSize;
    this->player = std::move(player);
    Engine::Debug::Log("Scan area: " + ToVectorText(areaSize));
}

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
    if (scanningState != ScanningState::PlaceArea) {
        return;
    }
    // A repeated availability check passes through CheckingAvailability:
    // once found unavailable, the placement stays so.
    if (hasReportedUnavailable || IsARUnavailable()) {
        if (!hasReportedUnavailable) {
            hasReportedUnavailable = true;
            if (onARUnavailable) {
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

bool ChallengeInitializer::IsARUnavailable() const {
    if (ARPlatform::IsDesktop()) {
        return false;
    }
    const Engine::ARSession* session = Engine::ARSession::FindFor(*this);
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
            scene().Destroy(created);
            return;
        }
    }
    HitCornerAssignment& area = *scanAreaAssignment;
    Engine::Transform& areaTransform = area.transform();
    areaTransform.SetPosition(position);
    if (const IPlayer* source = player.Get()) {
        const Engine::Vector3 away = position - source->Position();
        const Engine::Vector3 horizontal{away.x, 0.0f, away.z};
        // Straight above the hit the area keeps the turn it had.
        if (glm::length(horizontal) >= MIN_HORIZONTAL_LENGTH) {
            areaTransform.SetRotation(
                Engine::Transform::LookRotation(horizontal, Engine::VECTOR3_UP));
        }
    }
    if (scanningState != ScanningState::PlaceArea) {
        return;
    }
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

void ChallengeInitializer::SetPlaneDetection(bool isDetecting) const {
    if (Engine::ARPlaneManager* manager = planeManager.Get()) {
        manager->SetEnabled(isDetecting);
    }
}
