#pragma once

#include "engine/Debug.h"
#include "flow/GameState.h"

#include <memory>
#include <type_traits>

// A state that must be entered with a record of type T (through
// GameStateMachine::StartState<State, T>). Entered without one, it still
// becomes current but only logs a warning. A state entered "with no record"
// on purpose receives nullptr. Subclasses override Enter(std::shared_ptr<T>).
template <class T>
class GameStateWithData : public GameState {
    static_assert(std::is_base_of_v<GameState::StateData, T>,
                  "the record type derives from GameState::StateData");

public:
    using StateDataType = T;

    void Enter() final {
        Engine::Debug::LogWarning(
            "Trying to access a StateWithData without giving the data! Aborting...", this);
    }
    virtual void Enter(std::shared_ptr<T> stateData) = 0;
};
