#pragma once

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Debug.h"
#include "support/HandlerList.h"

#include <exception>
#include <string>
#include <utility>

namespace Engine::UI {

// How a widget looks in each of its states: each colour multiplies the fill
// of the widget's panel (a channel above 1 lightens it; the drawer clamps).
// The defaults are the component engines' usual tint. SelectedColor is the
// outline of a widget while it has the keyboard.
struct ColorBlock {
    Color NormalColor{1.0f, 1.0f, 1.0f, 1.0f};
    Color HighlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
    Color PressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color DisabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    Color SelectedColor{0.2f, 0.45f, 0.9f, 1.0f};
};

// The base of the widgets a player operates (buttons, input fields,
// dropdowns, sliders). The user-facing operations (Click, SetTextAsTyped,
// Select, …) are refused unless IsOperable(); the game's own setters always
// work. Main loop only.
class Selectable : public Component {
public:
    ColorBlock Colors;

    bool isInteractable() const { return isInteractableValue; }
    void SetInteractable(bool value) { isInteractableValue = value; }

    // Active in the hierarchy, enabled and interactable: a player could use
    // it now.
    bool IsOperable() const { return isActiveAndEnabled() && isInteractableValue; }

protected:
    // Raises a widget's event. A listener's exception is logged as an error
    // with this widget as context and ends that raise, as a callback's
    // exception would; the caller goes on.
    template <class... Args, class... Values>
    void RaiseLogged(const Support::HandlerList<void(Args...)>& event, const char* eventName,
                     Values&&... values) const {
        try {
            event.Raise(std::forward<Values>(values)...);
        } catch (const std::exception& error) {
            Debug::LogError(std::string("Exception in ") + eventName + ": " + error.what(), this);
        } catch (...) {
            Debug::LogError(std::string("Unknown exception in ") + eventName, this);
        }
    }

private:
    bool isInteractableValue{true};
};

} // namespace Engine::UI
