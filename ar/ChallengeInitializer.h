#pragma once

#include "ar/IPlayer.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ObjectRef.h"
#include "engine/Scene.h"
#include "engine/ar/ARPlaneManager.h"
#include "engine/ar/ARSession.h"

#include <cstdint>
#include <functional>

class HitCornerAssignment;
class IAreaRaycaster;
class MobileAreaRaycaster;
class WindowsAreaRaycaster;

// Places the play area on the floor, on the AR rig: every frame while placing,
// the ray through the screen centre is cast against the ground, and the area
// follows the hit, level and turned so that its +z points horizontally away
// from the player. The first hit of a placement creates the area (once per
// rig), lays it out and reports it; the area keeps following until
// DisableMovement. On the desktop, whose view the player cannot widen by
// stepping back with the phone, the area goes along the aim as far as it must
// for all of it to be seen. Main loop only.
class ChallengeInitializer : public Engine::Component {
public:
    enum class ScanningState : std::int32_t {
        None = 0,        // not placing
        PlaceArea = 1,   // waiting for the first ground hit
        ConfirmArea = 2, // placed; follows the aim until confirmed
    };

    // Builds the play-area object with HitCornerAssignment and ChallengeMonitor.
    Engine::Template areaTemplate;
    Engine::ObjectRef<Engine::ARPlaneManager> planeManager; // on while placing
    float minGroundDetectionTime{3.0f}; // seconds without a hit before the surface hint
    Engine::ObjectRef<WindowsAreaRaycaster> windowsAreaRaycaster; // the desktop's
    Engine::ObjectRef<MobileAreaRaycaster> mobileAreaRaycaster;   // the phone's
    // Called once per placement, in place of the surface hint, when the
    // phone's AR session finds that the device cannot run AR: no floor will
    // ever be found, so the caller offers the way back.
    std::function<void()> onARUnavailable;

    // Size of the area (x = width, y = depth, metres) and the player whose
    // position turns it. Logs "Scan area: (w, d)".
    void Initialize(Engine::Vector2 areaSize, PlayerRef player);
    // Starts (or restarts) a placement with plane detection on. The first
    // ground hit lays the area out and calls onAreaPlaced.
    void PlaceArea(std::function<void(HitCornerAssignment&)> onAreaPlaced);
    // Freezes the area where it is and stops plane detection.
    void DisableMovement();

    ScanningState state() const { return scanningState; }
    // The area object; none before the first ground hit of this rig.
    HitCornerAssignment* ScanAreaAssignment() const { return scanAreaAssignment.Get(); }
    // The raycaster chosen for the platform; none when the template left it out.
    IAreaRaycaster* AreaRaycaster() const;

protected:
    void Awake() override;
    void Update() override;

private:
    void PlaceArea(Engine::Vector3 position);
    // The centre nearest to `hit`, along the horizontal direction `away`, from
    // which the whole area is seen by the desktop camera; `hit` itself when
    // none within reach is.
    Engine::Vector3 CentreInDesktopView(Engine::Vector3 hit, Engine::Vector3 away) const;
    void SetPlaneDetection(bool isDetecting) const;
    bool IsARUnavailable();

    Engine::ObjectRef<Engine::Component> areaRaycasterComponent; // keeps areaRaycaster alive
    IAreaRaycaster* areaRaycaster{nullptr};
    PlayerRef player;
    Engine::Vector2 scanAreaSize{0.0f, 0.0f};
    std::function<void(HitCornerAssignment&)> onAreaPlaced;
    ScanningState scanningState{ScanningState::None};
    Engine::ObjectRef<HitCornerAssignment> scanAreaAssignment;
    float placeAreaStartTime{0.0f};
    bool hasReportedUnavailable{false}; // in this placement
    Engine::ObjectRef<Engine::ARSession> arSession;
};
