/*
 * Takes the player from the AR warning to a confirmed play area as a chain of callbacks. Each step
 * hands the next one to a screen or an AR component, so control returns here only when one of them
 * reports back. Agreeing builds the rig, a placed area is remembered for the corner walk, and the
 * confirmed area's monitor goes into the next state's record. Cancels lead back to
 * StartScanningProcess, which reuses the rig. Rig and area are held as references that can become
 * empty, so steps look them up again before using them.
 */
#include "flow/ScanningState.h"

#include "ar/ARAvailabilityTester.h"
#include "ar/ChallengeInitializer.h"
#include "ar/ChallengeMonitor.h"
#include "ar/HitCornerAssignment.h"
#include "ar/PlayerController.h"
#include "common/Audio.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "flow/GameStateMachine.h"
#include "flow/GroupFlow.h"
#include "flow/LeaveGroup.h"
#include "flow/StateCallback.h"
#include "flow/WaitForGameStartState.h"
#include "screens/ARWarningScreen.h"
#include "screens/ConfirmAreaScreen.h"
#include "screens/SelectAreaScreen.h"

#include <utility>

void ScanningState::Enter(std::shared_ptr<ScanningStateData> data) {
    stateData = std::move(data);
    // Both group listeners are set before the early return below, so they also cover an entry that
    // skips the warning.
    GroupFlow::GoHomeWhenRejoinRefused(*this);
    GroupFlow::ShowResultsWhenGroupFinishes(*this);
    Common::Audio::Instance().PlayMusic(Common::Audio::Music::Scanning);
    // Exit leaves this reference set. While the rig lives, a later entry goes straight to
    // placement, with no second warning and no second rig.
    if (challengeInitializer) {
        StartScanningProcess();
        return;
    }
    if (ARWarningScreen* screen = ARWarningScreen::Instance()) {
        screen->Activate(StateCallback::WhileCurrent(
            *this, [](ScanningState& state) { state.OnARWarningAgreed(); }));
    }
}

void ScanningState::Exit() {
    if (SelectAreaScreen* screen = SelectAreaScreen::Instance()) {
        screen->Deactivate();
    }
    // Left before the area was confirmed (the group ended, or was lost):
    // neither the placement nor the corner walk goes on behind later screens.
    if (ChallengeInitializer* initializer = challengeInitializer.Get()) {
        initializer->DisableMovement();
    }
    // On the normal way out the confirm step has already stopped the walk, and the area may also
    // be placed but not yet confirmed. Only a walk that is still running is stopped here.
    if (HitCornerAssignment* area = scanAreaAssignment.Get(); area && area->IsAssignmentActive()) {
        area->StopAssignment(true);
    }
}

void ScanningState::OnARWarningAgreed() {
    if (challengeInitializer) {
        // Agreed twice (the warning was shown again): the rig stays the one.
        StartScanningProcess();
        return;
    }
    if (!arTemplate) {
        Engine::Debug::LogWarning("No AR rig template is set on the ScanningState", this);
        return;
    }
    Engine::GameObject& rig = scene().Instantiate(arTemplate);
    challengeInitializer = rig.GetComponent<ChallengeInitializer>();
    playerController = rig.GetComponent<PlayerController>();
    if (!challengeInitializer || !playerController) {
        Engine::Debug::LogWarning(
            "The AR rig has no ChallengeInitializer or PlayerController on its top object", this);
        return;
    }
    // Reached once for each rig built, because the branch for an existing rig returns earlier.
    ARAvailabilityTester::InvokeRestartTesting();
    StartScanningProcess();
}

// Runs for the first placement, for a later entry with the rig in place and after each cancel. It
// therefore sets the size, the player and both callbacks anew each time and relies on nothing from
// the previous attempt.
void ScanningState::StartScanningProcess() {
    ChallengeInitializer* initializer = challengeInitializer.Get();
    PlayerController* controller = playerController.Get();
    // An entry without a record ends here too, since the area size is read from it.
    if (initializer == nullptr || controller == nullptr || !stateData) {
        Engine::Debug::LogWarning("The AR rig is gone; the play area cannot be placed", this);
        return;
    }
    initializer->Initialize(stateData->AreaSize, controller->Player());
    // Set before PlaceArea, so that the handler is in place when the placement begins.
    initializer->onARUnavailable =
        StateCallback::WhileCurrent(*this, [](ScanningState& state) { state.OnARUnavailable(); });
    initializer->PlaceArea(StateCallback::WhileCurrent(
        *this, [](ScanningState& state, HitCornerAssignment& area) { state.OnAreaPlaced(area); }));
    if (SelectAreaScreen* screen = SelectAreaScreen::Instance()) {
        screen->Activate();
    }
}

void ScanningState::OnARUnavailable() {
    if (SelectAreaScreen* screen = SelectAreaScreen::Instance()) {
        screen->ShowARUnavailable(StateCallback::WhileCurrent(
            *this, [](ScanningState& state) { LeaveGroupForHome(state); }));
    }
}

void ScanningState::OnAreaPlaced(HitCornerAssignment& area) {
    if (SelectAreaScreen* screen = SelectAreaScreen::Instance()) {
        screen->ShowConfirmButton(StateCallback::WhileCurrent(
            *this, [](ScanningState& state) { state.OnAreaConfirmed(); }));
    }
    // The confirmation, the cancel and Exit all work on this reference. A new placement replaces
    // it, so they act on the latest area.
    scanAreaAssignment = area;
}

void ScanningState::OnAreaConfirmed() {
    HitCornerAssignment* area = scanAreaAssignment.Get();
    PlayerController* controller = playerController.Get();
    // Placement ends before the area is checked, so it stops even when the area is gone and no
    // walk can start.
    if (ChallengeInitializer* initializer = challengeInitializer.Get()) {
        initializer->DisableMovement();
    }
    if (area == nullptr || controller == nullptr) {
        return;
    }
    area->StartAssignment(controller->Player(),
                          StateCallback::WhileCurrent(
                              *this, [](ScanningState& state) { state.OnAllCornersReached(); }),
                          StateCallback::WhileCurrent(*this, [](ScanningState& state) {
                              state.OnCornerAssignmentCancelled();
                          }));
}

void ScanningState::OnAllCornersReached() {
    if (ConfirmAreaScreen* screen = ConfirmAreaScreen::Instance()) {
        // The second callback, for a rejected area, goes directly to a new placement. A cancel
        // during the walk takes the route through OnCornerAssignmentCancelled instead.
        screen->Activate(
            StateCallback::WhileCurrent(
                *this, [](ScanningState& state) { state.OnPlayerConfirmedScannedArea(); }),
            StateCallback::WhileCurrent(
                *this, [](ScanningState& state) { state.StartScanningProcess(); }));
    }
}

void ScanningState::OnCornerAssignmentCancelled() {
    if (HitCornerAssignment* area = scanAreaAssignment.Get()) {
        // Passes false, where the confirmation and Exit pass true: here the walk was given up and
        // a new placement follows at once.
        area->StopAssignment(false);
    }
    StartScanningProcess();
}

void ScanningState::OnPlayerConfirmedScannedArea() {
    HitCornerAssignment* area = scanAreaAssignment.Get();
    if (area == nullptr) {
        Engine::Debug::LogWarning("The play area is gone; it cannot be confirmed", this);
        return;
    }
    area->StopAssignment(true);
    // The monitor sits on the same object as the corner assignment, so it belongs to exactly the
    // area the player walked and confirmed.
    Engine::ObjectRef<ChallengeMonitor> monitor = area->GetComponent<ChallengeMonitor>();
    if (GameStateMachine* machine = stateMachine()) {
        machine->StartState<WaitForGameStartState>(
            std::make_shared<WaitForGameStartState::WaitForGameStartStateData>(monitor,
                                                                               playerController),
            true);
    }
}
