#pragma once

#include "engine/Debug.h"
#include "engine/Scene.h"
#include "engine/TimeSource.h"

#include <functional>
#include <memory>

namespace Engine {

// Runs the frames of one scene. The order of a frame is written here and
// nowhere else:
//
//   1. poll input        the backend's hook, then the live input is latched
//   2. fixed steps       FixedUpdate, as many steps as the game clock requires
//   3. Starts            for components that have not started yet
//   4. Updates           in creation order
//   5. routines          resumed when their wait is over
//   6. destruction       what Destroy was called for, in this frame
//   7. draw              the backend's hook (desktop only)
//
// and, after a frame in which Application::Quit was called, the scene's quit
// (OnApplicationQuit, OnDisable). Main loop only.
class FrameLoop {
public:
    using Hook = std::function<void(Scene&)>;

    FrameLoop(Scene& scene, std::unique_ptr<TimeSource> timeSource);

    // Runs one frame; does nothing once the scene has quit.
    void RunFrame();
    bool isStopped() const { return sceneRef.hasQuit(); }

    Scene& scene() const { return sceneRef; }
    TimeSource& timeSource() const { return *source; }

    Hook onPollInput; // the backend moves its events into scene.input()
    Hook onDraw;

private:
    void RunHook(const Hook& hook, const char* hookName);

    Scene& sceneRef;
    std::unique_ptr<TimeSource> source;
};

inline void FrameLoop::RunFrame() {
    Scene& scene = sceneRef;
    if (scene.hasQuit()) {
        return;
    }
    scene.MakeCurrent();
    scene.FinishBuilding();
    const double frameSeconds = source->NextFrameDelta();
    scene.gameClock.BeginFrame(frameSeconds, source->SecondsSinceStart());
    Debug::SetFrame(scene.gameClock.frameCount());

    RunHook(onPollInput, "input hook");
    scene.PollInput();
    while (scene.gameClock.NextFixedStep()) {
        scene.RunFixedUpdate();
    }
    scene.gameClock.EndFixedSteps();
    scene.RunStarts();
    scene.RunUpdates();
    scene.RunRoutines();
    scene.RunEndOfFrameDestruction();
    RunHook(onDraw, "draw hook");

    if (scene.IsQuitRequested()) {
        scene.Quit();
    }
}

} // namespace Engine
