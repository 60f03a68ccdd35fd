#pragma once

#include "engine/Key.h"
#include "engine/Math.h"

#include <string_view>

namespace Engine {

// The game's view of the input of the current frame (latched at the start of
// the frame by the frame loop of the current scene; see InputState for how
// backends and tests feed it). With no current scene, nothing is pressed.
class Input {
public:
    static bool GetKeyDown(Key key); // went down this frame
    static bool GetKey(Key key);     // held this frame
    static bool GetKeyUp(Key key);   // went up this frame
    // "Horizontal" or "Vertical", -1..1; any other name logs a warning and reads 0.
    static float GetAxis(std::string_view axis);
    static Vector2 mousePosition();             // pixels, origin bottom-left, y up
    static bool GetMouseButtonDown(int button); // 0 left, 1 right, 2 middle
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    // Wheel notches turned since the previous frame; positive away from the user.
    static float mouseScrollDelta();
};

} // namespace Engine
