/*
 * Matches pointer events against an element list collected anew for the event, while what must
 * last between events (the pressed widget, the dragged slider, the open list, the owner of the
 * keyboard) stays in ObjectRef members that are looked up again later. The keyboard belongs either
 * to a field or to another widget, and giving it to one clears the other. Text is edited through
 * SetTextAsTyped, with the caret counted in characters and turned into bytes at the edit. KeyDown
 * drops the field on Tab, so NavigateWithKey has to come first if Tab is to move on from that
 * field.
 */
#include "engine/desktop/UiInteraction.h"

#include "engine/Clipboard.h"
#include "engine/desktop/UiTree.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "support/Utf8.h"

#include <algorithm>
#include <string>
#include <utility>

namespace Engine::Desktop {

namespace {

// Judges the topmost hit alone: an inoperable widget on top hides an operable one beneath it.
UI::Selectable* OperableWidgetAt(const std::vector<UiElement>& elements, Vector2 point) {
    const auto hit = UiTree::HitTest(elements, point);
    if (!hit) {
        return nullptr;
    }
    UI::Selectable* widget = UiTree::WidgetOf(*hit);
    return widget != nullptr && widget->IsOperable() ? widget : nullptr;
}

// std::string counts bytes, the caret counts characters: in "éa" one character in is byte 2.
std::size_t ByteOffset(std::string_view text, std::size_t characters) {
    return Support::Utf8::PrefixBytes(text, characters);
}

} // namespace

bool UiInteraction::PointerDown(const Scene& scene, Vector2 point) {
    const std::vector<UiElement> elements = UiTree::Collect(scene);
    if (UI::Dropdown* dropdown = OpenDropdown()) {
        // The list closes wherever this tap lands; a tap outside it and the dropdown goes on below
        // as an ordinary one.
        openDropdown.Reset();
        const auto* rectTransform = dropdown->GetComponent<UI::RectTransform>();
        if (rectTransform != nullptr) {
            const Rect rect = rectTransform->ScreenRect();
            const auto rows = UiTree::DropdownRows(rect, dropdown->options().size());
            for (std::size_t i = 0; i < rows.size(); ++i) {
                // The rows are not among the collected elements, so they are tested first;
                // otherwise the tap could reach a widget drawn under the list.
                if (rows[i].Contains(point)) {
                    dropdown->Select(static_cast<int>(i));
                    return true;
                }
            }
            // Falling through from here could hit the dropdown again and reopen the list just
            // closed.
            if (rect.Contains(point)) {
                return true; // a second tap on the dropdown closes it
            }
        }
    }

    // Cleared before the hit test, so that a tap which misses the UI ends the typing too.
    focused.Reset();
    focusedWidget.Reset();
    const auto hit = UiTree::HitTest(elements, point);
    if (!hit) {
        return false;
    }
    UI::Selectable* widget = UiTree::WidgetOf(*hit);
    // A panel or an inoperable widget still uses up the tap, but does not become the pressed one.
    if (widget == nullptr || !widget->IsOperable()) {
        return true;
    }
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
    if (UI::Slider* slider = dragged.Get()) {
        SetSliderFromPoint(*slider, point);
    }
    hovered = OperableWidgetAt(UiTree::Collect(scene), point);
}

void UiInteraction::PointerUp(const Scene& scene, Vector2 point) {
    UI::Selectable* wasPressed = pressed.Get();
    pressed.Reset();
    if (UI::Slider* slider = dragged.Get()) {
        SetSliderFromPoint(*slider, point);
        dragged.Reset();
        return;
    }
    auto* button = dynamic_cast<UI::Button*>(wasPressed);
    // The tree is collected again at release, so a button covered, moved away or disabled since
    // the press gets no click. The null test comes first, because over empty space both sides
    // would be null and compare equal.
    if (button != nullptr && OperableWidgetAt(UiTree::Collect(scene), point) == button) {
        button->Click();
    }
}

void UiInteraction::Focus(UI::InputField* field) {
    focused = field;
    focusedWidget.Reset();
    isAllSelected = false;
    caret = field != nullptr ? Support::Utf8::CountCharacters(field->text()) : 0;
}

void UiInteraction::Update(const std::vector<UiElement>& elements) {
    std::vector<UI::InputField*> fields;
    for (UI::Selectable* widget : KeyboardWidgets(elements)) {
        if (auto* field = dynamic_cast<UI::InputField*>(widget)) {
            fields.push_back(field);
        }
    }
    // Worked out before shownFields is replaced below. Fields A and B followed by B and C count as
    // the same screen, since B was there; A and B followed by C and D make a new one.
    const bool isNewScreen =
        !fields.empty() && std::none_of(fields.begin(), fields.end(), [this](UI::InputField* f) {
            return std::any_of(
                shownFields.begin(), shownFields.end(),
                [f](const ObjectRef<UI::InputField>& shown) { return shown.Get() == f; });
        });
    shownFields.assign(fields.begin(), fields.end());
    if (isNewScreen && FocusedField() == nullptr) {
        Focus(fields.front());
    }
}

// The text may have become shorter since the caret was stored, so the value is cut to the present
// length: caret 5 in a text that is now "abc" gives 3.
std::size_t UiInteraction::Caret() const {
    const UI::InputField* field = FocusedField();
    return field != nullptr ? std::min(caret, Support::Utf8::CountCharacters(field->text())) : 0;
}

// Selected text is cleared first and the caret read after that, so the new text starts at 0 once
// the field accepts the clearing. With no selection, "XY" at caret 2 of "abcd" gives "abXYcd" and
// caret 4. If SetTextAsTyped returns false, the caret stays.
void UiInteraction::Insert(UI::InputField& field, std::string_view text) {
    if (std::exchange(isAllSelected, false)) {
        if (field.SetTextAsTyped(std::string())) {
            caret = 0;
        }
    }
    const std::size_t at = Caret();
    std::string edited = field.text();
    edited.insert(ByteOffset(edited, at), text);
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
        const std::size_t begin = ByteOffset(text, from);
        // Both ends are measured on the text before the cut: removing characters 1 to 2 of "aéb"
        // starts at byte 1 and takes 3 - 1 = 2 bytes.
        text.erase(begin, ByteOffset(text, to) - begin);
        if (field->SetTextAsTyped(text)) {
            caret = from;
        }
    };
    if (isControlHeld && key == Key::A) {
        isAllSelected = length > 0;
        caret = length;
        return true;
    }
    // Has to come before the plain Backspace, which would take just one character.
    if (isAllSelected && (key == Key::Backspace || key == Key::Delete)) {
        isAllSelected = false;
        erase(0, length);
        return true;
    }
    // Insert reads the flag to replace the text on a paste, so V must leave it set; copying
    // changes nothing, so C leaves it too.
    if (key != Key::V && key != Key::C) {
        isAllSelected = false; // a move of the caret ends the selection
    }
    // The caret is unsigned: without the guard, at - 1 would wrap to a huge number at 0.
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
        // A Windows line break ends up as one space: "a\r\nb" is inserted as "a b".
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

// The order of the tests decides who gets the key: an open list takes Escape before the cancel
// button, and a widget reached by Tab takes Return before the submit button.
bool UiInteraction::NavigateWithKey(const Scene& scene, Key key, bool isShiftHeld) {
    if (key == Key::Tab) {
        return FocusNextField(scene, isShiftHeld);
    }
    if (key == Key::Escape && OpenDropdown() != nullptr) {
        openDropdown.Reset();
        return true;
    }
    if (UI::Selectable* widget = FocusedWidget();
        widget != nullptr && (key == Key::Return || key == Key::Space)) {
        if (auto* button = dynamic_cast<UI::Button*>(widget)) {
            button->Click();
        } else if (auto* dropdown = dynamic_cast<UI::Dropdown*>(widget)) {
            openDropdown = OpenDropdown() == dropdown ? nullptr : dropdown;
        }
        return true;
    }
    if (key != Key::Return && key != Key::Escape) {
        return false;
    }
    // Read before the reset, because a Return or Escape that finds no button still counts as used
    // if it ended the typing.
    const bool wasTyping = FocusedField() != nullptr;
    focused.Reset();
    focusedWidget.Reset();
    openDropdown.Reset();
    const bool isSubmit = key == Key::Return;
    // The topmost one: an overlay's button wins over the screen's below it.
    const std::vector<UiElement> elements = UiTree::Collect(scene);
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        UI::Button* button = it->Button;
        if (button != nullptr && (isSubmit ? button->IsSubmit : button->IsCancel) &&
            button->IsOperable()) {
            // Returning right after the click keeps one key to one button and leaves the collected
            // pointers unread once the handler has run.
            button->Click();
            return true;
        }
    }
    return wasTyping;
}

std::vector<UI::Selectable*>
UiInteraction::KeyboardWidgets(const std::vector<UiElement>& elements) {
    std::vector<UiElement> found;
    for (const UiElement& element : elements) {
        UI::Selectable* widget = element.Widget();
        if (widget != nullptr && element.Slider == nullptr && widget->IsOperable()) {
            found.push_back(element);
        }
    }
    // Reading order: rows from the top, then from the left; a row is what
    // shares the middle height of the higher one.
    std::stable_sort(found.begin(), found.end(), [](const UiElement& a, const UiElement& b) {
        const bool isSameRow = a.ScreenRect.YMin() < b.ScreenRect.Center().y &&
                               b.ScreenRect.Center().y < a.ScreenRect.YMax();
        if (!isSameRow && a.ScreenRect.Center().y != b.ScreenRect.Center().y) {
            return a.ScreenRect.Center().y > b.ScreenRect.Center().y;
        }
        return a.ScreenRect.X < b.ScreenRect.X;
    });
    std::vector<UI::Selectable*> widgets;
    for (const UiElement& element : found) {
        widgets.push_back(element.Widget());
    }
    return widgets;
}

bool UiInteraction::FocusNextField(const Scene& scene, bool isBackwards) {
    const std::vector<UI::Selectable*> widgets = KeyboardWidgets(UiTree::Collect(scene));
    if (widgets.empty()) {
        return false;
    }
    const UI::Selectable* current = FocusedField();
    if (current == nullptr) {
        current = FocusedWidget();
    }
    const auto at = std::find(widgets.begin(), widgets.end(), current);
    const auto count = static_cast<std::ptrdiff_t>(widgets.size());
    std::ptrdiff_t next = 0;
    // With nothing focused, or a focused widget that is no longer listed, Tab enters at the first
    // and Shift+Tab at the last.
    if (at == widgets.end()) {
        next = isBackwards ? count - 1 : 0;
    } else {
        const std::ptrdiff_t index = at - widgets.begin();
        // Adding count - 1 steps back without going negative: of 3 widgets, index 0 goes back to
        // (0 + 2) % 3 = 2, and index 2 goes forward to 0.
        next = (index + (isBackwards ? count - 1 : 1)) % count;
    }
    UI::Selectable* chosen = widgets[static_cast<std::size_t>(next)];
    openDropdown.Reset();
    if (auto* field = dynamic_cast<UI::InputField*>(chosen)) {
        Focus(field);
    } else {
        // Focus clears focusedWidget as well, so it has to run before the new widget is stored.
        Focus(nullptr);
        focusedWidget = chosen;
    }
    return true;
}

// The reference stays while the field is inoperable, so a field enabled again has the keyboard
// back unless it was taken away meanwhile. FocusedWidget and OpenDropdown work the same way.
UI::InputField* UiInteraction::FocusedField() const {
    UI::InputField* field = focused.Get();
    return field != nullptr && field->IsOperable() ? field : nullptr;
}

UI::Selectable* UiInteraction::FocusedWidget() const {
    UI::Selectable* widget = focusedWidget.Get();
    return widget != nullptr && widget->IsOperable() ? widget : nullptr;
}

UI::Dropdown* UiInteraction::OpenDropdown() const {
    UI::Dropdown* dropdown = openDropdown.Get();
    return dropdown != nullptr && dropdown->IsOperable() ? dropdown : nullptr;
}

void UiInteraction::SetSliderFromPoint(UI::Slider& slider, Vector2 point) const {
    const auto* rectTransform = slider.GetComponent<UI::RectTransform>();
    if (rectTransform == nullptr || !slider.IsOperable()) {
        return;
    }
    const Rect rect = rectTransform->ScreenRect();
    // For a slider at X 100 and 200 wide, a pointer at 150 gives 0.25, which on a range of 0 to 10
    // is 2.5. Beyond the ends the clamp holds the value at its limit, and a width of zero gives
    // the minimum instead of a division by zero.
    const float fraction =
        rect.Width > 0.0f ? std::clamp((point.x - rect.X) / rect.Width, 0.0f, 1.0f) : 0.0f;
    slider.SetValueAsDragged(slider.minValue() +
                             fraction * (slider.maxValue() - slider.minValue()));
}

} // namespace Engine::Desktop
