#pragma once

#include <cstdint>

namespace Engine {

// The game's clock, read from the current scene's GameClock. All values are
// seconds; time is constant within a frame. With no current scene every
// value is 0 (timeScale 1, fixedDeltaTime 0.02).
class Time {
public:
    static float time();      // scaled game time at the start of this frame
    static float deltaTime(); // scaled length of this frame; fixedDeltaTime inside FixedUpdate
    static float unscaledDeltaTime();
    static float fixedTime(); // game time of the current or last fixed step
    static float fixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);
    static float timeScale();
    static void SetTimeScale(float value);
    static std::int64_t frameCount(); // 1 in the first frame, 0 while building
    // Headless runs report virtual time here too, so they stay deterministic.
    static float realtimeSinceStartup();
};

} // namespace Engine
