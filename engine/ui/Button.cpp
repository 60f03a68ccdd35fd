/*
 * Passes a press on to the click listeners if the button is operable.
 */
#include "engine/ui/Button.h"

namespace Engine::UI {

bool Button::Click() {
    if (!IsOperable()) {
        return false;
    }
    RaiseLogged(onClick, "a click listener");
    return true;
}

} // namespace Engine::UI
