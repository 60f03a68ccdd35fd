#pragma once

#include "engine/ObjectRef.h"
#include "engine/Scene.h"
#include "flow/GameStateWithData.h"
#include "flow/records/ScanningStateData.h"

#include <memory>

class ChallengeInitializer;
class HitCornerAssignment;
class PlayerController;

// Leads the player from the scan echo to a confirmed play area: the AR
// warning on the first scan (the rig is created when the player agrees and
// kept for the rest of the run), placing the area on the detected floor,
// walking its four corners and confirming it. Any cancel starts the
// placement again. The confirmed area's ChallengeMonitor and the rig's
// PlayerController go on to WaitForGameStartState. Registers no packet
// listeners. Main loop only.
class ScanningState : public GameStateWithData<ScanningStateData> {
public:
    using ScanningStateData = ::ScanningStateData;

    // Set in the scene: builds the AR rig, with its ChallengeInitializer and
    // PlayerController on the rig's top object.
    Engine::Template arTemplate;

    using GameStateWithData::Enter;
    void Enter(std::shared_ptr<ScanningStateData> stateData) override;
    void Exit() override;

    // The rig's parts; none before the first agreed AR warning.
    ChallengeInitializer* GetChallengeInitializer() const { return challengeInitializer.Get(); }
    PlayerController* GetPlayerController() const { return playerController.Get(); }
    // The area of the last placement; none before the first ground hit.
    HitCornerAssignment* ScanAreaAssignment() const { return scanAreaAssignment.Get(); }

private:
    void OnARWarningAgreed();
    // Also the restart after every cancel.
    void StartScanningProcess();
    // The device cannot run AR: the select-area screen says so and offers
    // the way home, out of the group.
    void OnARUnavailable();
    void OnAreaPlaced(HitCornerAssignment& area);
    void OnAreaConfirmed();
    void OnAllCornersReached();
    void OnCornerAssignmentCancelled();
    void OnPlayerConfirmedScannedArea();

    std::shared_ptr<ScanningStateData> stateData;
    Engine::ObjectRef<ChallengeInitializer> challengeInitializer;
    Engine::ObjectRef<PlayerController> playerController;
    Engine::ObjectRef<HitCornerAssignment> scanAreaAssignment;
};
