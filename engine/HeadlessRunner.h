#pragma once

#include "engine/FrameLoop.h"
#include "engine/Scene.h"
#include "engine/TimeSource.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Engine {

struct HeadlessRunnerSettings {
    double frameSeconds{VirtualTimeSource::DEFAULT_FRAME_SECONDS}; // virtual length of a frame
    std::int64_t maxFrames{0};     // Run() stops after this many frames; 0: no limit
    bool isPacedToRealTime{false}; // sleep so that frames follow the wall clock
};

// Runs a scene without a window on the virtual clock: builds it, then runs
// frames as fast as possible or paced to real time until the game quits or
// the frame limit is reached. Owns the scene. Main loop only (the thread that
// calls Run/RunFrame).
class HeadlessRunner {
public:
    using SceneBuilder = std::function<void(Scene&)>;
    using Hook = std::function<void(Scene&)>;

    // Builds the scene (the builder's exceptions leave the constructor) and
    // finishes building it, so every Awake has run when this returns.
    explicit HeadlessRunner(const SceneBuilder& builder, HeadlessRunnerSettings settings = {});
    ~HeadlessRunner();
    HeadlessRunner(const HeadlessRunner&) = delete;
    HeadlessRunner& operator=(const HeadlessRunner&) = delete;

    Scene& scene() const { return *ownedScene; }
    FrameLoop& frameLoop() const { return *loop; }
    VirtualTimeSource& timeSource() const { return *virtualTime; }
    std::int64_t framesRun() const { return frames; }
    bool isStopped() const { return loop->isStopped(); }

    Hook onFrame; // after every frame (the automation's turn)
    void SetDrawHook(Hook hook) { loop->onDraw = std::move(hook); }

    // One frame and the per-frame hook; false once the scene has quit.
    bool RunFrame();
    // Runs until the scene quits or maxFrames; at the limit the scene quits
    // as at Application::Quit. Returns the number of frames run by this call.
    std::int64_t Run();
    // Up to count frames, stopping early at quit; no quit at the end.
    std::int64_t RunFrames(std::int64_t count);
    // Frames until condition() holds after a frame (true) or maxFrames ran or
    // the scene quit (false). A condition already true runs no frame.
    bool RunUntil(const std::function<bool()>& condition, std::int64_t maxFrames);
    // Quits the scene now (OnApplicationQuit, OnDisable).
    void Stop();

private:
    void Pace();

    HeadlessRunnerSettings settings;
    std::unique_ptr<Scene> ownedScene;
    VirtualTimeSource* virtualTime{nullptr}; // owned by loop
    std::unique_ptr<FrameLoop> loop;
    std::int64_t frames{0};
    double pacingStart{0.0};
    bool hasPacingStart{false};
};

} // namespace Engine
