#pragma once

#include "engine/ObjectRef.h"
#include "flow/GameStateMachine.h"

#include <functional>
#include <type_traits>
#include <utility>

// Callbacks that a state hands to screens and AR components. Those outlive
// the state's turn (a screen keeps its callback until it is activated
// again), so a callback that arrives after the state was left, or after
// its component was destroyed, is dropped instead of acting on a state that
// no longer leads the flow. Main loop only.
class StateCallback {
public:
    StateCallback() = delete;

    // handler(state, args...) runs only while `state` is alive and current.
    template <class State, class Handler>
    static auto WhileCurrent(State& state, Handler handler) {
        return
            [self = Engine::ObjectRef<State>(state), handler = std::move(handler)](auto&&... args) {
                State* live = self.Get();
                if (live == nullptr || !IsCurrent(*live)) {
                    return;
                }
                handler(*live, std::forward<decltype(args)>(args)...);
            };
    }

    static bool IsCurrent(const GameState& state) {
        const GameStateMachine* machine = state.stateMachine();
        return machine != nullptr && machine->CurrentState() == &state;
    }
};
