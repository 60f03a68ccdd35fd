/*
 * Writes the game's look into widgets: the style functions set colours, borders, radii and fonts
 * on the objects they are given and keep no state of their own. Panels come from one helper that
 * reuses the object's panel or adds one, so styling an object twice changes the same panel.
 * Buttons pass their label on to the text style, and the input field and the dropdown share one
 * box style. A caller that wants another value sets it after the call, since a style overwrites
 * what it touches.
 */
#include "screens/Theme.h"

#include "engine/ui/RectTransform.h"

namespace Theme {

namespace {

using Engine::UI::Panel;

Panel& PanelOf(Engine::GameObject& object) {
    Panel* panel = object.GetComponent<Panel>();
    return panel != nullptr ? *panel : object.AddComponent<Panel>();
}

// Null when there is no such child or the child has no Text, so callers check before they style
// the label.
Engine::UI::Text* LabelOf(Engine::GameObject& object) {
    if (Engine::GameObject* label = object.FindChild("Label")) {
        return label->GetComponent<Engine::UI::Text>();
    }
    return nullptr;
}

// Multipliers of the fill in each state.
constexpr Color LIGHTER{1.15F, 1.12F, 1.08F, 1.0F};
constexpr Color DARKER{0.78F, 0.8F, 0.84F, 1.0F};
constexpr Color FADED{0.62F, 0.62F, 0.62F, 0.55F};
// A white fill has no room for factors above 1, so the outlined button tints instead: red 255 x
// 0.93 is about 237 while blue 255 x 0.99 stays near 252, a pale blue.
constexpr Color SOFT_HOVER{0.93F, 0.95F, 0.99F, 1.0F};
constexpr Color SOFT_PRESSED{0.84F, 0.89F, 0.96F, 1.0F};
constexpr Color SOFT_FADED{1.0F, 1.0F, 1.0F, 0.5F};
constexpr Color UNCHANGED{1.0F, 1.0F, 1.0F, 1.0F};

} // namespace

void Style(Engine::UI::Text& text, TextRole role, Color color) {
    text.TextColor = color;
    text.Alignment = Engine::UI::TextAnchor::MiddleCenter;
    // Reset before the switch, which sets bold for the three large roles: a text that was bold
    // before would otherwise stay bold as Body or Caption.
    text.Style = Engine::UI::FontStyle::Normal;
    switch (role) {
    case TextRole::Display:
        text.FontSize = DISPLAY_SIZE;
        text.Style = Engine::UI::FontStyle::Bold;
        break;
    case TextRole::Title:
        text.FontSize = TITLE_SIZE;
        text.Style = Engine::UI::FontStyle::Bold;
        break;
    case TextRole::Heading:
        text.FontSize = HEADING_SIZE;
        text.Style = Engine::UI::FontStyle::Bold;
        break;
    case TextRole::Body:
        text.FontSize = BODY_SIZE;
        break;
    case TextRole::Caption:
        text.FontSize = CAPTION_SIZE;
        break;
    }
}

void Style(Engine::UI::Button& button, ButtonKind kind) {
    Panel& panel = PanelOf(button.gameObject());
    panel.CornerRadius = BUTTON_RADIUS;
    Engine::UI::Text* label = LabelOf(button.gameObject());
    if (kind == ButtonKind::Primary) {
        panel.BackgroundColor = PRIMARY;
        panel.BorderWidth = 0.0F;
        // The first four are factors for the fill, the last is a plain colour. BorderColor may
        // keep its old value, as the border has no width.
        button.Colors = {UNCHANGED, LIGHTER, DARKER, FADED, PRIMARY};
        if (label != nullptr) {
            Style(*label, TextRole::Heading, ON_COLOR);
        }
    } else {
        panel.BackgroundColor = SURFACE;
        panel.BorderColor = PRIMARY;
        panel.BorderWidth = OUTLINE_WIDTH;
        button.Colors = {UNCHANGED, SOFT_HOVER, SOFT_PRESSED, SOFT_FADED, PRIMARY};
        if (label != nullptr) {
            Style(*label, TextRole::Heading, PRIMARY);
        }
    }
}

namespace {

void StyleBox(Engine::UI::Selectable& widget) {
    Panel& panel = PanelOf(widget.gameObject());
    panel.BackgroundColor = SURFACE;
    panel.BorderColor = SURFACE_BORDER;
    panel.BorderWidth = BORDER_WIDTH;
    panel.CornerRadius = FIELD_RADIUS;
    widget.Colors = {UNCHANGED, Color{0.98F, 0.98F, 0.99F, 1.0F}, Color{0.95F, 0.96F, 0.98F, 1.0F},
                     Color{0.96F, 0.96F, 0.96F, 0.7F}, PRIMARY};
}

} // namespace

void Style(Engine::UI::InputField& field) {
    StyleBox(field);
}

void Style(Engine::UI::Dropdown& dropdown) {
    StyleBox(dropdown);
}

void StyleProgressBar(Engine::UI::Slider& slider, Color fill) {
    slider.HasHandle = false;
    // White at 70 of 255, about 27 % opaque, so what lies behind the track shows through.
    slider.TrackColor = Color::FromBytes(255, 255, 255, 70);
    slider.FillColor = fill;
    // Not operable, yet drawn in full colour.
    slider.Colors.DisabledColor = UNCHANGED;
}

Panel& AddCard(Engine::GameObject& object) {
    Panel& panel = PanelOf(object);
    panel.BackgroundColor = SURFACE;
    panel.BorderColor = SURFACE_BORDER;
    panel.BorderWidth = BORDER_WIDTH;
    panel.CornerRadius = CARD_RADIUS;
    return panel;
}

Panel& AddOverlayPanel(Engine::GameObject& object) {
    Panel& panel = PanelOf(object);
    panel.BackgroundColor = OVERLAY;
    panel.BorderWidth = 0.0F;
    panel.CornerRadius = CARD_RADIUS;
    return panel;
}

Panel& AddPill(Engine::GameObject& object, Color color) {
    Panel& panel = PanelOf(object);
    panel.BackgroundColor = color;
    panel.BorderWidth = 0.0F;
    // Rounded to half the height, whatever the height.
    panel.CornerRadius = 1000.0F;
    return panel;
}

} // namespace Theme
