#pragma once

// Turns the pointer and the keyboard into the UI widgets' notifications, as
// a player's taps and typing would:
//  - a button is clicked when the pointer goes down and up on it
//  - a tap on an input field gives it the keyboard with the caret at the
//    end; typing, Backspace, Delete and Ctrl+V (the clipboard) edit at the
//    caret, the arrows, Home and End move it; Ctrl+A selects the whole text,
//    which the next typing, paste or Backspace replaces; Return, Escape or
//    a tap elsewhere end the typing
//  - when a screen with fields comes up (none of its fields was on screen
//    the frame before), its first field has the keyboard
//  - Tab and Shift+Tab move the keyboard to the next or previous field,
//    button or dropdown, top to bottom and left to right; Return or Space
//    presses the button that has it (opens the dropdown); otherwise Return
//    presses the screen's main button (Button::IsSubmit); Escape first
//    closes an open dropdown, then takes the screen's way back
//    (Button::IsCancel)
//  - a tap on a dropdown opens its list, a tap on a row selects that option
//  - a slider follows the pointer while it is held
// Only operable widgets react (active, enabled, interactable). Positions are
// screen pixels, origin bottom-left, y up. Main loop only.

#include "engine/Key.h"
#include "engine/Math.h"
#include "engine/ObjectRef.h"
#include "engine/Scene.h"
#include "engine/desktop/UiTree.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"

#include <string_view>
#include <vector>

namespace Engine::Desktop {

class UiInteraction {
public:
    // True when the tap landed on the UI (a widget or a filled panel).
    bool PointerDown(const Scene& scene, Vector2 point);
    void PointerMove(const Scene& scene, Vector2 point);
    void PointerUp(const Scene& scene, Vector2 point);

    // Typed text (UTF-8) for the focused field; ignored without one.
    void TextInput(std::string_view text);
    // True when the key was for the focused field (the game must not see it).
    bool KeyDown(Key key, bool isControlHeld);
    // Tab, Return and Escape as a form knows them (see above); true when the
    // key was used, so that the game does not see it.
    bool NavigateWithKey(const Scene& scene, Key key, bool isShiftHeld);

    // Once a frame, after the game's update: gives a screen that came up
    // with fields the keyboard in its first one.
    void Update(const std::vector<UiElement>& elements);

    // The field that has the keyboard, if it is still operable.
    UI::InputField* FocusedField() const;
    // The button, dropdown or slider that has the keyboard (Tab), if operable.
    UI::Selectable* FocusedWidget() const;
    // Whether the focused field's whole text is selected (Ctrl+A).
    bool IsAllSelected() const { return isAllSelected && FocusedField() != nullptr; }
    // Characters of the focused field's text before the caret.
    std::size_t Caret() const;
    UI::Dropdown* OpenDropdown() const;
    // The widget under a held pointer, for the pressed look.
    UI::Selectable* PressedWidget() const { return pressed.Get(); }
    UI::Selectable* HoveredWidget() const { return hovered.Get(); }

private:
    void Focus(UI::InputField* field);
    // Typed or pasted text at the caret, the caret after it.
    void Insert(UI::InputField& field, std::string_view text);
    bool FocusNextField(const Scene& scene, bool isBackwards);
    // The operable fields, buttons and dropdowns in reading order.
    static std::vector<UI::Selectable*> KeyboardWidgets(const std::vector<UiElement>& elements);
    void SetSliderFromPoint(UI::Slider& slider, Vector2 point) const;

    ObjectRef<UI::Selectable> pressed;
    ObjectRef<UI::Selectable> hovered;
    ObjectRef<UI::InputField> focused;
    ObjectRef<UI::Dropdown> openDropdown;
    ObjectRef<UI::Slider> dragged;
    ObjectRef<UI::Selectable> focusedWidget;
    std::size_t caret{0}; // characters before the caret in the focused field
    bool isAllSelected{false};
    std::vector<ObjectRef<UI::InputField>> shownFields; // on screen the last frame
};

} // namespace Engine::Desktop
