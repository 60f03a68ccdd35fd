// norvane: the game client. Runs one of the program's scenes (the game or the
// organiser's planner) headless on the virtual clock, optionally driven by
// the JSON-lines automation on standard input/output or a loopback port, or
// in a desktop window on the real clock.

#include "apps/CommandLine.h"
#include "apps/norvane/ClientOptions.h"
#include "apps/norvane/QuitSignals.h"
#include "ar/ARPlatform.h"
#include "autoplay/AutoplayCommandLine.h"
#include "common/StringHelper.h"
#include "connection/ClientConnection.h"
#include "engine/Culture.h"
#include "engine/Debug.h"
#include "engine/HeadlessRunner.h"
#include "engine/PlayerPrefs.h"
#include "engine/Scene.h"
#include "engine/automation/AutomationServer.h"
#include "engine/automation/StdioChannel.h"
#include "engine/automation/TcpChannel.h"
#include "engine/net/IpEndpoint.h"
#include "scenes/SceneRegistry.h"
#ifdef NORVANE_HAS_DESKTOP
#include "engine/desktop/DesktopAutomation.h"
#include "engine/desktop/DesktopRunner.h"
#endif

#include <CLI/CLI.hpp>

#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <signal.h>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace {

using namespace ClientApp;

// The one way the program sets up its automation: on standard input and
// output, or on a loopback port. A window keeps drawing between requests;
// headless frames wait for them.
std::unique_ptr<Engine::Automation::AutomationServer> MakeAutomation(const std::string& automation,
                                                                     bool isWaitingForRequests) {
    if (automation.empty()) {
        return nullptr;
    }
    std::unique_ptr<Engine::Automation::AutomationChannel> channel;
    if (automation == "stdio") {
        channel = std::make_unique<Engine::Automation::StdioChannel>();
    } else {
        auto tcp = std::make_unique<Engine::Automation::TcpChannel>(*ParsePort(automation));
        std::cerr << "automation listening on 127.0.0.1:" << tcp->port() << std::endl;
        channel = std::move(tcp);
    }
    Engine::Automation::AutomationSettings settings;
    settings.isEchoingLogToConsole = false; // the console sink is ours
    settings.isWaitingForRequests = isWaitingForRequests;
    return std::make_unique<Engine::Automation::AutomationServer>(std::move(channel), settings);
}

// Whether the run gets a window: asked for, and one can be opened.
bool CanUseWindow(bool isHeadless) {
    if (isHeadless) {
        return false;
    }
#ifdef NORVANE_HAS_DESKTOP
    if (const auto reason = Engine::Desktop::DesktopRunner::WhyNoWindow()) {
        std::cerr << "norvane: no window (" << *reason << "); running headless\n";
        return false;
    }
    return true;
#else
    std::cerr << "norvane: this build has no desktop window; running headless\n";
    return false;
#endif
}

// What every run shares: number formats, the log on standard error, the
// stored settings.
void SetUpProcess() {
    // A reader of standard output that went away must not end the game: a
    // write there then fails instead.
    std::signal(SIGPIPE, SIG_IGN);
    // The C library formats numbers of log texts for the device; our own
    // number and date formats go through Engine::Culture.
    std::setlocale(LC_NUMERIC, "");
    Engine::Culture::SetCurrent(Engine::Culture::FromEnvironment());
    Common::StringHelper::UseCultureForValueTexts();
    Engine::Debug::AddSink(std::make_shared<Engine::ConsoleLogSink>());
    Engine::PlayerPrefs::Default();
}

#ifdef NORVANE_HAS_DESKTOP
// Runs the scene in a window; none when no window could be opened after all.
std::optional<int> RunInWindow(const SceneRegistry::Entry& scene, const CommandLine& options,
                               std::optional<ARPlatform::Kind> platform,
                               std::optional<WindowSize> window, QuitSignals& quitSignals) {
    // The keyboard-moved player and the floor raycast stand in for the AR camera.
    ARPlatform::Set(platform.value_or(ARPlatform::Kind::Desktop));
    Engine::Desktop::DesktopSettings settings;
    if (window) {
        settings.WindowWidth = window->Width;
        settings.WindowHeight = window->Height;
    }
    std::string error;
    auto desktop = Engine::Desktop::DesktopRunner::Create(
        [&scene](Engine::Scene& built) { scene.Build(built); }, std::move(settings), error);
    if (desktop == nullptr) {
        std::cerr << "norvane: no window (" << error << "); running headless\n";
        return std::nullopt;
    }
    const auto automation = MakeAutomation(options.automation, false); // the window keeps drawing
    if (automation) {
        const char* directory = std::getenv("NORVANE_SCREENSHOT_DIR");
        Engine::Desktop::AttachAutomation(*automation, *desktop,
                                          directory != nullptr && *directory != '\0'
                                              ? std::filesystem::path(directory)
                                              : std::filesystem::current_path());
    } else {
        desktop->onFrame = [&quitSignals](Engine::Scene& running) {
            if (quitSignals.isQuitRequested()) {
                running.RequestQuit();
            }
        };
    }
    // A signal closes the requests, which quits the game.
    const SignalHandlerScope handlerScope(quitSignals, [server = automation.get()] {
        if (server != nullptr) {
            server->Close();
        }
    });
    desktop->Run();
    return 0;
}
#endif

// Runs the scene headless on the virtual clock.
int RunHeadless(const SceneRegistry::Entry& scene, const CommandLine& options,
                const Autoplay::AutoplayCommandLine& autoplay,
                std::optional<ARPlatform::Kind> platform, QuitSignals& quitSignals) {
    // Headless runs take the simulated AR path unless told otherwise.
    ARPlatform::Set(platform.value_or(ARPlatform::Kind::Mobile));
    Engine::HeadlessRunnerSettings settings;
    // Without automation nothing paces the frames: follow the wall clock
    // rather than spin.
    settings.isPacedToRealTime = options.automation.empty() && !autoplay.IsEnabled();
    Engine::HeadlessRunner runner(
        autoplay.Wrap([&scene](Engine::Scene& built) { scene.Build(built); }), settings);
    const auto automation = MakeAutomation(options.automation, true);
    if (automation) {
        automation->Attach(runner);
    } else {
        runner.onFrame = [&quitSignals](Engine::Scene& running) {
            if (quitSignals.isQuitRequested()) {
                running.RequestQuit();
            }
        };
    }
    // Closing the requests quits the game, also while it waits for one.
    const SignalHandlerScope handlerScope(quitSignals, [server = automation.get()] {
        if (server != nullptr) {
            server->Close();
        }
    });
    runner.Run();
    return autoplay.ExitCode();
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Norvane: the client of the group AR running game, and the organiser's "
                 "event planner"};
    CommandLine options;
    AddOptions(app, options);
    const Autoplay::AutoplayCommandLine autoplay(app);
    if (const auto status = Apps::ParseCommandLine(app, argc, argv, "norvane")) {
        return *status;
    }
    std::optional<ARPlatform::Kind> platform;
    std::optional<WindowSize> window;
    if (const auto status = CheckOptions(options, autoplay, platform, window)) {
        return *status;
    }
    const SceneRegistry::Entry& scene = *SceneRegistry::Find(options.sceneName);
    // A bot plays on the virtual clock, as fast as its frames run.
    const bool isInWindow = CanUseWindow(options.isHeadless || autoplay.IsEnabled());

    SetUpProcess();
    QuitSignals quitSignals;
    try {
#ifdef NORVANE_HAS_DESKTOP
        if (isInWindow) {
            if (const auto status = RunInWindow(scene, options, platform, window, quitSignals)) {
                return *status;
            }
        }
#else
        (void)isInWindow;
        (void)window;
#endif
        return RunHeadless(scene, options, autoplay, platform, quitSignals);
    } catch (const std::exception& error) {
        std::cerr << "norvane: " << error.what() << '\n';
        return 1;
    }
}
