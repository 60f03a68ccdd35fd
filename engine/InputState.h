#pragma once

#include "engine/Key.h"
#include "engine/Math.h"

#include <array>
#include <bitset>
#include <mutex>
#include <string_view>

namespace Engine {

inline constexpr int MOUSE_BUTTON_COUNT = 3; // 0 left, 1 right, 2 middle

// What the game sees of the input during one frame; taken at the start of the
// frame and constant until the next one.
struct InputFrame {
    std::bitset<KEY_COUNT> keysHeld;
    std::bitset<KEY_COUNT> keysDown;     // went down since the previous frame
    std::bitset<KEY_COUNT> keysUp;       // went up since the previous frame
    float horizontal{0.0f};              // -1..1
    float vertical{0.0f};                // -1..1
    Vector2 pointerPosition{0.0f, 0.0f}; // pixels, origin bottom-left, y up
    std::array<bool, MOUSE_BUTTON_COUNT> buttonsHeld{};
    std::array<bool, MOUSE_BUTTON_COUNT> buttonsDown{};
    std::array<bool, MOUSE_BUTTON_COUNT> buttonsUp{};
    float scrollDelta{0.0f}; // wheel notches since the previous frame, positive away from the user
};

// The live input that a backend, the automation or a test writes at any time
// (from any thread); the frame loop latches it into an InputFrame once per
// frame. A press and release between two frames still counts as "down" in
// the next frame.
class InputState {
public:
    void PressKey(Key key);
    void ReleaseKey(Key key);
    // Down in the next frame and released right after it, as a short tap.
    void TapKey(Key key);

    // "Horizontal" or "Vertical"; values are clamped to -1..1. Returns false
    // for an unknown axis name.
    bool SetAxis(std::string_view axis, float value);

    void SetPointerPosition(Vector2 position);
    void PressMouseButton(int button);
    void ReleaseMouseButton(int button);
    // Down in the next frame and released right after it.
    void ClickMouseButton(int button);
    // Wheel notches (positive away from the user); they add up until the
    // next frame takes them. Non-finite amounts are ignored.
    void Scroll(float notches);

    // Called by the frame loop at "poll input"; previous is the last frame's.
    InputFrame Latch(const InputFrame& previous);

private:
    std::mutex mutex;
    std::bitset<KEY_COUNT> keysHeld;
    std::bitset<KEY_COUNT> keysPressed;   // since the last latch
    std::bitset<KEY_COUNT> keysReleased;  // since the last latch
    std::bitset<KEY_COUNT> keysToRelease; // taps, released after the next latch
    float horizontal{0.0f};
    float vertical{0.0f};
    Vector2 pointerPosition{0.0f, 0.0f};
    std::array<bool, MOUSE_BUTTON_COUNT> buttonsHeld{};
    std::array<bool, MOUSE_BUTTON_COUNT> buttonsPressed{};
    std::array<bool, MOUSE_BUTTON_COUNT> buttonsReleased{};
    std::array<bool, MOUSE_BUTTON_COUNT> buttonsToRelease{};
    float scrolled{0.0f}; // since the last latch
};

} // namespace Engine
