#pragma once

#include <chrono>

namespace Engine {

// Where the frame loop takes the length of each frame from.
class TimeSource {
public:
    virtual ~TimeSource() = default;
    // Seconds since the previous call (the first call: since construction).
    virtual double NextFrameDelta() = 0;
    // Seconds since the source was created, in its own time.
    virtual double SecondsSinceStart() const = 0;
};

// The desktop's wall clock (steady, not affected by clock changes).
class RealTimeSource : public TimeSource {
public:
    RealTimeSource();
    double NextFrameDelta() override;
    double SecondsSinceStart() const override;

private:
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point last;
};

// The headless clock: every frame lasts exactly frameSeconds, whatever the
// wall clock does, so runs are deterministic.
class VirtualTimeSource : public TimeSource {
public:
    static constexpr double DEFAULT_FRAME_SECONDS = 1.0 / 60.0;

    explicit VirtualTimeSource(double frameSeconds = DEFAULT_FRAME_SECONDS);
    double NextFrameDelta() override;
    double SecondsSinceStart() const override;
    double frameSeconds() const { return step; }
    // seconds > 0; other values are ignored.
    void SetFrameSeconds(double seconds);

private:
    double step;
    double elapsed{0.0};
};

} // namespace Engine
