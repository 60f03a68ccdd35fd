/*
 * Passes SDL events on to the scene's InputState and to the UI's interaction. Handle sorts them by
 * type and drops presses, typing and wheel turns that ImGui wants for itself. A key press is
 * offered to the UI first, and only what it leaves reaches the engine. pressedKeys and axes
 * remember what is held, so that releases match earlier presses. Axis values wait for ApplyAxes,
 * which has to run after the frame's events.
 */
#include "engine/desktop/SdlInput.h"

#include "engine/Screen.h"
#include "engine/desktop/KeyMap.h"
#include "engine/desktop/UiInteraction.h"

#include <imgui.h>

#include <utility>

namespace Engine::Desktop {

namespace {

// SDL numbers the middle button 2 and the right one 3, while the engine has right before middle,
// so subtracting one would swap them. Handle ignores a button that gives -1.
int MouseButtonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        return -1;
    }
}

// With a screen height of 600, row 0 becomes 599.5 and row 599 becomes 0.5.
Vector2 ToScreenPoint(int x, int y) {
    // SDL counts rows from the top; the engine from the bottom. Pixel centres.
    return Vector2{static_cast<float>(x) + 0.5f, static_cast<float>(Screen::height() - y) - 0.5f};
}

} // namespace

SdlInput::SdlInput(UiInteraction& interaction)
    : interaction(interaction) {}

void SdlInput::Handle(const SDL_Event& event, Scene& scene) {
    InputState& input = scene.input();
    const bool isOverConsole = ImGui::GetIO().WantCaptureMouse;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        HandleKey(event.key, scene);
        break;
    case SDL_TEXTINPUT:
        if (!ImGui::GetIO().WantTextInput) {
            interaction.TextInput(event.text.text);
        }
        break;
    case SDL_MOUSEMOTION: {
        const Vector2 point = ToScreenPoint(event.motion.x, event.motion.y);
        input.SetPointerPosition(point);
        interaction.PointerMove(scene, point);
        break;
    }
    case SDL_MOUSEWHEEL:
        if (!isOverConsole) {
            const float notches = static_cast<float>(event.wheel.y);
            input.Scroll(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -notches : notches);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int button = MouseButtonIndex(event.button.button);
        const bool isDown = event.type == SDL_MOUSEBUTTONDOWN;
        // Only presses are held back over the console. A button pressed in the game and let go
        // over the console would otherwise stay down.
        if (button < 0 || (isDown && isOverConsole)) {
            break;
        }
        const Vector2 point = ToScreenPoint(event.button.x, event.button.y);
        input.SetPointerPosition(point);
        if (isDown) {
            input.PressMouseButton(button);
            if (button == 0) {
                interaction.PointerDown(scene, point);
            }
        } else {
            input.ReleaseMouseButton(button);
            if (button == 0) {
                interaction.PointerUp(scene, point);
            }
        }
        break;
    }
    default:
        break;
    }
}

void SdlInput::ApplyAxes(InputState& input) {
    // Only a change of the held keys sets an axis, so that an axis the
    // automation set holds until a key is pressed or released.
    if (std::exchange(hasAxisKeyChanged, false)) {
        input.SetAxis("Horizontal", axes.Horizontal());
        input.SetAxis("Vertical", axes.Vertical());
    }
}

void SdlInput::HandleKey(const SDL_KeyboardEvent& event, Scene& scene) {
    const Key key = KeyFromScancode(event.keysym.scancode);
    if (key == Key::None) {
        return;
    }
    InputState& input = scene.input();
    const auto index = static_cast<std::size_t>(key);
    if (event.type == SDL_KEYUP) {
        // Apply stands first so that || cannot skip it when the flag is already set.
        hasAxisKeyChanged = axes.Apply(key, false) || hasAxisKeyChanged;
        // Releases are handled before the console test below, so a key held while the console
        // opens still goes up. Keys that the UI or the console took have no bit here, and the
        // engine hears nothing of their release.
        if (pressedKeys[index]) {
            input.ReleaseKey(key);
            pressedKeys.reset(index);
        }
        return;
    }
    if (ImGui::GetIO().WantCaptureKeyboard) {
        return;
    }
    const bool isControlHeld = (event.keysym.mod & KMOD_CTRL) != 0;
    const bool isShiftHeld = (event.keysym.mod & KMOD_SHIFT) != 0;
    // A held Tab walks on through the fields; a held Return or Escape
    // presses its button once.
    if ((event.repeat == 0 || key == Key::Tab) &&
        interaction.NavigateWithKey(scene, key, isShiftHeld)) {
        return;
    }
    if (interaction.KeyDown(key, isControlHeld)) {
        return;
    }
    // Repeats matter only to the UI calls above; the engine gets one press per hold.
    if (event.repeat != 0) {
        return;
    }
    if (onKeyDown) {
        onKeyDown(key);
    }
    hasAxisKeyChanged = axes.Apply(key, true) || hasAxisKeyChanged;
    input.PressKey(key);
    pressedKeys.set(index);
}

// With pressedKeys cleared, a late SDL_KEYUP for one of these keys is not passed on a second time.
// Setting the flag makes the next ApplyAxes write 0 to both axes.
void SdlInput::ReleaseAll(Scene& scene) {
    for (std::size_t i = 0; i < KEY_COUNT; ++i) {
        if (pressedKeys[i]) {
            scene.input().ReleaseKey(static_cast<Key>(i));
        }
    }
    pressedKeys.reset();
    axes.ReleaseAll();
    hasAxisKeyChanged = true;
}

} // namespace Engine::Desktop
