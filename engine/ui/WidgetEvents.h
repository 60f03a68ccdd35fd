#pragma once

#include "engine/ObjectRef.h"
#include "support/HandlerList.h"

#include <functional>
#include <type_traits>

namespace Engine::UI {

// The one way a component listens to a widget's event (a button's onClick,
// a field's onValueChanged): the handler, a member function of `target` that
// takes the event's arguments or none, runs only while `target` lives, so
// neither side has to remove it when the other goes first. Main loop only.
template <class T, class Handler, class... Args>
void Bind(Support::HandlerList<void(Args...)>& event, T& target, Handler handler) {
    event.Add([live = ObjectRef<T>(target), handler](Args... args) {
        if (T* object = live.Get()) {
            if constexpr (std::is_invocable_v<Handler, T&, Args...>) {
                std::invoke(handler, *object, args...);
            } else {
                std::invoke(handler, *object);
            }
        }
    });
}

} // namespace Engine::UI
