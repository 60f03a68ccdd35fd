#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace Testkit {

// Runs a frame, then checks `condition`, with a millisecond of real time
// between frames so that sockets and other threads can answer; false once
// `timeout` has passed without it. For frames whose work waits on the world
// outside the scene: the virtual clock alone would race through a timeout.
inline bool RunFramesUntil(const std::function<void()>& runFrame,
                           const std::function<bool()>& condition,
                           std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        runFrame();
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

} // namespace Testkit
