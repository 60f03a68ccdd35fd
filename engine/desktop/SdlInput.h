#pragma once

// SDL's keyboard, text and mouse events turned into the engine's input (keys,
// the two axes from the arrows and WASD, the pointer, the wheel) and into the
// UI's interaction (clicks, typing, Tab and Escape). Where ImGui's console
// wants the keyboard or the mouse, the game does not get them. Main loop only.

#include "engine/InputState.h"
#include "engine/Key.h"
#include "engine/Scene.h"
#include "engine/desktop/KeyMap.h"

#include <SDL.h>

#include <bitset>
#include <functional>

namespace Engine::Desktop {

class UiInteraction;

class SdlInput {
public:
    explicit SdlInput(UiInteraction& interaction);

    // A key pressed (not repeated) that the UI did not take, before the
    // engine gets it: the window's own keys (the console, mute).
    std::function<void(Key)> onKeyDown;

    // One keyboard, text or mouse event; others are not its.
    void Handle(const SDL_Event& event, Scene& scene);
    // After a frame's events: the axes, when the held keys changed.
    void ApplyAxes(InputState& input);
    // Everything this backend holds pressed goes up (the window lost the focus).
    void ReleaseAll(Scene& scene);

private:
    void HandleKey(const SDL_KeyboardEvent& event, Scene& scene);

    UiInteraction& interaction;
    AxisKeys axes;
    bool hasAxisKeyChanged{false};      // an arrow or WASD key went down or up since the last poll
    std::bitset<KEY_COUNT> pressedKeys; // what this backend pressed in the engine
};

} // namespace Engine::Desktop
