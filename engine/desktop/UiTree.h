#pragma once

// The UI model as the drawer and the pointer see it: every object of an
// active canvas that has a layout rectangle, in drawing order (canvases by
// SortingOrder, then hierarchy order; later elements lie on top), with the
// widgets found on it. Rebuilt whenever it is needed; nothing is kept
// across frames, so destroyed widgets are never reached.

#include "engine/Scene.h"
#include "engine/ui/Rect.h"

#include <optional>
#include <vector>

namespace Engine::UI {
class Button;
class Dropdown;
class InputField;
class ModuleGrid;
class Panel;
class Selectable;
class Slider;
class Text;
} // namespace Engine::UI

namespace Engine::Desktop {

struct UiElement {
    GameObject* Object{nullptr};
    Rect ScreenRect; // pixels, origin bottom-left, y up
    // Enabled components on the object; nullptr where there is none.
    UI::Panel* Panel{nullptr};
    UI::Text* Label{nullptr};
    UI::Button* Button{nullptr};
    UI::InputField* Field{nullptr};
    UI::Dropdown* Dropdown{nullptr};
    UI::Slider* Slider{nullptr};
    UI::ModuleGrid* Grid{nullptr};

    // Whether a tap on it stops there (a filled panel or any widget).
    bool IsRaycastTarget() const;
    UI::Selectable* Widget() const; // the widget on the object itself
};

class UiTree {
public:
    static std::vector<UiElement> Collect(const Scene& scene);

    // The topmost raycast target under the point, if any.
    static std::optional<UiElement> HitTest(const std::vector<UiElement>& elements,
                                            Vector2 screenPoint);
    // The widget that a tap on the element reaches: the element's own, else
    // the nearest one on an active ancestor (a button's image or label).
    static UI::Selectable* WidgetOf(const UiElement& element);

    // The open list of a dropdown: one row per option, each as high as the
    // dropdown, below it, or above it when the screen has more room there;
    // rows get lower so that a long list still fits on the screen.
    static std::vector<Rect> DropdownRows(const Rect& dropdownRect, std::size_t optionCount);
};

} // namespace Engine::Desktop
