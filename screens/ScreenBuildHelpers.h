#pragma once

#include "engine/Color.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/ObjectRef.h"
#include "engine/Scene.h"
#include "engine/TypeName.h"
#include "engine/audio/AudioClip.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/WidgetEvents.h"
#include "screens/ScreenBuilder.h"
#include "screens/Theme.h"

#include <memory>
#include <string>

// Layout and steps shared by the screen builders (ScreenBuilder,
// RunScreensBuilder, ResultScreenBuilder, WaitingScreenBuilder). Sizes and
// offsets in pixels of the 1080 x 1920 reference screen. Main loop only.
namespace ScreenBuildHelpers {

// The widgets hang from the horizontal centre at a fraction of the
// parent's height.
inline constexpr float CENTRE = 0.5F;
inline constexpr Engine::Vector2 NO_OFFSET{0.0F, 0.0F};
inline constexpr Engine::Vector2 FIELD_SIZE{Theme::CONTENT_WIDTH, Theme::FIELD_HEIGHT};
inline constexpr Engine::Vector2 BUTTON_SIZE{Theme::CONTENT_WIDTH, Theme::BUTTON_HEIGHT};
inline constexpr Engine::Vector2 SMALL_BUTTON_SIZE{440.0F, 112.0F};
inline constexpr Engine::Vector2 LABEL_SIZE{Theme::CONTENT_WIDTH, 120.0F};
inline constexpr Engine::Vector2 TITLE_SIZE{Theme::CONTENT_WIDTH, 110.0F};
inline constexpr Engine::Vector2 CAPTION_SIZE{Theme::CONTENT_WIDTH, 48.0F};
inline constexpr Engine::Vector2 INFO_SIZE{Theme::CONTENT_WIDTH - 2.0F * Theme::GROUP_GAP, 560.0F};
inline constexpr Engine::Vector2 CARD_SIZE{Theme::CONTENT_WIDTH, 640.0F};
inline constexpr Engine::Color PANEL_COLOR = Theme::BACKGROUND;

// The click of every button (a short high tone).
inline constexpr const char* BUTTON_CLICK_SOUND = "ButtonClick";
inline constexpr float BUTTON_CLICK_VOLUME = 0.6F;
std::shared_ptr<const Engine::AudioClip> ButtonClickSound();
// Gives the button on `object` the click sound.
void AddClickSound(Engine::GameObject& object);

constexpr Engine::Vector2 At(float heightFraction) {
    return {CENTRE, heightFraction};
}

// The height fraction of a place given top-down, in reference pixels from
// the reference screen's top.
constexpr float Y(float fromTop) {
    return 1.0F - fromTop / Engine::UI::RectTransform::REFERENCE_HEIGHT;
}

// Builds one screen as a template, so that its components awake only once
// `fill` has linked the widgets. The panel is named after T.
template <class T, class Fill>
T& BuildScreen(Engine::GameObject& parent, Fill&& fill) {
    T* screen = nullptr;
    parent.scene().Instantiate(
        [&](Engine::Scene& /*scene*/, Engine::GameObject* under) -> Engine::GameObject& {
            Engine::GameObject& panel = ScreenBuilder::CreatePanel(*under, Engine::TypeNameOf<T>());
            screen = &panel.AddComponent<T>();
            fill(panel, *screen);
            return panel;
        },
        &parent);
    return *screen;
}

// Builds one overlay (not a screen: it lies over whatever screen is
// active) as a template, in the manner of BuildScreen: an object named after
// T, stretched over its parent, with T on it; `fill` lays out the widgets
// and links them. Build overlays after the screens, so that they are drawn
// over them.
template <class T, class Fill>
T& BuildOverlay(Engine::GameObject& parent, Fill&& fill) {
    T* overlay = nullptr;
    parent.scene().Instantiate(
        [&](Engine::Scene& /*scene*/, Engine::GameObject* under) -> Engine::GameObject& {
            Engine::GameObject& object = under->CreateChild(Engine::TypeNameOf<T>());
            auto& rect = object.AddComponent<Engine::UI::RectTransform>();
            rect.Stretch();
            rect.isReferenceColumn = true;
            overlay = &object.AddComponent<T>();
            fill(object, *overlay);
            return object;
        },
        &parent);
    return *overlay;
}

// Shorthands of the builders for Engine::UI::Bind: the handler runs only
// while the target lives.
template <class T>
void Bind(Engine::UI::Button& button, T& target, void (T::*handler)()) {
    Engine::UI::Bind(button.onClick, target, handler);
}

// Every edit of the field calls the handler.
template <class T>
void BindChanged(Engine::UI::InputField& field, T& target, void (T::*handler)()) {
    Engine::UI::Bind(field.onValueChanged, target, handler);
}

// An empty object with a rectangle whose centre lies at anchor (a fraction
// of the parent) plus offset, to group widgets that are shown and hidden
// together. Every widget of the builders is placed this way.
Engine::GameObject& CreateContainer(Engine::GameObject& parent, std::string name,
                                    Engine::Vector2 anchor, Engine::Vector2 offset,
                                    Engine::Vector2 size);

// A white card behind the widgets made after it (drawn in hierarchy order).
Engine::GameObject& CreateCard(Engine::GameObject& parent, std::string name, Engine::Vector2 anchor,
                               Engine::Vector2 size);

// A label of the given role; a caption above a field or a number is muted
// and left-aligned, a title bold.
Engine::UI::Text& CreateStyledText(Engine::GameObject& parent, std::string name,
                                   Engine::Vector2 anchor, Engine::Vector2 size,
                                   Theme::TextRole role, Engine::Color color = Theme::TEXT);
Engine::UI::Text& CreateCaption(Engine::GameObject& parent, std::string name,
                                Engine::Vector2 anchor, std::string caption);

} // namespace ScreenBuildHelpers
