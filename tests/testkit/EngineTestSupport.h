#pragma once

#include "engine/Debug.h"
#include "engine/FrameLoop.h"
#include "engine/Scene.h"
#include "engine/TimeSource.h"
#include "engine/ar/SimulatedARFramework.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace EngineTests {

// A simulated device that is tracking already and finds surfaces on the
// first frame of detection: for tests about what the AR parts do with
// planes and poses rather than about a session's start-up.
inline void TrackAtOnce(Engine::SimulatedARFramework& simulated) {
    Engine::ARSimulationSchedule schedule = simulated.Schedule();
    schedule.PlaneDetectionSeconds = 0.0f;
    simulated.SetSchedule(schedule);
    simulated.SetState(Engine::ARSessionState::SessionTracking);
}

// Writes "tag.Callback" for every callback it receives; optional actions run
// inside the callbacks.
class Recorder : public Engine::Component {
public:
    Recorder(std::vector<std::string>& log, std::string tag)
        : log(log)
        , tag(std::move(tag)) {}

    std::function<void()> onAwake;
    std::function<void()> onStart;
    std::function<void()> onUpdate;
    std::function<void()> onFixedUpdate;
    std::function<void()> onDestroy;

protected:
    void Awake() override { Record("Awake", onAwake); }
    void OnEnable() override { Record("OnEnable", nullptr); }
    void Start() override { Record("Start", onStart); }
    void FixedUpdate() override { Record("FixedUpdate", onFixedUpdate); }
    void Update() override { Record("Update", onUpdate); }
    void OnDisable() override { Record("OnDisable", nullptr); }
    void OnApplicationQuit() override { Record("OnApplicationQuit", nullptr); }
    void OnDestroy() override { Record("OnDestroy", onDestroy); }

private:
    void Record(const char* callback, const std::function<void()>& action) {
        log.push_back(tag + "." + callback);
        if (action) {
            action();
        }
    }

    std::vector<std::string>& log;
    std::string tag;
};

// A scene on a virtual clock of 1/60 s frames, with the log captured.
class SceneFixture {
public:
    explicit SceneFixture(double frameSeconds = 1.0 / 60.0)
        : capture(std::make_shared<Engine::CaptureLogSink>())
        , scene(std::make_unique<Engine::Scene>())
        , loop(*scene, std::make_unique<Engine::VirtualTimeSource>(frameSeconds)) {
        scene->MakeCurrent();
        Engine::Debug::AddSink(capture);
    }
    ~SceneFixture() {
        scene.reset();
        Engine::Debug::RemoveSink(capture);
    }
    SceneFixture(const SceneFixture&) = delete;
    SceneFixture& operator=(const SceneFixture&) = delete;

    Recorder& AddRecorder(Engine::GameObject& object, const std::string& tag) {
        return object.AddComponent<Recorder>(calls, tag);
    }
    void RunFrames(int count) {
        for (int i = 0; i < count; ++i) {
            loop.RunFrame();
        }
    }
    // The calls recorded since the last Take.
    std::vector<std::string> Take() { return std::exchange(calls, {}); }

    std::vector<std::string> calls;
    std::shared_ptr<Engine::CaptureLogSink> capture;
    std::unique_ptr<Engine::Scene> scene;
    Engine::FrameLoop loop;
};

using Calls = std::vector<std::string>;

} // namespace EngineTests
