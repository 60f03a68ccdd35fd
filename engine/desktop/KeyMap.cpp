/*
 * Translates SDL scancodes into the engine's keys and turns held arrow and WASD keys into two
 * axes. Scancodes name physical positions, so the mapping does not follow the keyboard layout.
 * Apply records presses and releases; Horizontal and Vertical compute their value from that state
 * on each call.
 */
#include "engine/desktop/KeyMap.h"

#include <array>
#include <cstddef>
#include <utility>

namespace Engine::Desktop {

Key KeyFromScancode(SDL_Scancode scancode) {
    // Relies on the letters being consecutive in both enums; the digits and function keys below do
    // too.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return static_cast<Key>(static_cast<int>(Key::A) + (scancode - SDL_SCANCODE_A));
    }
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return static_cast<Key>(static_cast<int>(Key::Alpha1) + (scancode - SDL_SCANCODE_1));
    }
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
        return static_cast<Key>(static_cast<int>(Key::F1) + (scancode - SDL_SCANCODE_F1));
    }
    // Zero is listed here because SDL places it after 9, outside the run from 1. Both Enter keys
    // give Return.
    static constexpr std::array<std::pair<SDL_Scancode, Key>, 21> OTHERS{{
        {SDL_SCANCODE_0, Key::Alpha0},          {SDL_SCANCODE_SPACE, Key::Space},
        {SDL_SCANCODE_RETURN, Key::Return},     {SDL_SCANCODE_KP_ENTER, Key::Return},
        {SDL_SCANCODE_ESCAPE, Key::Escape},     {SDL_SCANCODE_BACKSPACE, Key::Backspace},
        {SDL_SCANCODE_TAB, Key::Tab},           {SDL_SCANCODE_DELETE, Key::Delete},
        {SDL_SCANCODE_UP, Key::UpArrow},        {SDL_SCANCODE_DOWN, Key::DownArrow},
        {SDL_SCANCODE_LEFT, Key::LeftArrow},    {SDL_SCANCODE_RIGHT, Key::RightArrow},
        {SDL_SCANCODE_LSHIFT, Key::LeftShift},  {SDL_SCANCODE_RSHIFT, Key::RightShift},
        {SDL_SCANCODE_LCTRL, Key::LeftControl}, {SDL_SCANCODE_RCTRL, Key::RightControl},
        {SDL_SCANCODE_LALT, Key::LeftAlt},      {SDL_SCANCODE_PAGEUP, Key::PageUp},
        {SDL_SCANCODE_PAGEDOWN, Key::PageDown}, {SDL_SCANCODE_HOME, Key::Home},
        {SDL_SCANCODE_END, Key::End},
    }};
    for (const auto& [code, key] : OTHERS) {
        if (code == scancode) {
            return key;
        }
    }
    if (scancode == SDL_SCANCODE_RALT) {
        return Key::RightAlt;
    }
    return Key::None;
}

// Left and right held together cancel out to 0.
float AxisKeys::Horizontal() const {
    const bool isLeft = held[0] || held[4];
    const bool isRight = held[1] || held[5];
    return (isRight ? 1.0f : 0.0f) - (isLeft ? 1.0f : 0.0f);
}

float AxisKeys::Vertical() const {
    const bool isUp = held[2] || held[6];
    const bool isDown = held[3] || held[7];
    return (isUp ? 1.0f : 0.0f) - (isDown ? 1.0f : 0.0f);
}

bool AxisKeys::Apply(Key key, bool isHeld) {
    // The order fixes the slots that Horizontal and Vertical read: 0 and 4 are left, 1 and 5
    // right, 2 and 6 up, 3 and 7 down. With a slot per key, releasing A while the left arrow is
    // held still leaves -1.
    static constexpr std::array<Key, 8> KEYS{Key::LeftArrow, Key::RightArrow, Key::UpArrow,
                                             Key::DownArrow, Key::A,          Key::D,
                                             Key::W,         Key::S};
    for (std::size_t i = 0; i < KEYS.size(); ++i) {
        if (KEYS[i] == key) {
            held[i] = isHeld;
            return true;
        }
    }
    return false;
}

} // namespace Engine::Desktop
