/*
 * Supplies frame lengths either from the steady clock or from a fixed step that is summed up as
 * frames are taken.
 */
#include "engine/TimeSource.h"

namespace Engine {

RealTimeSource::RealTimeSource()
    : start(std::chrono::steady_clock::now())
    , last(start) {}

double RealTimeSource::NextFrameDelta() {
    const auto now = std::chrono::steady_clock::now();
    const std::chrono::duration<double> delta = now - last;
    // The same reading ends this frame and begins the next, so no time is lost between calls.
    last = now;
    return delta.count();
}

double RealTimeSource::SecondsSinceStart() const {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

VirtualTimeSource::VirtualTimeSource(double frameSeconds)
    : step(frameSeconds > 0.0 ? frameSeconds : DEFAULT_FRAME_SECONDS) {}

double VirtualTimeSource::NextFrameDelta() {
    elapsed += step;
    return step;
}

double VirtualTimeSource::SecondsSinceStart() const {
    return elapsed;
}

void VirtualTimeSource::SetFrameSeconds(double seconds) {
    // A new step counts from the next frame on; the time already summed stays.
    if (seconds > 0.0) {
        step = seconds;
    }
}

} // namespace Engine
