/*
 * Computes how long to wait before the next frame, and compares each frame's bytes with those last
 * shown; the caller passes the outcome to FrameRan, which counts unchanged frames.
 */
#include "engine/desktop/FramePacer.h"

#include <algorithm>

namespace Engine::Desktop {

FramePacer::FramePacer(double rateHz)
    : rate(rateHz > 0.0 ? rateHz : DEFAULT_RATE_HZ) {}

void FramePacer::FrameRan(double startSeconds, bool hasShownChange) {
    const double period = 1.0 / rate;
    // At 50 Hz with the beat due at 1.00, a start at 1.01 keeps the next at 1.02, while a start at
    // 1.05 restarts the beat and gives 1.07.
    const bool isBehind = !hasRun || startSeconds > nextStartSeconds + period ||
                          startSeconds < nextStartSeconds - period;
    nextStartSeconds = (isBehind ? startSeconds : nextStartSeconds) + period;
    lastStartSeconds = startSeconds;
    hasRun = true;
    unchangedFrames = hasShownChange ? 0 : std::min(unchangedFrames + 1, IDLE_AFTER_FRAMES);
}

FramePacer::Wait FramePacer::NextWait(double nowSeconds, bool isRateLimited) const {
    if (!hasRun || !isRateLimited) {
        return {};
    }
    if (isIdle()) {
        return Wait{std::max(0.0, lastStartSeconds + IDLE_WAIT_SECONDS - nowSeconds), true};
    }
    return Wait{std::max(0.0, nextStartSeconds - nowSeconds), false};
}

void PictureCheck::Add(const void* bytes, std::size_t size) {
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    current.insert(current.end(), first, first + size);
}

bool PictureCheck::End() {
    if (hasPicture && current == shown) {
        return false;
    }
    // Swapping reuses both buffers; current then holds the older picture until Begin clears it.
    shown.swap(current);
    hasPicture = true;
    return true;
}

} // namespace Engine::Desktop
