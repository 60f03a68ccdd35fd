#pragma once

#include <cstdint>

namespace Engine {

// The clock of one scene: scaled game time, frame time and the fixed steps.
// Advanced by the frame loop; read by game code through Time. Main loop only.
class GameClock {
public:
    // A frame's unscaled time is capped so that one hitch (a breakpoint, a
    // blocking connect) does not run hundreds of fixed steps.
    static constexpr double MAXIMUM_DELTA_TIME = 1.0 / 3.0; // seconds

    // Starts frame frameCount + 1 after unscaledDelta seconds of real or
    // virtual time; realtime is the time source's seconds since start-up.
    void BeginFrame(double unscaledDelta, double realtime);
    // True (and advances the fixed clock by one step) while a fixed step is
    // due; the frame loop calls it until it returns false.
    bool NextFixedStep();
    // Marks the end of the frame's fixed steps: deltaTime is the frame's again.
    void EndFixedSteps();

    float time() const { return static_cast<float>(timeSeconds); }
    double timeAsDouble() const { return timeSeconds; } // for waits that must not drift
    // The frame's scaled duration; inside FixedUpdate, fixedDeltaTime.
    float deltaTime() const;
    float unscaledDeltaTime() const { return static_cast<float>(unscaledDeltaSeconds); }
    float unscaledTime() const { return static_cast<float>(unscaledTimeSeconds); }
    float fixedTime() const { return static_cast<float>(fixedTimeSeconds); }
    float fixedDeltaTime() const { return fixedDelta; }
    float timeScale() const { return scale; }
    std::int64_t frameCount() const { return frames; }
    float realtimeSinceStartup() const { return static_cast<float>(realtimeSeconds); }
    bool isInFixedStep() const { return isFixedStepRunning; }

    // seconds > 0; other values are ignored.
    void SetFixedDeltaTime(float seconds);
    // 0 pauses game time; negative values are ignored.
    void SetTimeScale(float value);

private:
    double timeSeconds{0.0};
    double deltaSeconds{0.0};
    double unscaledTimeSeconds{0.0};
    double unscaledDeltaSeconds{0.0};
    double fixedTimeSeconds{0.0};
    double realtimeSeconds{0.0};
    float fixedDelta{0.02f};
    float scale{1.0f};
    std::int64_t frames{0};
    bool isFixedStepRunning{false};
};

} // namespace Engine
