// norvane: the game client. Runs one of the program's scenes (the game or the
// organiser's planner) headless on the virtual clock, optionally driven by
// the JSON-lines automation on standard input/output or a loopback port, or
// in a desktop window on the real clock.

#include "ServerAddress.h"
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
#include "scenes/SceneRegistry.h"
#ifdef NORVANE_HAS_DESKTOP
#include "ar/ARPlatform.h"
#include "engine/desktop/DesktopAutomation.h"
#include "engine/desktop/DesktopRunner.h"
#endif

#include <CLI/CLI.hpp>

#include <atomic>
#include <charconv>
#include <clocale>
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
#include <thread>

namespace {

constexpr int USAGE_ERROR = 2;

std::string SceneNames() {
    std::string names;
    for (const SceneRegistry::Entry& entry : SceneRegistry::Scenes()) {
        names += (names.empty() ? "" : ", ") + std::string(entry.Name);
    }
    return names;
}

// Turns SIGINT, SIGTERM and SIGHUP into an orderly quit, so that the scene's
// OnDisable still stores what it keeps. The signals are blocked in every
// thread and taken by this one thread; create it before any other thread.
class QuitSignals {
public:
    QuitSignals() {
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        sigaddset(&signals, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        waiter = std::thread([this] { Wait(); });
    }
    ~QuitSignals() {
        isStopping.store(true);
        waiter.join();
    }
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    bool isQuitRequested() const { return hasSignal.load(); }

    // Called (on the signal thread) when a signal arrives; set before the
    // scene runs, cleared before what it touches goes.
    void SetOnSignal(std::function<void()> handler) {
        std::lock_guard lock(mutex);
        onSignal = std::move(handler);
    }

private:
    void Wait() {
        const timespec pollInterval{0, 200'000'000};
        while (!isStopping.load()) {
            if (sigtimedwait(&signals, nullptr, &pollInterval) > 0) {
                hasSignal.store(true);
                std::lock_guard lock(mutex);
                if (onSignal) {
                    onSignal();
                }
            }
        }
    }

    sigset_t signals{};
    std::atomic<bool> isStopping{false};
    std::atomic<bool> hasSignal{false};
    std::mutex mutex;
    std::function<void()> onSignal;
    std::thread waiter;
};

// The --automation port; none for a text that is not one.
std::optional<std::uint16_t> ParsePort(const std::string& text) {
    std::uint16_t port = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, port);
    if (text.empty() || error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return port;
}

std::unique_ptr<Engine::Automation::AutomationChannel> MakeChannel(const std::string& automation) {
    if (automation == "stdio") {
        return std::make_unique<Engine::Automation::StdioChannel>();
    }
    auto channel = std::make_unique<Engine::Automation::TcpChannel>(*ParsePort(automation));
    std::cerr << "automation listening on 127.0.0.1:" << channel->port() << std::endl;
    return channel;
}

// Forgets the signal handler before what it touches goes.
class SignalHandlerScope {
public:
    SignalHandlerScope(QuitSignals& signals, std::function<void()> handler)
        : signals(signals) {
        signals.SetOnSignal(std::move(handler));
    }
    ~SignalHandlerScope() { signals.SetOnSignal(nullptr); }
    SignalHandlerScope(const SignalHandlerScope&) = delete;
    SignalHandlerScope& operator=(const SignalHandlerScope&) = delete;

private:
    QuitSignals& signals;
};

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Norvane: the client of the group AR running game, and the organiser's "
                 "event planner"};
    std::string sceneName = "game";
    bool isHeadless = false;
    std::string serverText;
    std::string automation;
    std::string platformText;
    app.add_option("--scene", sceneName, "The scene to run: game or planner")
        ->capture_default_str();
    app.add_flag("--headless", isHeadless, "No window; frames run on the virtual clock");
    app.add_option("--server", serverText,
                   "The game server as ADDRESS:PORT, a numeric address (IPv6 in [ ])");
    app.add_option("--automation", automation,
                   "Accept automation requests on stdio or on a loopback TCP port (0 picks one)");
    app.add_option("--platform", platformText,
                   "Pose source and area raycaster: mobile (the AR camera, simulated here) or "
                   "desktop (keyboard-moved player, floor raycast); default desktop in a window, "
                   "mobile headless");
    const Autoplay::AutoplayCommandLine autoplay(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);
        return code == 0 ? 0 : USAGE_ERROR;
    }

    const SceneRegistry::Entry* scene = SceneRegistry::Find(sceneName);
    if (scene == nullptr) {
        std::cerr << "norvane: this build has no scene '" << sceneName
                  << "' (scenes: " << SceneNames() << ")\n";
        return USAGE_ERROR;
    }
    if (const auto error = autoplay.Check(sceneName, !automation.empty())) {
        std::cerr << "norvane: " << *error << '\n';
        return USAGE_ERROR;
    }
    // A bot plays on the virtual clock, as fast as its frames run.
    isHeadless = isHeadless || autoplay.IsEnabled();
    if (!serverText.empty()) {
        std::string error;
        const std::optional<ServerAddress> server = ServerAddress::Parse(serverText, error);
        if (!server) {
            std::cerr << "norvane: --server: " << error << '\n';
            return USAGE_ERROR;
        }
        ClientConnection::SetEndpointOverride(server->Address, server->Port);
    }
    std::optional<ARPlatform::Kind> platform;
    if (!platformText.empty()) {
        platform = ARPlatform::Parse(platformText);
        if (!platform) {
            std::cerr << "norvane: --platform: '" << platformText
                      << "' is neither mobile nor desktop\n";
            return USAGE_ERROR;
        }
    }
    if (!automation.empty() && automation != "stdio") {
        if (!ParsePort(automation)) {
            std::cerr << "norvane: --automation: '" << automation
                      << "' is neither stdio nor a port from 0 to 65535\n";
            return USAGE_ERROR;
        }
    }
    bool isDesktop = false;
    if (!isHeadless) {
#ifdef NORVANE_HAS_DESKTOP
        if (const auto reason = Engine::Desktop::DesktopRunner::WhyNoWindow()) {
            std::cerr << "norvane: no window (" << *reason << "); running headless\n";
        } else {
            isDesktop = true;
        }
#else
        std::cerr << "norvane: this build has no desktop window; running headless\n";
#endif
    }

    // The C library formats numbers of log texts for the device; our own
    // number and date formats go through Engine::Culture.
    std::setlocale(LC_NUMERIC, "");
    Engine::Culture::SetCurrent(Engine::Culture::FromEnvironment());
    Common::StringHelper::UseCultureForValueTexts();
    Engine::Debug::AddSink(std::make_shared<Engine::ConsoleLogSink>());
    Engine::PlayerPrefs::Default();

    QuitSignals quitSignals;
    try {
#ifdef NORVANE_HAS_DESKTOP
        if (isDesktop) {
            // The keyboard-moved player and the floor raycast stand in for the AR camera.
            ARPlatform::Set(platform.value_or(ARPlatform::Kind::Desktop));
            std::string error;
            auto desktop = Engine::Desktop::DesktopRunner::Create(
                [scene](Engine::Scene& built) { scene->Build(built); }, {}, error);
            if (desktop != nullptr) {
                std::unique_ptr<Engine::Automation::AutomationServer> automationServer;
                if (!automation.empty()) {
                    Engine::Automation::AutomationSettings automationSettings;
                    automationSettings.isEchoingLogToConsole = false;
                    automationSettings.isWaitingForRequests = false; // the window keeps drawing
                    automationServer = std::make_unique<Engine::Automation::AutomationServer>(
                        MakeChannel(automation), automationSettings);
                    const char* directory = std::getenv("NORVANE_SCREENSHOT_DIR");
                    Engine::Desktop::AttachAutomation(*automationServer, *desktop,
                                                      directory != nullptr && *directory != '\0'
                                                          ? std::filesystem::path(directory)
                                                          : std::filesystem::current_path());
                    // A signal closes the requests, which quits the game.
                    SignalHandlerScope handlerScope(
                        quitSignals, [server = automationServer.get()] { server->Close(); });
                    desktop->Run();
                    return 0;
                }
                desktop->onFrame = [&quitSignals](Engine::Scene& running) {
                    if (quitSignals.isQuitRequested()) {
                        running.RequestQuit();
                    }
                };
                desktop->Run();
                return 0;
            }
            std::cerr << "norvane: no window (" << error << "); running headless\n";
        }
#endif
        // Headless runs take the simulated AR path unless told otherwise.
        ARPlatform::Set(platform.value_or(ARPlatform::Kind::Mobile));
        Engine::HeadlessRunnerSettings settings;
        // Without automation nothing paces the frames: follow the wall clock
        // rather than spin.
        settings.isPacedToRealTime = automation.empty() && !autoplay.IsEnabled();
        Engine::HeadlessRunner runner(
            autoplay.Wrap([scene](Engine::Scene& built) { scene->Build(built); }), settings);
        std::unique_ptr<Engine::Automation::AutomationServer> automationServer;
        if (!automation.empty()) {
            Engine::Automation::AutomationSettings automationSettings;
            automationSettings.isEchoingLogToConsole = false; // the console sink is ours
            automationServer = std::make_unique<Engine::Automation::AutomationServer>(
                MakeChannel(automation), automationSettings);
            automationServer->Attach(runner);
        }
        // Closing the requests quits the game, also while it waits for one.
        SignalHandlerScope handlerScope(quitSignals, [server = automationServer.get()] {
            if (server != nullptr) {
                server->Close();
            }
        });
        if (!automationServer) {
            runner.onFrame = [&quitSignals](Engine::Scene& running) {
                if (quitSignals.isQuitRequested()) {
                    running.RequestQuit();
                }
            };
        }
        runner.Run();
    } catch (const std::exception& error) {
        std::cerr << "norvane: " << error.what() << '\n';
        return 1;
    }
    return autoplay.ExitCode();
}
