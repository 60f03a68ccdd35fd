// norvane: the game client. Runs one of the program's scenes (the game or the
// organiser's planner) headless on the virtual clock, optionally driven by
// the JSON-lines automation on standard input/output or a loopback port, or
// in a desktop window on the real clock.

#include "apps/CommandLine.h"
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
#include "screens/JoinLink.h"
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

// The program's command line, as parsed.
struct CommandLine {
    std::string sceneName{"game"};
    bool isHeadless{false};
    std::string serverText;
    std::string joinLinkBase;
    std::string automation; // empty: off
    std::string platformText;
    std::string windowText; // empty: the phone's portrait proportions
};

// The size the window opens at, in pixels (within the display's usable area).
struct WindowSize {
    int Width{0};
    int Height{0};
};
constexpr int LARGEST_WINDOW_SIDE = 16384;

// Digits alone for a whole number from `lowest` to `highest`; none for a text
// that is not one. Unlike a typed field, an option's number takes no blanks
// or sign.
std::optional<int> ParseIntegerWithin(std::string_view text, int lowest, int highest) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (text.empty() || !isDigit(text.front()) || !isDigit(text.back())) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> value = Engine::Culture::ParseInteger(text);
    if (!value || *value < lowest || *value > highest) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

// The --automation port; none for a text that is not one.
std::optional<std::uint16_t> ParsePort(std::string_view text) {
    const auto port = ParseIntegerWithin(text, 0, 65535);
    return port ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(*port)) : std::nullopt;
}

// The --window size, WIDTHxHEIGHT (1280x720); none for a text that is not one.
std::optional<WindowSize> ParseWindowSize(std::string_view text) {
    const std::size_t cross = text.find('x');
    if (cross == std::string_view::npos) {
        return std::nullopt;
    }
    // Each side a whole number of pixels from 1 to LARGEST_WINDOW_SIDE.
    const auto width = ParseIntegerWithin(text.substr(0, cross), 1, LARGEST_WINDOW_SIDE);
    const auto height = ParseIntegerWithin(text.substr(cross + 1), 1, LARGEST_WINDOW_SIDE);
    if (!width || !height) {
        return std::nullopt;
    }
    return WindowSize{*width, *height};
}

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

// Checks the options after parsing and applies --server; the exit status
// when they do not make a run (the reason is on standard error).
std::optional<int> CheckOptions(const CommandLine& options,
                                const Autoplay::AutoplayCommandLine& autoplay,
                                std::optional<ARPlatform::Kind>& platform,
                                std::optional<WindowSize>& window) {
    if (SceneRegistry::Find(options.sceneName) == nullptr) {
        std::cerr << "norvane: this build has no scene '" << options.sceneName
                  << "' (scenes: " << SceneNames() << ")\n";
        return Apps::EXIT_USAGE;
    }
    if (const auto error = autoplay.Check(options.sceneName, !options.automation.empty())) {
        std::cerr << "norvane: " << *error << '\n';
        return Apps::EXIT_USAGE;
    }
    if (!options.serverText.empty()) {
        std::string error;
        const auto server = Engine::Net::IpEndpoint::Parse(options.serverText, error);
        if (!server) {
            std::cerr << "norvane: --server: " << error << '\n';
            return Apps::EXIT_USAGE;
        }
        ClientConnection::SetEndpointOverride(server->Address(), server->Port());
    }
    if (!options.joinLinkBase.empty() && !JoinLink::SetBase(options.joinLinkBase)) {
        std::cerr << "norvane: --join-link-base: '" << options.joinLinkBase
                  << "' is no http or https address (without spaces or a \"#\")\n";
        return Apps::EXIT_USAGE;
    }
    if (!options.platformText.empty()) {
        platform = ARPlatform::Parse(options.platformText);
        if (!platform) {
            std::cerr << "norvane: --platform: '" << options.platformText
                      << "' is neither mobile nor desktop\n";
            return Apps::EXIT_USAGE;
        }
    }
    if (!options.windowText.empty()) {
        window = ParseWindowSize(options.windowText);
        if (!window) {
            std::cerr << "norvane: --window: '" << options.windowText
                      << "' is not WIDTHxHEIGHT in pixels (1 to " << LARGEST_WINDOW_SIDE
                      << " each)\n";
            return Apps::EXIT_USAGE;
        }
    }
    if (!options.automation.empty() && options.automation != "stdio" &&
        !ParsePort(options.automation)) {
        std::cerr << "norvane: --automation: '" << options.automation
                  << "' is neither stdio nor a port from 0 to 65535\n";
        return Apps::EXIT_USAGE;
    }
    return std::nullopt;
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
    app.add_option("--scene", options.sceneName, "The scene to run: game or planner")
        ->capture_default_str();
    app.add_flag("--headless", options.isHeadless, "No window; frames run on the virtual clock");
    app.add_option("--server", options.serverText,
                   "The game server as ADDRESS:PORT, a numeric address (IPv6 in [ ])");
    app.add_option("--automation", options.automation,
                   "Accept automation requests on stdio or on a loopback TCP port (0 picks one)");
    app.add_option("--join-link-base", options.joinLinkBase,
                   "The game page's address that the waiting room's QR code opens with the "
                   "group's key, e.g. https://192.168.1.5:8443/ (default " +
                       std::string(JoinLink::DEFAULT_BASE) + ")");
    app.add_option("--platform", options.platformText,
                   "Pose source and area raycaster: mobile (the AR camera, simulated here) or "
                   "desktop (keyboard-moved player, floor raycast); default desktop in a window, "
                   "mobile headless");
    app.add_option("--window", options.windowText,
                   "The window's size as WIDTHxHEIGHT in pixels, e.g. 1280x720 for landscape "
                   "(default 540x960; kept within the display)");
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
