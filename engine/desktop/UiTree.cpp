/*
 * Flattens the scene's canvases into one list in drawing order, parents before children, and finds
 * what lies under a point by walking that list from its end. The elements hold plain pointers, so
 * a list can be used only while the objects in it exist. A hit element goes on to WidgetOf, which
 * finds what the tap acts on; whether that widget is operable is left to the caller.
 */
#include "engine/desktop/UiTree.h"

#include "engine/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ModuleGrid.h"
#include "engine/ui/Panel.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

#include <algorithm>

namespace Engine::Desktop {

namespace {

template <class T>
T* EnabledComponent(const GameObject& object) {
    T* component = object.GetComponent<T>();
    return component != nullptr && component->enabled() ? component : nullptr;
}

// An inactive object takes its whole subtree with it, while an active one without a rectangle is
// left out but its children are still visited. Children are passed false, so a canvas nested
// further down is treated as an ordinary object.
void CollectObject(GameObject& object, bool isCanvasRoot, std::vector<UiElement>& elements) {
    if (!object.activeSelf()) {
        return;
    }
    const auto* rectTransform = object.GetComponent<UI::RectTransform>();
    if (rectTransform != nullptr || isCanvasRoot) {
        UiElement element;
        element.Object = &object;
        // A canvas root may have no RectTransform, so this choice also keeps a null pointer from
        // being read.
        element.ScreenRect = isCanvasRoot ? Rect{0.0f, 0.0f, static_cast<float>(Screen::width()),
                                                 static_cast<float>(Screen::height())}
                                          : rectTransform->ScreenRect();
        element.Panel = EnabledComponent<UI::Panel>(object);
        element.Label = EnabledComponent<UI::Text>(object);
        element.Button = EnabledComponent<UI::Button>(object);
        element.Field = EnabledComponent<UI::InputField>(object);
        element.Dropdown = EnabledComponent<UI::Dropdown>(object);
        element.Slider = EnabledComponent<UI::Slider>(object);
        element.Grid = EnabledComponent<UI::ModuleGrid>(object);
        elements.push_back(element);
    }
    for (std::size_t i = 0; i < object.ChildCount(); ++i) {
        CollectObject(object.GetChild(i), false, elements);
    }
}

} // namespace

bool UiElement::IsRaycastTarget() const {
    // A label or a grid alone lets the tap through to what lies below.
    return (Panel != nullptr && Panel->BackgroundColor.A > 0.0f) || Widget() != nullptr;
}

UI::Selectable* UiElement::Widget() const {
    if (Button != nullptr) {
        return Button;
    }
    if (Field != nullptr) {
        return Field;
    }
    if (Dropdown != nullptr) {
        return Dropdown;
    }
    return Slider;
}

std::vector<UiElement> UiTree::Collect(const Scene& scene) {
    std::vector<UI::Canvas*> canvases = scene.FindObjectsOfType<UI::Canvas>();
    // A canvas inside another one is drawn as part of the outer one.
    std::erase_if(canvases, [](UI::Canvas* canvas) {
        // Without this the objects of a nested canvas would be listed twice, once through the
        // outer one.
        const GameObject* parent = canvas->gameObject().parent();
        return !canvas->enabled() ||
               (parent != nullptr && parent->GetComponentInParent<UI::Canvas>() != nullptr);
    });
    std::stable_sort(canvases.begin(), canvases.end(), [](UI::Canvas* a, UI::Canvas* b) {
        return a->SortingOrder < b->SortingOrder;
    });
    std::vector<UiElement> elements;
    for (UI::Canvas* canvas : canvases) {
        CollectObject(canvas->gameObject(), true, elements);
    }
    return elements;
}

std::optional<UiElement> UiTree::HitTest(const std::vector<UiElement>& elements,
                                         Vector2 screenPoint) {
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        if (it->IsRaycastTarget() && it->ScreenRect.Contains(screenPoint)) {
            return *it;
        }
    }
    return std::nullopt;
}

UI::Selectable* UiTree::WidgetOf(const UiElement& element) {
    if (UI::Selectable* own = element.Widget()) {
        return own;
    }
    for (GameObject* object = element.Object->parent(); object != nullptr;
         object = object->parent()) {
        // A disabled widget is passed over for one higher up; an enabled one is returned even if
        // it is not operable.
        if (auto* widget = object->GetComponent<UI::Selectable>();
            widget != nullptr && widget->enabled()) {
            return widget;
        }
    }
    return nullptr;
}

std::vector<Rect> UiTree::DropdownRows(const Rect& dropdownRect, std::size_t optionCount) {
    std::vector<Rect> rows;
    if (optionCount == 0) {
        return rows;
    }
    const float count = static_cast<float>(optionCount);
    const float below = std::max(dropdownRect.Y, 0.0f);
    const float above = std::max(static_cast<float>(Screen::height()) - dropdownRect.YMax(), 0.0f);
    // On a screen 600 high, a dropdown from 100 to 140 with 5 options needs 200 and has 100 below
    // and 460 above, so the list goes up with rows of 40. With 20 options the rows shrink to 460 /
    // 20 = 23.
    const bool isBelow = below >= dropdownRect.Height * count || below >= above;
    // Rows as high as the dropdown, lower where that many do not fit.
    const float room = isBelow ? below : above;
    const float height = std::min(dropdownRect.Height, room / count);
    for (std::size_t i = 0; i < optionCount; ++i) {
        const float offset = height * static_cast<float>(i + 1);
        // This is the row's lower edge. Row 0 touches the dropdown in both directions: above one
        // that ends at 140, row 0 starts at 140 and row 1 at 180.
        const float y = isBelow ? dropdownRect.Y - offset : dropdownRect.YMax() + offset - height;
        rows.push_back(Rect{dropdownRect.X, y, dropdownRect.Width, height});
    }
    return rows;
}

} // namespace Engine::Desktop
