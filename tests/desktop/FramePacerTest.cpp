/*
 * Feeds the frame pacer made-up clock times in seconds, so nothing here sleeps or depends on the
 * machine's speed. FrameRan tells the pacer when a frame started and whether its picture changed,
 * and NextWait then answers how long to wait and whether input may end the wait. The second test
 * covers the check that supplies such a changed flag, by comparing each frame's bytes with those
 * of the frame before.
 */
#include "engine/desktop/FramePacer.h"

#include <gtest/gtest.h>

#include <string>

namespace Engine::Desktop {
namespace {

TEST(FramePacerTest, FramesKeepTheRateWhileThePictureChangesAndWaitForInputWhenItStops) {
    FramePacer pacer(0.0); // the display's rate is not known: 60 Hz
    EXPECT_DOUBLE_EQ(pacer.rateHz(), 60.0);
    EXPECT_EQ(pacer.NextWait(5.0, true).Seconds, 0.0) << "the first frame runs at once";

    pacer.FrameRan(10.0, true);
    FramePacer::Wait wait = pacer.NextWait(10.004, true);
    // The 4 ms since the frame's start are taken off: 16.67 - 4 = 12.67 ms.
    EXPECT_NEAR(wait.Seconds, 1.0 / 60.0 - 0.004, 1e-9);
    EXPECT_FALSE(wait.IsInputWait);
    EXPECT_EQ(pacer.NextWait(10.004, false).Seconds, 0.0) << "without a cap, no wait";
    // A frame that starts 2 ms late keeps the beat; one a whole frame late
    // starts it again.
    pacer.FrameRan(10.0 + 1.0 / 60.0 + 0.002, true);
    // The beat stays at 10 + 1/60 despite the late start, so the next frame is due at 10 + 2/60,
    // 13.3 ms from now.
    EXPECT_NEAR(pacer.NextWait(10.02, true).Seconds, 2.0 / 60.0 - 0.02, 1e-9);
    pacer.FrameRan(10.1, true);
    EXPECT_NEAR(pacer.NextWait(10.1, true).Seconds, 1.0 / 60.0, 1e-9);

    double start = 10.1;
    // One unchanged frame short of the limit, the pacer must still keep the normal rate; the frame
    // after the loop reaches it.
    for (int i = 1; i < FramePacer::IDLE_AFTER_FRAMES; ++i) {
        pacer.FrameRan(start += 0.02, false);
        ASSERT_FALSE(pacer.NextWait(start, true).IsInputWait) << i;
    }
    pacer.FrameRan(start += 0.02, false);
    wait = pacer.NextWait(start + 0.01, true);
    EXPECT_TRUE(wait.IsInputWait);
    // The idle wait also counts from the frame's start, so the 10 ms already spent come off.
    EXPECT_NEAR(wait.Seconds, FramePacer::IDLE_WAIT_SECONDS - 0.01, 1e-9);
    EXPECT_EQ(pacer.NextWait(start, false).Seconds, 0.0);

    pacer.FrameRan(start += 0.1, true);
    EXPECT_FALSE(pacer.NextWait(start, true).IsInputWait) << "a change ends the idle";
    FramePacer fast(144.0);
    fast.FrameRan(0.0, true);
    EXPECT_NEAR(fast.NextWait(0.0, true).Seconds, 1.0 / 144.0, 1e-9);
}

TEST(FramePacerTest, APictureCountsAsChangedWhenItsBytesDifferOrTheWindowLostIt) {
    PictureCheck check;
    auto frame = [&check](const std::string& bytes, int size) {
        check.Begin();
        check.Add(bytes.data(), bytes.size());
        check.AddValue(size);
        return check.End();
    };
    EXPECT_TRUE(frame("abc", 1)) << "the first picture";
    EXPECT_FALSE(frame("abc", 1));
    EXPECT_TRUE(frame("abd", 1));
    // Same bytes, but the value added after them differs, and that alone makes a new picture.
    EXPECT_TRUE(frame("abd", 2));
    EXPECT_TRUE(frame("abd2", 2)) << "a longer picture";
    EXPECT_FALSE(frame("abd2", 2));
    check.Forget();
    EXPECT_TRUE(frame("abd2", 2));
    EXPECT_FALSE(frame("abd2", 2));
}

} // namespace
} // namespace Engine::Desktop
