#pragma once

#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "engine/TypeName.h"
#include "flow/GameState.h"
#include "flow/GameStateWithData.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

class ClientConnection;

// The game flow's one state machine, a component on the object that carries
// every state. When created it gathers the GameState components of its own
// object (in component order) and hands each itself and the first
// ClientConnection on its object or below. Every frame it runs the current
// state. States are found by their exact class: a subclass of the requested
// class does not match. Main loop only.
//
// The queue holds pending transitions that run only when ContinueQueue is
// called, one per call; the game's own states never queue.
class GameStateMachine : public Engine::Component {
public:
    // Set in the scene: log every state entry.
    bool debugLogStateTransitions{false};

    // Enters T now; then, if clearQueue, drops every pending transition
    // (including any that T's Enter queued).
    template <class T>
    void StartState(bool clearQueue = true);
    // Enters T with the record now (nullptr: the entry with no record). S is
    // T's record type unless given.
    template <class T, class S = typename T::StateDataType>
    void StartState(std::type_identity_t<std::shared_ptr<S>> stateData, bool clearQueue = true);
    // Queues the entry of T; runs the oldest pending one at once if asked.
    template <class T>
    void QueueState2(bool immediateContinue = false);
    // Queues the entry of T with the record given now.
    template <class T, class S = typename T::StateDataType>
    void QueueState(std::type_identity_t<std::shared_ptr<S>> stateData,
                    bool immediateContinue = false);
    // Runs the oldest pending transition, if any. It leaves the queue before
    // it runs, so the entered state may change the queue safely.
    void ContinueQueue();
    void ClearQueue();
    bool CanContinueQueue() const { return !stateQueue.empty(); }

    // Whether a state is current and its exact class is T.
    template <class T>
    bool StateIsActive() const;

    template <class T>
    void EnterState();
    template <class T, class S = typename T::StateDataType>
    void EnterState(std::type_identity_t<std::shared_ptr<S>> stateData);

    // nullptr before the first entry.
    GameState* CurrentState() const { return currentState.Get(); }
    // The current state's class name ("SettingsState"); empty before the first entry.
    std::string CurrentStateName() const;
    // The states gathered at creation, in component order.
    std::vector<GameState*> GameStates() const;

protected:
    void Awake() override;
    void Update() override;

private:
    // Steps before the new state's Enter: finds the state of exactly
    // `requested` (or logs and returns nullptr), logs the entry if asked,
    // exits the current state and makes the found one current.
    GameState* BeginEntry(const std::type_info& requested, const std::string& requestedName);

    std::vector<Engine::ObjectRef<GameState>> gameStates;
    Engine::ObjectRef<GameState> currentState;
    std::deque<std::function<void()>> stateQueue; // oldest first
};

template <class T>
void GameStateMachine::StartState(bool clearQueue) {
    EnterState<T>();
    if (clearQueue) {
        ClearQueue();
    }
}

template <class T, class S>
void GameStateMachine::StartState(std::type_identity_t<std::shared_ptr<S>> stateData,
                                  bool clearQueue) {
    EnterState<T, S>(std::move(stateData));
    if (clearQueue) {
        ClearQueue();
    }
}

template <class T>
void GameStateMachine::QueueState2(bool immediateContinue) {
    static_assert(std::is_base_of_v<GameState, T>, "T is a GameState");
    stateQueue.push_back([this] { EnterState<T>(); });
    if (immediateContinue) {
        ContinueQueue();
    }
}

template <class T, class S>
void GameStateMachine::QueueState(std::type_identity_t<std::shared_ptr<S>> stateData,
                                  bool immediateContinue) {
    static_assert(std::is_base_of_v<GameStateWithData<S>, T>, "T is a GameStateWithData<S>");
    stateQueue.push_back([this, stateData = std::move(stateData)] { EnterState<T, S>(stateData); });
    if (immediateContinue) {
        ContinueQueue();
    }
}

template <class T>
bool GameStateMachine::StateIsActive() const {
    const GameState* current = currentState.Get();
    return current != nullptr && typeid(*current) == typeid(T);
}

template <class T>
void GameStateMachine::EnterState() {
    static_assert(std::is_base_of_v<GameState, T>, "T is a GameState");
    if (GameState* found = BeginEntry(typeid(T), Engine::TypeNameOf<T>())) {
        found->Enter();
    }
}

template <class T, class S>
void GameStateMachine::EnterState(std::type_identity_t<std::shared_ptr<S>> stateData) {
    static_assert(std::is_base_of_v<GameStateWithData<S>, T>, "T is a GameStateWithData<S>");
    if (GameState* found = BeginEntry(typeid(T), Engine::TypeNameOf<T>())) {
        // The found state's exact class is T, so this downcast is sound.
        static_cast<GameStateWithData<S>*>(static_cast<T*>(found))->Enter(std::move(stateData));
    }
}
