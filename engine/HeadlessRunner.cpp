/*
 * Drives a scene frame by frame on a virtual clock. The constructor builds the scene inside a
 * frame loop, and Run, RunFrames and RunUntil all go through RunFrame, which waits if pacing is
 * on, runs one loop frame, counts it and then calls the hook. The count in frames is shared and is
 * not reset between calls: Run checks its limit against it and Pace derives the due time from it.
 */
#include "engine/HeadlessRunner.h"

#include "engine/Debug.h"

#include <chrono>
#include <exception>
#include <string>
#include <thread>

namespace Engine {

namespace {

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

HeadlessRunner::HeadlessRunner(const SceneBuilder& builder, HeadlessRunnerSettings settings)
    : settings(settings)
    , ownedScene(std::make_unique<Scene>()) {
    auto time = std::make_unique<VirtualTimeSource>(settings.frameSeconds);
    // The raw pointer must be taken before the move below; from then on the loop owns the source
    // and the pointer is good only as long as the loop lives.
    virtualTime = time.get();
    loop = std::make_unique<FrameLoop>(*ownedScene, std::move(time));
    // Current before the builder runs, so that code asking for Scene::Current() while the scene is
    // built can find this one.
    ownedScene->MakeCurrent();
    if (builder) {
        builder(*ownedScene);
    }
    ownedScene->FinishBuilding();
}

HeadlessRunner::~HeadlessRunner() = default;

bool HeadlessRunner::RunFrame() {
    if (loop->isStopped()) {
        return false;
    }
    Pace();
    loop->RunFrame();
    ++frames;
    if (onFrame) {
        // An exception from the hook is logged and goes no further, so the run continues with the
        // next frame.
        try {
            onFrame(*ownedScene);
        } catch (const std::exception& error) {
            Debug::LogError(std::string("Exception in the frame hook: ") + error.what());
        } catch (...) {
            Debug::LogError("Unknown exception in the frame hook");
        }
    }
    return !loop->isStopped();
}

std::int64_t HeadlessRunner::Run() {
    std::int64_t ran = 0;
    while (!loop->isStopped()) {
        // The limit counts all frames of this runner, not those of this call: with maxFrames 100
        // and 40 frames already run by RunFrames, Run adds 60 and quits the scene.
        if (settings.maxFrames > 0 && frames >= settings.maxFrames) {
            Stop();
            break;
        }
        RunFrame();
        ++ran;
    }
    return ran;
}

std::int64_t HeadlessRunner::RunFrames(std::int64_t count) {
    std::int64_t ran = 0;
    while (ran < count && !loop->isStopped()) {
        RunFrame();
        ++ran;
    }
    return ran;
}

bool HeadlessRunner::RunUntil(const std::function<bool()>& condition, std::int64_t maxFrames) {
    if (condition()) {
        return true;
    }
    for (std::int64_t i = 0; i < maxFrames && !loop->isStopped(); ++i) {
        RunFrame();
        if (condition()) {
            return true;
        }
    }
    return false;
}

void HeadlessRunner::Stop() {
    ownedScene->MakeCurrent();
    ownedScene->Quit();
}

void HeadlessRunner::Pace() {
    if (!settings.isPacedToRealTime) {
        return;
    }
    const double now = WallSeconds();
    if (!hasPacingStart) {
        pacingStart = now;
        hasPacingStart = true;
        return;
    }
    // Due times count from the fixed start, so sleep errors do not add up: with frames of 0.02 s,
    // the call that finds frames at 30 is due 0.6 s after the start. A late frame does not sleep,
    // which lets the run catch up.
    const double due = pacingStart + static_cast<double>(frames) * virtualTime->frameSeconds();
    if (due > now) {
        std::this_thread::sleep_for(std::chrono::duration<double>(due - now));
    }
}

} // namespace Engine
