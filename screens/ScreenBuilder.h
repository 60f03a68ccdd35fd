#pragma once

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "screens/Theme.h"

#include <string>

class ConnectionScreen;
class CreateGroupScreen;
class GameInfoScreen;
class HomeScreen;
class JoinGroupScreen;
class SettingsScreen;
class WarningOverlay;

namespace Engine::UI {
class Button;
class InputField;
class Text;
} // namespace Engine::UI

// Builds the screens' panels with their widgets under a parent (the canvas
// that carries the ScreenStateMachine), in a portrait layout on the
// 1080 x 1920 reference screen. Each builder makes one object named after
// the screen class, links the screen's widget fields, binds its buttons and
// input notifications to the handlers, and returns the screen; the widget
// names below the panel are listed in each screen's header and stay stable,
// since tests and automation address them by path. The look comes from
// Theme; the builders write no texts: titles, captions, button captions (on
// a "Label" child of the button) and placeholders are the scene's to set,
// like the other designer values (colours of the rich texts, clips).
//
// Each build is one template instantiation, so the components awake only
// when their widgets are linked. Build the screens before the scene's
// components awake (while the scene is being built), or at least before the
// ScreenStateMachine is added: the manager registers the screens below it
// when it awakes. Main loop only.
class ScreenBuilder {
public:
    ScreenBuilder() = delete;

    static SettingsScreen& BuildSettingsScreen(Engine::GameObject& parent);
    static ConnectionScreen& BuildConnectionScreen(Engine::GameObject& parent);
    static HomeScreen& BuildHomeScreen(Engine::GameObject& parent);
    static CreateGroupScreen& BuildCreateGroupScreen(Engine::GameObject& parent);
    static JoinGroupScreen& BuildJoinGroupScreen(Engine::GameObject& parent);
    static GameInfoScreen& BuildGameInfoScreen(Engine::GameObject& parent);
    // Not a screen: build it after the screens, so that it is drawn over them.
    static WarningOverlay& BuildWarningOverlay(Engine::GameObject& parent);

    // Widgets for other screens' builders. Sizes and offsets in reference
    // pixels; anchor as a fraction of the parent (see RectTransform::Place).
    static Engine::GameObject& CreatePanel(Engine::GameObject& parent, std::string name);
    static Engine::UI::Text& CreateText(Engine::GameObject& parent, std::string name,
                                        Engine::Vector2 anchor, Engine::Vector2 offset,
                                        Engine::Vector2 size);
    static Engine::UI::InputField& CreateInputField(Engine::GameObject& parent, std::string name,
                                                    Engine::Vector2 anchor, Engine::Vector2 offset,
                                                    Engine::Vector2 size);
    // The caption goes on the "Label" child, cut with an ellipsis if too long.
    static Engine::UI::Button& CreateButton(Engine::GameObject& parent, std::string name,
                                            Engine::Vector2 anchor, Engine::Vector2 offset,
                                            Engine::Vector2 size, Theme::ButtonKind kind);
};
