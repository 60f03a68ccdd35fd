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
#include "screens/ScreenBuilder.h"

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
inline constexpr Engine::Vector2 FIELD_SIZE{840.0F, 140.0F};
inline constexpr Engine::Vector2 BUTTON_SIZE{640.0F, 160.0F};
inline constexpr Engine::Vector2 SMALL_BUTTON_SIZE{400.0F, 140.0F};
inline constexpr Engine::Vector2 LABEL_SIZE{960.0F, 160.0F};
inline constexpr Engine::Vector2 INFO_SIZE{960.0F, 600.0F};
inline constexpr Engine::Color PANEL_COLOR = Engine::Color::FromBytes(245, 245, 240);

// The click of every button (a short high tone).
inline constexpr const char* BUTTON_CLICK_SOUND = "ButtonClick";
inline constexpr float BUTTON_CLICK_VOLUME = 0.6F;
std::shared_ptr<const Engine::AudioClip> ButtonClickSound();
// Gives the button on `object` the click sound.
void AddClickSound(Engine::GameObject& object);

constexpr Engine::Vector2 At(float heightFraction) {
    return {CENTRE, heightFraction};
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

// The handler runs only while the target lives.
template <class T>
void Bind(Engine::UI::Button& button, T& target, void (T::*handler)()) {
    button.onClick.Add([live = Engine::ObjectRef<T>(target), handler] {
        if (T* object = live.Get()) {
            (object->*handler)();
        }
    });
}

// Every edit of the field calls the handler, only while the target lives.
template <class T>
void BindChanged(Engine::UI::InputField& field, T& target, void (T::*handler)()) {
    field.onValueChanged.Add([live = Engine::ObjectRef<T>(target), handler](const std::string&) {
        if (T* object = live.Get()) {
            (object->*handler)();
        }
    });
}

// An empty object with a rectangle, to group widgets that are shown and
// hidden together.
Engine::GameObject& CreateContainer(Engine::GameObject& parent, std::string name,
                                    Engine::Vector2 anchor, Engine::Vector2 offset,
                                    Engine::Vector2 size);

} // namespace ScreenBuildHelpers
