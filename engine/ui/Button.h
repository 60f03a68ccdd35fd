#pragma once

#include "engine/ui/Selectable.h"
#include "support/HandlerList.h"

namespace Engine::UI {

// A push button. Its label, if any, is a Text on the same or a child object.
class Button : public Selectable {
public:
    bool IsSubmit{false}; // the screen's main action: Return presses it
    bool IsCancel{false}; // the screen's way back: Escape presses it

    // Listeners of a press, in order of adding.
    Support::HandlerList<void()> onClick;

    // A press by the player (the desktop backend, automation): raises onClick
    // and returns true when the button is operable, otherwise does nothing
    // and returns false.
    bool Click();
};

} // namespace Engine::UI
