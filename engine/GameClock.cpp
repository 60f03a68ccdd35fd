#include "engine/GameClock.h"

#include <algorithm>

namespace Engine {

namespace {

// Float steps such as 0.02 do not add up exactly; a step due within this
// margin still runs in this frame.
constexpr double FIXED_STEP_TOLERANCE = 1e-9;

} // namespace

void GameClock::BeginFrame(double unscaledDelta, double realtime) {
    unscaledDeltaSeconds = std::clamp(unscaledDelta, 0.0, MAXIMUM_DELTA_TIME);
    deltaSeconds = unscaledDeltaSeconds * scale;
    unscaledTimeSeconds += unscaledDeltaSeconds;
    timeSeconds += deltaSeconds;
    realtimeSeconds = realtime;
    ++frames;
}

bool GameClock::NextFixedStep() {
    if (fixedTimeSeconds + fixedDelta > timeSeconds + FIXED_STEP_TOLERANCE) {
        isFixedStepRunning = false;
        return false;
    }
    fixedTimeSeconds += fixedDelta;
    isFixedStepRunning = true;
    return true;
}

void GameClock::EndFixedSteps() {
    isFixedStepRunning = false;
}

float GameClock::deltaTime() const {
    return isFixedStepRunning ? fixedDelta : static_cast<float>(deltaSeconds);
}

void GameClock::SetFixedDeltaTime(float seconds) {
    if (seconds > 0.0f) {
        fixedDelta = seconds;
    }
}

void GameClock::SetTimeScale(float value) {
    if (value >= 0.0f) {
        scale = value;
    }
}

} // namespace Engine
