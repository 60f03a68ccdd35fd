#pragma once

#include "common/Audio.h"
#include "engine/Culture.h"
#include "engine/Debug.h"
#include "engine/FrameLoop.h"
#include "engine/PlayerPrefs.h"
#include "engine/Scene.h"
#include "engine/Screen.h"
#include "engine/TimeSource.h"
#include "engine/TypeName.h"
#include "engine/audio/AudioLog.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "group/Persistence.h"
#include "screens/ScreenStateMachine.h"

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace ScreensTests {

// Sets TZ for the test's lifetime (POSIX forms such as "JST-9" need no
// zone files) and restores the previous value.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* zone) {
        if (const char* current = std::getenv("TZ")) {
            previous = current;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZoneScope() {
        if (previous) {
            ::setenv("TZ", previous->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;

private:
    std::optional<std::string> previous;
};

// A scene on the virtual clock with a canvas ("Canvas") for screens, the
// audio player, stored settings in memory, the log captured, UTC as the
// local zone and the invariant culture. Build the screens under `canvas`,
// then call Start(), which adds the ScreenStateMachine and runs one frame.
class ScreenSceneFixture {
public:
    ScreenSceneFixture()
        : capture(std::make_shared<Engine::CaptureLogSink>())
        , scene(std::make_unique<Engine::Scene>())
        , loop(*scene, std::make_unique<Engine::VirtualTimeSource>())
        , store(CreateStore(capture))
        , prefs(*store)
        , zone("UTC0") {
        scene->MakeCurrent();
        Engine::Culture::SetCurrent(Engine::Culture::Invariant());
        Engine::Screen::SetSize(Engine::Screen::DEFAULT_WIDTH, Engine::Screen::DEFAULT_HEIGHT);
        Engine::AudioLog::Clear();
        Persistence::UseStore(&prefs);

        Engine::GameObject& audioObject = scene->CreateGameObject("Audio");
        audioObject.AddComponent<Engine::AudioSource>();
        audioObject.AddComponent<Common::Audio>();

        canvas = &scene->CreateGameObject("Canvas");
        canvas->AddComponent<Engine::UI::Canvas>();
        canvas->AddComponent<Engine::UI::RectTransform>().Stretch();
    }
    ~ScreenSceneFixture() {
        scene.reset();
        Persistence::UseStore(nullptr);
        Engine::Culture::ResetCurrent();
        Engine::Debug::RemoveSink(capture);
    }
    ScreenSceneFixture(const ScreenSceneFixture&) = delete;
    ScreenSceneFixture& operator=(const ScreenSceneFixture&) = delete;

    // Sinks the capture first, so that the store's line about having no file
    // is not written to the console.
    static std::unique_ptr<Engine::PlayerPrefs>
    CreateStore(const std::shared_ptr<Engine::CaptureLogSink>& capture) {
        Engine::Debug::AddSink(capture);
        auto created = std::make_unique<Engine::PlayerPrefs>("");
        capture->Clear();
        return created;
    }

    ScreenStateMachine& Start() {
        manager = &canvas->AddComponent<ScreenStateMachine>();
        RunFrames(1);
        return *manager;
    }
    void RunFrames(int count) {
        for (int i = 0; i < count; ++i) {
            loop.RunFrame();
        }
    }
    // The T on the object at `path` below the canvas ("HomeScreen/NameText");
    // throws, failing the test, where there is none.
    template <class T>
    T& Widget(const std::string& path) const {
        Engine::GameObject* object = scene->Find("Canvas/" + path);
        T* component = object != nullptr ? object->GetComponent<T>() : nullptr;
        if (component == nullptr) {
            throw std::logic_error("No " + Engine::TypeNameOf<T>() + " at Canvas/" + path);
        }
        return *component;
    }
    bool IsActive(const std::string& path) const {
        const Engine::GameObject* object = scene->Find(path);
        return object != nullptr && object->activeInHierarchy();
    }

    std::shared_ptr<Engine::CaptureLogSink> capture;
    std::unique_ptr<Engine::Scene> scene;
    Engine::FrameLoop loop;
    std::unique_ptr<Engine::PlayerPrefs> store; // in memory
    Engine::PlayerPrefs& prefs;
    TimeZoneScope zone;
    Engine::GameObject* canvas{nullptr};
    ScreenStateMachine* manager{nullptr};
};

} // namespace ScreensTests
