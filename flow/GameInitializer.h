#pragma once

#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "flow/GameStateMachine.h"

#include <functional>

// Enters the game flow's first state when the scene starts, so that the first
// frame already has a current state. It sits on the machine's object. The
// game scene sets the first state when it builds the object:
//
//     initializer.SetFirstState<SettingsState>();
//
// (the flow's states live above this library, so it cannot name them itself).
// Without a first state, or without a machine on its object, Start logs a
// warning and no state is entered. Main loop only.
class GameInitializer : public Engine::Component {
public:
    // Start will call StartState<T>(clearQueue: true).
    template <class T>
    void SetFirstState() {
        static_assert(std::is_base_of_v<GameState, T>, "T is a GameState");
        startFirstState = [](GameStateMachine& machine) { machine.StartState<T>(true); };
    }
    bool HasFirstState() const { return static_cast<bool>(startFirstState); }

    // The machine found at start; nullptr before.
    GameStateMachine* StateMachine() const { return gameStateMachine.Get(); }

protected:
    void Start() override;

private:
    Engine::ObjectRef<GameStateMachine> gameStateMachine;
    std::function<void(GameStateMachine&)> startFirstState;
};
