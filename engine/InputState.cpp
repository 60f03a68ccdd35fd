/*
 * Collects input events between frames and turns them into one consistent InputFrame per latch.
 * Writers change the held state and also record presses and releases, so a change that is undone
 * before the next frame is not lost. Latch copies all this into a frame, then clears the records
 * and carries out the releases that taps and clicks left pending. One mutex covers every member,
 * so a frame never shows half of an event.
 */
#include "engine/InputState.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Engine {

namespace {

bool IsValidKey(Key key) {
    return key != Key::None && static_cast<std::size_t>(key) < KEY_COUNT;
}

constexpr float MAX_SCROLL_NOTCHES = 1000.0f;

bool IsValidButton(int button) {
    return button >= 0 && button < MOUSE_BUTTON_COUNT;
}

} // namespace

void InputState::PressKey(Key key) {
    if (!IsValidKey(key)) {
        return;
    }
    const auto index = static_cast<std::size_t>(key);
    std::lock_guard lock(mutex);
    // Only a change from up to down is recorded, so repeated press events for a held key give no
    // further "down".
    if (!keysHeld[index]) {
        keysPressed.set(index);
    }
    keysHeld.set(index);
    // A real press cancels the release a tap left pending; the key then stays held until
    // ReleaseKey.
    keysToRelease.reset(index);
}

void InputState::ReleaseKey(Key key) {
    if (!IsValidKey(key)) {
        return;
    }
    const auto index = static_cast<std::size_t>(key);
    std::lock_guard lock(mutex);
    // Releasing a key that is not held records nothing. After a press and a release between two
    // latches, the frame shows the key as down and up but not held.
    if (keysHeld[index]) {
        keysReleased.set(index);
    }
    keysHeld.reset(index);
    keysToRelease.reset(index);
}

void InputState::TapKey(Key key) {
    if (!IsValidKey(key)) {
        return;
    }
    const auto index = static_cast<std::size_t>(key);
    std::lock_guard lock(mutex);
    // Set even if the key is already held: the tap gives a new "down" and also ends the earlier
    // hold after the next latch.
    keysPressed.set(index);
    keysHeld.set(index);
    keysToRelease.set(index);
}

bool InputState::SetAxis(std::string_view axis, float value) {
    const float clamped = std::clamp(value, -1.0f, 1.0f);
    std::lock_guard lock(mutex);
    if (axis == "Horizontal") {
        horizontal = clamped;
        return true;
    }
    if (axis == "Vertical") {
        vertical = clamped;
        return true;
    }
    return false;
}

void InputState::SetPointerPosition(Vector2 position) {
    std::lock_guard lock(mutex);
    pointerPosition = position;
}

void InputState::PressMouseButton(int button) {
    if (!IsValidButton(button)) {
        return;
    }
    const auto index = static_cast<std::size_t>(button);
    std::lock_guard lock(mutex);
    if (!buttonsHeld[index]) {
        buttonsPressed[index] = true;
    }
    buttonsHeld[index] = true;
    buttonsToRelease[index] = false;
}

void InputState::ReleaseMouseButton(int button) {
    if (!IsValidButton(button)) {
        return;
    }
    const auto index = static_cast<std::size_t>(button);
    std::lock_guard lock(mutex);
    if (buttonsHeld[index]) {
        buttonsReleased[index] = true;
    }
    buttonsHeld[index] = false;
    buttonsToRelease[index] = false;
}

void InputState::ClickMouseButton(int button) {
    if (!IsValidButton(button)) {
        return;
    }
    const auto index = static_cast<std::size_t>(button);
    std::lock_guard lock(mutex);
    buttonsPressed[index] = true;
    buttonsHeld[index] = true;
    buttonsToRelease[index] = true;
}

void InputState::Scroll(float notches) {
    // A NaN added to the sum would swallow every later turn until the next latch.
    if (!std::isfinite(notches)) {
        return;
    }
    std::lock_guard lock(mutex);
    // A flood of events between two frames still reads as a finite turn.
    scrolled = std::clamp(scrolled + notches, -MAX_SCROLL_NOTCHES, MAX_SCROLL_NOTCHES);
}

// Pass the frame returned by the last call as previous; the comparison with it supplies the edges
// that were not recorded as events.
InputFrame InputState::Latch(const InputFrame& previous) {
    std::lock_guard lock(mutex);
    InputFrame frame;
    frame.keysHeld = keysHeld;
    frame.keysDown = keysPressed | (keysHeld & ~previous.keysHeld);
    // The second half catches the end of a tap, which has no release event. Frame 1 shows the key
    // held and down, then the held bit is cleared below; frame 2 finds it clear but set in
    // previous, and reports "up".
    frame.keysUp = keysReleased | (~keysHeld & previous.keysHeld);
    frame.horizontal = horizontal;
    frame.vertical = vertical;
    frame.pointerPosition = pointerPosition;
    frame.scrollDelta = std::exchange(scrolled, 0.0f);
    for (std::size_t i = 0; i < MOUSE_BUTTON_COUNT; ++i) {
        frame.buttonsHeld[i] = buttonsHeld[i];
        frame.buttonsDown[i] = buttonsPressed[i] || (buttonsHeld[i] && !previous.buttonsHeld[i]);
        frame.buttonsUp[i] = buttonsReleased[i] || (!buttonsHeld[i] && previous.buttonsHeld[i]);
        // Must follow the copy into the frame, or a click would never show as held.
        if (buttonsToRelease[i]) {
            buttonsHeld[i] = false;
            buttonsToRelease[i] = false;
        }
        buttonsPressed[i] = false;
        buttonsReleased[i] = false;
    }
    keysHeld &= ~keysToRelease;
    keysToRelease.reset();
    keysPressed.reset();
    keysReleased.reset();
    return frame;
}

} // namespace Engine
