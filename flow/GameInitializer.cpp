/*
 * Finds the state machine on its own object at start and passes it to the stored function that
 * enters the first state.
 */
#include "flow/GameInitializer.h"

#include "engine/Debug.h"

void GameInitializer::Start() {
    // Stored before the checks, so StateMachine() works even without a first state.
    gameStateMachine = GetComponent<GameStateMachine>();
    GameStateMachine* machine = gameStateMachine.Get();
    if (machine == nullptr) {
        Engine::Debug::LogWarning("GameInitializer found no GameStateMachine on its object", this);
        return;
    }
    if (!startFirstState) {
        Engine::Debug::LogWarning("GameInitializer has no first state to enter", this);
        return;
    }
    startFirstState(*machine);
}
