/*
 * Answers the game's input queries from the InputFrame of the current scene. Each call looks up
 * the current scene again and reads its latched frame, not the live InputState, so answers stay
 * the same until the next latch.
 */
#include "engine/Input.h"

#include "engine/Debug.h"
#include "engine/InputState.h"
#include "engine/Scene.h"

#include <string>

namespace Engine {

namespace {

const InputFrame& CurrentFrame() {
    // Static because a reference to it is returned; it also serves as the all-released input when
    // there is no scene.
    static const InputFrame EMPTY;
    const Scene* scene = Scene::Current();
    return scene != nullptr ? scene->inputFrame() : EMPTY;
}

bool KeyBit(const std::bitset<KEY_COUNT>& bits, Key key) {
    // A negative key value becomes a huge index here and fails the range test, so it reads as not
    // pressed.
    const auto index = static_cast<std::size_t>(key);
    return index < KEY_COUNT && bits[index];
}

bool ButtonBit(const std::array<bool, MOUSE_BUTTON_COUNT>& bits, int button) {
    return button >= 0 && button < MOUSE_BUTTON_COUNT && bits[static_cast<std::size_t>(button)];
}

} // namespace

bool Input::GetKeyDown(Key key) {
    return KeyBit(CurrentFrame().keysDown, key);
}

bool Input::GetKey(Key key) {
    return KeyBit(CurrentFrame().keysHeld, key);
}

bool Input::GetKeyUp(Key key) {
    return KeyBit(CurrentFrame().keysUp, key);
}

float Input::GetAxis(std::string_view axis) {
    // Names match exactly, including case: "horizontal" falls through to the warning, which is
    // logged on every such call.
    if (axis == "Horizontal") {
        return CurrentFrame().horizontal;
    }
    if (axis == "Vertical") {
        return CurrentFrame().vertical;
    }
    Debug::LogWarning("Input axis is not set up: " + std::string(axis));
    return 0.0f;
}

Vector2 Input::mousePosition() {
    return CurrentFrame().pointerPosition;
}

bool Input::GetMouseButtonDown(int button) {
    return ButtonBit(CurrentFrame().buttonsDown, button);
}

bool Input::GetMouseButton(int button) {
    return ButtonBit(CurrentFrame().buttonsHeld, button);
}

bool Input::GetMouseButtonUp(int button) {
    return ButtonBit(CurrentFrame().buttonsUp, button);
}

float Input::mouseScrollDelta() {
    return CurrentFrame().scrollDelta;
}

} // namespace Engine
