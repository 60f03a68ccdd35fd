/*
 * Turns pointer and key events into changes on UI widgets. A press notes which widget is held,
 * typed into, opened or dragged, and later moves, releases and keys act through those stored
 * references, so a release clicks a button only after a press on it. Pointer events and form keys
 * collect a fresh element list from the scene, while typing works on the focused field alone.
 * References are looked up again when used and tested for null, because a widget may go away or
 * stop being operable between two events.
 */
#include "engine/desktop/UiInteraction.h"

#include "engine/Clipboard.h"
#include "engine/desktop/UiTree.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "support/Utf8.h"

#include <algorithm>
#include <string>

namespace Engine::Desktop {

namespace {

// Looks at the topmost raycast target alone: a filled panel without a widget, or a widget that is
// not operable, gives nullptr and hides what lies beneath it.
UI::Selectable* OperableWidgetAt(const std::vector<UiElement>& elements, Vector2 point) {
    const auto hit = UiTree::HitTest(elements, point);
    if (!hit) {
        return nullptr;
    }
    UI::Selectable* widget = UiTree::WidgetOf(*hit);
    return widget != nullptr && widget->IsOperable() ? widget : nullptr;
}

// The caret counts characters but std::string edits in bytes: in "éa" character 1 starts at byte
// 2.
std::size_t ByteOffset(std::string_view text, std::size_t characters) {
    return Support::Utf8::PrefixBytes(text, characters);
}

} // namespace

bool UiInteraction::PointerDown(const Scene& scene, Vector2 point) {
    const std::vector<UiElement> elements = UiTree::Collect(scene);
    if (UI::Dropdown* dropdown = OpenDropdown()) {
        // Closed before the rows are tested, so the list ends up closed wherever the tap lands. A
        // tap outside falls through and acts on what it hits, even opening another dropdown.
        openDropdown.Reset();
        const auto* rectTransform = dropdown->GetComponent<UI::RectTransform>();
        if (rectTransform != nullptr) {
            const Rect rect = rectTransform->ScreenRect();
            const auto rows = UiTree::DropdownRows(rect, dropdown->options().size());
            for (std::size_t i = 0; i < rows.size(); ++i) {
                if (rows[i].Contains(point)) {
                    dropdown->Select(static_cast<int>(i));
                    return true;
                }
            }
            if (rect.Contains(point)) {
                return true; // a second tap on the dropdown closes it
            }
        }
    }

    // Focus goes before the hit test, so a tap on empty space or on a panel ends the typing too; a
    // tapped field gets it back below.
    focused.Reset();
    const auto hit = UiTree::HitTest(elements, point);
    if (!hit) {
        return false;
    }
    UI::Selectable* widget = UiTree::WidgetOf(*hit);
    // The tap still counts as the UI's own, so a plain panel or a disabled widget keeps it from
    // the game behind.
    if (widget == nullptr || !widget->IsOperable()) {
        return true;
    }
    // Set for whichever operable widget was hit. A button matches none of the casts below and
    // waits for PointerUp.
    pressed = widget;
    if (auto* field = dynamic_cast<UI::InputField*>(widget)) {
        Focus(field);
    } else if (auto* dropdown = dynamic_cast<UI::Dropdown*>(widget)) {
        openDropdown = dropdown;
    } else if (auto* slider = dynamic_cast<UI::Slider*>(widget)) {
        dragged = slider;
        SetSliderFromPoint(*slider, point);
    }
    return true;
}

void UiInteraction::PointerMove(const Scene& scene, Vector2 point) {
    // The drag goes on outside the slider's rectangle, because the stored reference decides here
    // and not a hit test.
    if (UI::Slider* slider = dragged.Get()) {
        SetSliderFromPoint(*slider, point);
    }
    hovered = OperableWidgetAt(UiTree::Collect(scene), point);
}

void UiInteraction::PointerUp(const Scene& scene, Vector2 point) {
    UI::Selectable* wasPressed = pressed.Get();
    // Cleared before the click, so that whatever Click() runs no longer finds a pressed widget.
    pressed.Reset();
    if (UI::Slider* slider = dragged.Get()) {
        SetSliderFromPoint(*slider, point);
        dragged.Reset();
        return;
    }
    // The cast of a null pointer gives null, so a release without a press does nothing. Releasing
    // anywhere but on the same button drops the click.
    auto* button = dynamic_cast<UI::Button*>(wasPressed);
    if (button != nullptr && OperableWidgetAt(UiTree::Collect(scene), point) == button) {
        button->Click();
    }
}

void UiInteraction::Focus(UI::InputField* field) {
    focused = field;
    caret = field != nullptr ? Support::Utf8::CountCharacters(field->text()) : 0;
}

std::size_t UiInteraction::Caret() const {
    const UI::InputField* field = FocusedField();
    // The text may have become shorter since the caret was stored: a caret of 7 in a text of 4
    // characters reads as 4.
    return field != nullptr ? std::min(caret, Support::Utf8::CountCharacters(field->text())) : 0;
}

void UiInteraction::Insert(UI::InputField& field, std::string_view text) {
    const std::size_t at = Caret();
    std::string edited = field.text();
    edited.insert(ByteOffset(edited, at), text);
    // The edit is made on a copy and offered to the field; if it is refused, the caret stays. With
    // the caret at 3, four characters inserted and the text cut to 5, the caret becomes min(7, 5)
    // = 5.
    if (field.SetTextAsTyped(edited)) {
        // The field may cut what does not fit; the caret stays inside.
        caret = std::min(at + Support::Utf8::CountCharacters(text),
                         Support::Utf8::CountCharacters(field.text()));
    }
}

void UiInteraction::TextInput(std::string_view text) {
    if (UI::InputField* field = FocusedField()) {
        Insert(*field, text);
    }
}

bool UiInteraction::KeyDown(Key key, bool isControlHeld) {
    UI::InputField* field = FocusedField();
    if (field == nullptr) {
        return false;
    }
    const std::size_t at = Caret();
    const std::size_t length = Support::Utf8::CountCharacters(field->text());
    // Removes the characters [from, to) and leaves the caret at from.
    const auto erase = [field, this](std::size_t from, std::size_t to) {
        std::string text = field->text();
        // Both ends are turned into byte offsets before the text changes, so a character of
        // several bytes goes as a whole.
        const std::size_t begin = ByteOffset(text, from);
        text.erase(begin, ByteOffset(text, to) - begin);
        if (field->SetTextAsTyped(text)) {
            caret = from;
        }
    };
    // The test on at also keeps the unsigned at - 1 from wrapping round. At the start of the text
    // Backspace changes nothing but is still used up.
    if (key == Key::Backspace && at > 0) {
        erase(at - 1, at);
    } else if (key == Key::Delete && at < length) {
        erase(at, at + 1);
    } else if (key == Key::LeftArrow) {
        caret = at > 0 ? at - 1 : 0;
    } else if (key == Key::RightArrow) {
        caret = std::min(at + 1, length);
    } else if (key == Key::Home) {
        caret = 0;
    } else if (key == Key::End) {
        caret = length;
    } else if (key == Key::Return || key == Key::Escape || key == Key::Tab) {
        focused.Reset();
    } else if (isControlHeld && key == Key::V) {
        std::string pasted = Clipboard::GetText();
        // Keeps the text on one line: "a\r\nb" is pasted as "a b".
        std::replace(pasted.begin(), pasted.end(), '\n', ' ');
        std::erase(pasted, '\r');
        Insert(*field, pasted);
    } else if (isControlHeld && key == Key::C &&
               field->ContentType != UI::InputContentType::Password) {
        Clipboard::SetText(field->text());
    }
    // Every key belongs to the field while it has the keyboard: typing "1"
    // into a key field must not also reach the game as a development key.
    return true;
}

bool UiInteraction::NavigateWithKey(const Scene& scene, Key key, bool isShiftHeld) {
    // Tab comes before the resets below, since FocusNextField needs the present focus as its
    // starting point.
    if (key == Key::Tab) {
        return FocusNextField(scene, isShiftHeld);
    }
    if (key != Key::Return && key != Key::Escape) {
        return false;
    }
    // Read before the reset: a Return or Escape that merely ends the typing counts as used, even
    // when no button answers it.
    const bool wasTyping = FocusedField() != nullptr;
    focused.Reset();
    openDropdown.Reset();
    const bool isSubmit = key == Key::Return;
    // The topmost one: an overlay's button wins over the screen's below it.
    const std::vector<UiElement> elements = UiTree::Collect(scene);
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        UI::Button* button = it->Button;
        if (button != nullptr && (isSubmit ? button->IsSubmit : button->IsCancel) &&
            button->IsOperable()) {
            button->Click();
            return true;
        }
    }
    return wasTyping;
}

bool UiInteraction::FocusNextField(const Scene& scene, bool isBackwards) {
    std::vector<UiElement> fields;
    for (const UiElement& element : UiTree::Collect(scene)) {
        if (element.Field != nullptr && element.Field->IsOperable()) {
            fields.push_back(element);
        }
    }
    if (fields.empty()) {
        return false;
    }
    // Reading order: rows from the top, then from the left.
    std::stable_sort(fields.begin(), fields.end(), [](const UiElement& a, const UiElement& b) {
        // With y up, the larger YMax is the higher row. The comparison is exact, so fields whose
        // top edges differ by a fraction of a pixel are separate rows.
        if (a.ScreenRect.YMax() != b.ScreenRect.YMax()) {
            return a.ScreenRect.YMax() > b.ScreenRect.YMax();
        }
        return a.ScreenRect.X < b.ScreenRect.X;
    });
    // Null without a focused field; it then matches no entry, and Tab starts at the first field,
    // Shift+Tab at the last.
    const UI::InputField* current = FocusedField();
    const auto at = std::find_if(fields.begin(), fields.end(),
                                 [current](const UiElement& e) { return e.Field == current; });
    const auto count = static_cast<std::ptrdiff_t>(fields.size());
    std::ptrdiff_t next = 0;
    if (at == fields.end()) {
        next = isBackwards ? count - 1 : 0;
    } else {
        const std::ptrdiff_t index = at - fields.begin();
        // Adding count - 1 steps back without a negative remainder: with 3 fields, back from 0
        // gives 2 % 3 = 2, and forward from 2 gives 3 % 3 = 0.
        next = (index + (isBackwards ? count - 1 : 1)) % count;
    }
    Focus(fields[static_cast<std::size_t>(next)].Field);
    openDropdown.Reset();
    return true;
}

// A field that is not operable at the moment reads as no focus, but the reference is kept, so it
// can take the keyboard again later.
UI::InputField* UiInteraction::FocusedField() const {
    UI::InputField* field = focused.Get();
    return field != nullptr && field->IsOperable() ? field : nullptr;
}

UI::Dropdown* UiInteraction::OpenDropdown() const {
    UI::Dropdown* dropdown = openDropdown.Get();
    return dropdown != nullptr && dropdown->IsOperable() ? dropdown : nullptr;
}

void UiInteraction::SetSliderFromPoint(UI::Slider& slider, Vector2 point) const {
    const auto* rectTransform = slider.GetComponent<UI::RectTransform>();
    // Tested again here because the slider can be disabled in the middle of a drag.
    if (rectTransform == nullptr || !slider.IsOperable()) {
        return;
    }
    const Rect rect = rectTransform->ScreenRect();
    // With X 100 and width 200, a pointer at 150 gives 0.25, which on a range of 0 to 8 sets 2.
    // Beyond the ends the value stops at the limit, and a rectangle without width gives the
    // minimum.
    const float fraction =
        rect.Width > 0.0f ? std::clamp((point.x - rect.X) / rect.Width, 0.0f, 1.0f) : 0.0f;
    slider.SetValueAsDragged(slider.minValue() +
                             fraction * (slider.maxValue() - slider.minValue()));
}

} // namespace Engine::Desktop
