/*
 * Gathers the states on its object at creation and moves the game between them, at most one being
 * current. Each entry, direct or queued, goes through BeginEntry, which ends the old state before
 * the header's templates call Enter on the new one. Update then runs whichever state is current.
 * States are held as ObjectRef, so a destroyed one reads as null and is passed over.
 */
#include "flow/GameStateMachine.h"

#include "connection/ClientConnection.h"
#include "engine/Debug.h"

#include <utility>

void GameStateMachine::Awake() {
    ClientConnection* connection = GetComponentInChildren<ClientConnection>();
    if (connection == nullptr) {
        Engine::Debug::LogWarning(
            "GameStateMachine found no ClientConnection on its object or below; the states cannot "
            "reach the server",
            this);
    }
    gameStates.clear();
    for (GameState* state : GetComponents<GameState>()) {
        gameStates.emplace_back(state);
    }
    for (const auto& state : gameStates) {
        state->Initialize(this, connection);
    }
    stateQueue.clear();
}

void GameStateMachine::Update() {
    if (GameState* current = currentState.Get()) {
        current->Run();
    }
}

void GameStateMachine::ContinueQueue() {
    if (stateQueue.empty()) {
        return;
    }
    std::function<void()> transition = std::move(stateQueue.front());
    stateQueue.pop_front();
    transition();
}

void GameStateMachine::ClearQueue() {
    stateQueue.clear();
}

std::string GameStateMachine::CurrentStateName() const {
    const GameState* current = currentState.Get();
    return current != nullptr ? current->TypeName() : std::string();
}

std::vector<GameState*> GameStateMachine::GameStates() const {
    std::vector<GameState*> states;
    for (const auto& state : gameStates) {
        if (GameState* live = state.Get()) {
            states.push_back(live);
        }
    }
    return states;
}

GameState* GameStateMachine::BeginEntry(const std::type_info& requested,
                                        const std::string& requestedName) {
    GameState* found = nullptr;
    for (const auto& state : gameStates) {
        GameState* candidate = state.Get();
        if (candidate != nullptr && typeid(*candidate) == requested) {
            found = candidate;
            break;
        }
    }
    // Checked before anything is exited, so a failed request leaves the current state running.
    if (found == nullptr) {
        Engine::Debug::LogWarning(
            "Unknown state of type: " + requestedName + ", can't enter this state!", this);
        return nullptr;
    }
    if (debugLogStateTransitions) {
        Engine::Debug::Log("Entering next state: " + found->TypeName(), this);
    }
    if (GameState* previous = currentState.Get()) {
        previous->Exit();
        // Cleared after Exit, so Exit can still use the subscription, and before Enter, so new
        // subscriptions survive even when the same state is entered again.
        previous->Subscription().Clear();
    }
    // Set before Enter runs, so a state that starts another from its own Enter is exited like any
    // other.
    currentState = found;
    return found;
}
