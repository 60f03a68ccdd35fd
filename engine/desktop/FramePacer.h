#pragma once

// When the desktop window runs its next frame, and whether a frame has
// anything new to show.
//  - While the picture changes, frames start at the display's rate (60 Hz
//    where it is not known) on a steady beat: a frame that starts a little
//    late does not delay the next one, and one that fell a whole frame
//    behind starts the beat again rather than being followed by a burst.
//  - After IDLE_AFTER_FRAMES frames in a row that showed nothing new, the
//    window waits for input instead, up to IDLE_WAIT_SECONDS, so that the
//    game still hears the network and its clocks on a static screen.
// PictureCheck compares the bytes that a frame would draw with those of the
// last frame drawn; an unchanged frame is neither drawn nor presented.
// Main loop only.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine::Desktop {

class FramePacer {
public:
    static constexpr double DEFAULT_RATE_HZ = 60.0;
    static constexpr int IDLE_AFTER_FRAMES = 30;
    static constexpr double IDLE_WAIT_SECONDS = 0.1;

    struct Wait {
        double Seconds{0.0};
        bool IsInputWait{false}; // input may end it early
    };

    // rateHz: the display's refresh rate; 0 or less when it is not known.
    explicit FramePacer(double rateHz);

    double rateHz() const { return rate; }
    bool isIdle() const { return unchangedFrames >= IDLE_AFTER_FRAMES; }

    // A frame that started at startSeconds (any steady clock) has run.
    void FrameRan(double startSeconds, bool hasShownChange);
    // The wait before the next frame, at nowSeconds; none at all without a
    // limit on the rate (tests that run frames as fast as they can).
    Wait NextWait(double nowSeconds, bool isRateLimited) const;

private:
    double rate;
    double lastStartSeconds{0.0};
    double nextStartSeconds{0.0}; // the beat
    bool hasRun{false};
    int unchangedFrames{0};
};

class PictureCheck {
public:
    void Begin() { current.clear(); }
    void Add(const void* bytes, std::size_t size);
    template <class T>
    void AddValue(const T& value) {
        Add(&value, sizeof value);
    }
    // Whether what was added since Begin differs from the last frame drawn
    // (or nothing was drawn since Forget); keeps it as the new reference
    // when it does.
    bool End();
    // The window lost its picture (shown again, resized): the next frame
    // counts as changed.
    void Forget() { hasPicture = false; }

private:
    std::vector<std::uint8_t> current;
    std::vector<std::uint8_t> shown;
    bool hasPicture{false};
};

} // namespace Engine::Desktop
