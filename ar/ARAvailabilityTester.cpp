/*
 * Runs a routine that keeps checking AR availability until the session tracks, logging as it goes.
 * A restart request goes to the tester that started last, through the shared `instance`; when
 * there is none to use, it waits in `isRestartPending` for the next Start. ARState stands apart
 * from this loop and only logs the state at the time of the call.
 */
#include "ar/ARAvailabilityTester.h"

#include "engine/Debug.h"
#include "engine/DebugConsole.h"
#include "engine/ar/ARSession.h"

#include <memory>

void ARAvailabilityTester::InvokeRestartTesting() {
    // A tester already due for destruction is passed over like a missing one, so the request is
    // kept for the next tester to start.
    if (ARAvailabilityTester* tester = instance.Get();
        tester != nullptr && !tester->IsDestroyPending()) {
        tester->RestartTesting();
        return;
    }
    isRestartPending = true;
}

void ARAvailabilityTester::Start() {
    instance = this;
    // The console action holds this reference instead of `this` and looks the tester up when it
    // runs, so it does nothing once the tester is gone.
    Engine::ObjectRef<ARAvailabilityTester> self(this);
    Engine::DebugConsole::Instance().AddAction(RESTART_ACTION, [self] {
        if (ARAvailabilityTester* tester = self.Get()) {
            tester->RestartTesting();
        }
    });
    // The flag is no counter: several requests made before the start lead to one restart.
    if (isRestartPending) {
        isRestartPending = false;
        RestartTesting();
    }
}

void ARAvailabilityTester::OnDisable() {
    Engine::DebugConsole::Instance().RemoveAction(RESTART_ACTION);
}

void ARAvailabilityTester::RestartTesting() {
    // Without this stop, a second restart would leave two loops checking and logging side by side.
    StopAllRoutines();
    StartRoutine(IE_CheckAvailability());
}

Engine::ARSessionState ARAvailabilityTester::CurrentState() const {
    const Engine::ARSession* session = Engine::ARSession::FindFor(*this);
    // A missing session reads as None, which is not SessionTracking, so the check loop goes on.
    return session != nullptr ? session->sessionState() : Engine::ARSessionState::None;
}

Engine::RoutineTask ARAvailabilityTester::IE_CheckAvailability() {
    Engine::Debug::Log("State " + Engine::ToString(CurrentState()));
    // Only SessionTracking ends the loop; any other state, Unsupported included, leads to another
    // check once the last one is done.
    while (CurrentState() != Engine::ARSessionState::SessionTracking) {
        Engine::Debug::Log("Checking AR Availability on mobile device");
        Engine::ARSession* session = Engine::ARSession::FindFor(*this);
        std::shared_ptr<const Engine::ARAvailabilityCheck> check =
            session != nullptr ? session->framework().Session().CheckAvailability()
                               : Engine::ARSession::CheckAvailability();
        // Built before the co_yield: a temporary with captures in the yield
        // expression is destroyed twice by GCC 12's coroutines.
        Engine::YieldInstruction untilDone{Engine::WaitUntil{[check] { return check->IsDone(); }}};
        co_yield std::move(untilDone);
    }
}

void ARAvailabilityTester::ARState(Engine::ARSessionState /*changedState*/) {
    Engine::Debug::Log(ARStateMessage(CurrentState()));
}

std::string ARAvailabilityTester::ARStateMessage(Engine::ARSessionState state) {
    switch (state) {
    case Engine::ARSessionState::None:
        return "AR Session - No state?";
    case Engine::ARSessionState::Unsupported:
        return "AR Session - not available to this mobile device";
    case Engine::ARSessionState::CheckingAvailability:
        return "AR Session - Looking for availability";
    case Engine::ARSessionState::NeedsInstall:
        return "AR Session - needs to be installed in mobile device ";
    case Engine::ARSessionState::Installing:
        return "AR Session - Installing AR onto mobile device ";
    case Engine::ARSessionState::Ready:
        return "AR Session - supported by mobile device and ready to fire up ";
    case Engine::ARSessionState::SessionInitializing:
        return "AR session - is initializing ";
    case Engine::ARSessionState::SessionTracking:
        return "AR Session - is tracking";
    }
    // Reached only by a value that matches none of the cases above.
    return "AR Session - no switch worked for state: " + Engine::ToString(state);
}
