#pragma once

#include "engine/GameObject.h"
#include "engine/ObjectRef.h"
#include "engine/Scene.h"
#include "engine/TypeName.h"
#include "engine/ui/Button.h"
#include "screens/ScreenBuilder.h"

#include <string>

// Steps shared by the builders of the scanning, run and result screens
// (RunScreensBuilder, ResultScreenBuilder). Main loop only.
namespace ScreenBuildHelpers {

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

// An empty object with a rectangle, to group widgets that are shown and
// hidden together.
Engine::GameObject& CreateContainer(Engine::GameObject& parent, std::string name,
                                    Engine::Vector2 anchor, Engine::Vector2 offset,
                                    Engine::Vector2 size);

} // namespace ScreenBuildHelpers
