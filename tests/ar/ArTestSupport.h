#pragma once

#include "ar/ARPlatform.h"
#include "ar/ARScreens.h"
#include "ar/IPlayer.h"
#include "engine/Component.h"
#include "engine/Transform.h"
#include "testkit/EngineTestSupport.h"
#include "testkit/ExpectNear.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ArTests {

using Engine::Vector2;
using Engine::Vector3;

using Testkit::ExpectNear;

// A pose source that a test moves by hand.
class ScriptedPlayer : public Engine::Component, public IPlayer {
public:
    Vector3 position{0.0f, 0.0f, 0.0f};
    Vector3 Position() const override { return position; }
    Vector3 Forward() const override { return Engine::VECTOR3_FORWARD; }
};

// Records what the AR parts asked of the screens, as "Operation(value)", and
// keeps the last cancel callback of the corner screen.
class ScreenRecorder {
public:
    ScreenRecorder() {
        ARScreens::Links links;
        links.ShowSurfaceHint = [this] { calls.push_back("ShowSurfaceHint"); };
        links.ActivateCheckCornerScreen = [this](std::function<void()> onCancel) {
            cornerCancel = std::move(onCancel);
            calls.push_back("ActivateCheckCornerScreen");
        };
        links.ShowCornerProgress = [this](int corners) {
            calls.push_back("ShowCornerProgress(" + std::to_string(corners) + ")");
        };
        links.ShowRemovalProgress = [this](float progress) {
            lastProgress = progress;
            calls.push_back("ShowRemovalProgress");
        };
        links.HideRemovalProgress = [this] { calls.push_back("HideRemovalProgress"); };
        links.ShowTargetRemoved = [this](int remaining) {
            calls.push_back("ShowTargetRemoved(" + std::to_string(remaining) + ")");
        };
        ARScreens::SetLinks(std::move(links));
    }
    ~ScreenRecorder() { ARScreens::SetLinks({}); }
    ScreenRecorder(const ScreenRecorder&) = delete;
    ScreenRecorder& operator=(const ScreenRecorder&) = delete;

    std::vector<std::string> Take() { return std::exchange(calls, {}); }

    std::vector<std::string> calls;
    std::function<void()> cornerCancel;
    float lastProgress{-1.0f};
};

// Sets the platform for one test and puts the phone platform back.
class PlatformScope {
public:
    explicit PlatformScope(ARPlatform::Kind kind) { ARPlatform::Set(kind); }
    ~PlatformScope() { ARPlatform::Set(ARPlatform::Kind::Mobile); }
    PlatformScope(const PlatformScope&) = delete;
    PlatformScope& operator=(const PlatformScope&) = delete;
};

// The log lines written since the last call, text only.
inline std::vector<std::string> TakeLogTexts(Engine::CaptureLogSink& capture) {
    std::vector<std::string> texts;
    for (const Engine::LogEntry& entry : capture.TakeEntries()) {
        texts.push_back(entry.text);
    }
    return texts;
}

} // namespace ArTests
