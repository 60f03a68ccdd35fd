#pragma once

// Keyboard translation of the desktop backend:
//  - SDL scancodes (physical key positions, so WASD stays WASD on any
//    layout) to the engine's Key
//  - the "Horizontal" and "Vertical" axes from the arrows and WASD

#include "engine/Key.h"

#include <SDL_scancode.h>

#include <array>

namespace Engine::Desktop {

// Key::None for a key the engine does not know.
Key KeyFromScancode(SDL_Scancode scancode);

// The axes as the held keys give them: -1, 0 or 1 each; opposite keys
// cancel out.
// An arrow and its WASD twin count as one: the axis holds while either is held.
class AxisKeys {
public:
    float Horizontal() const;
    float Vertical() const;
    // Records a press (isHeld) or release; false when the key is not an axis key.
    bool Apply(Key key, bool isHeld);
    void ReleaseAll() { held = {}; }

private:
    // Left, right, up, down; then the same for A, D, W, S.
    std::array<bool, 8> held{};
};

} // namespace Engine::Desktop
