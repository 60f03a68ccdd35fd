// The desktop window's own cost, as a player meets it: norvane runs in a
// window on a private Xvfb (Mesa's software OpenGL, so every pixel is drawn
// by the CPU) against a development server, driven through its automation on
// standard input and output, and three headless clients join its group.
// Three places, in this order within one session:
//
//   Window/Home         the home screen after the name was given
//   Window/WaitingRoom  the waiting room over the 3-D view (area placed and
//                       confirmed), four members in the room
//   Window/Run          the window's own run, standing 2.5 m before its
//                       first flag and looking at it
//   Window/Walking      the same run, walking sideways: the world is drawn
//                       again in every frame
//
// Each row measures ten seconds (half a second in the smoke run). Counters: cpu_share (the window
// process's user and system time, every thread, as a fraction of one core, from /proc/<pid>/stat),
// cpu_ms_per_frame (that time over the frames the game ran), frames_per_s, and xvfb_share (the X
// server's share, which pays for putting the software-drawn pictures on its screen).
//
// Before each measurement the window is photographed, into
// <build dir>/window-bench/<place>.ppm.
//
// Everything is bounded: each step of the setup has 20 s; a failure skips the
// row with the reason. NORVANE_BINARY_DIR names the build tree (the current
// folder by default).
#include "BenchRun.h"
#include "testkit/Automation.h"
#include "testkit/ChildProcess.h"
#include "testkit/DevServer.h"
#include "testkit/Files.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using Testkit::BinaryDir;
using Testkit::ChildProcess;
using Testkit::NewestFlag;
using namespace std::chrono_literals;

constexpr auto STEP_LIMIT = 20s;
const auto WINDOW = Bench::Measured<std::chrono::milliseconds>(10s, 500ms);
constexpr int BOT_COUNT = 3;

// A failure of the setup; the row is skipped with its text.
class SetupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// User plus system time of a process, every thread, in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(file, text);
    // The command name may hold spaces; the fields count from after its ")".
    const auto close = text.rfind(')');
    if (close == std::string::npos) {
        throw SetupError("cannot read /proc/" + std::to_string(pid) + "/stat");
    }
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0.0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14 || index == 15) {
            ticks += std::stod(field);
        }
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// A program on the PATH; the name itself when it is not found there.
std::string OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / program;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return program;
}

// One client's automation: a request line, then the reply line that begins
// with {"ok" (log lines are skipped).
class Automation {
public:
    Automation(std::unique_ptr<ChildProcess> process, std::string name)
        : process(std::move(process))
        , name(std::move(name)) {}

    pid_t Id() const { return process->Id(); }

    Json Request(const Json& request) {
        if (process->WriteLine(request.dump())) {
            while (const auto line = process->ReadLine(STEP_LIMIT)) {
                if (line->rfind("{\"ok\"", 0) == 0) {
                    return Json::parse(*line);
                }
            }
        }
        throw SetupError(name + " gave no reply to " + request.dump());
    }

    Json Value(const Json& request) {
        const Json reply = Request(request);
        if (!reply.value("ok", false)) {
            throw SetupError(name + ": " + request.dump() + " -> " + reply.dump());
        }
        return reply.contains("value") ? reply["value"] : Json();
    }

    void Click(const std::string& path) { Value({{"cmd", "click"}, {"path", path}}); }
    void Type(const std::string& path, const std::string& text) {
        Value({{"cmd", "type"}, {"path", path}, {"text", text}});
    }
    Json Get(const std::string& path, const std::string& property = "text") {
        return Value({{"cmd", "get"}, {"path", path}, {"property", property}});
    }

    // Lets frames run until the request's value is (or, with isChange, is no
    // longer) `value`; returns the value then.
    Json WaitFor(const Json& request, const Json& value, bool isChange = false) {
        const auto deadline = Clock::now() + STEP_LIMIT;
        Json seen;
        while (Clock::now() < deadline) {
            const Json reply = Request(request);
            seen = reply.value("value", Json());
            if (reply.value("ok", false) && (seen == value) != isChange) {
                return seen;
            }
            Request({{"cmd", "step"}, {"frames", 2}});
            std::this_thread::sleep_for(5ms);
        }
        throw SetupError(name + ": " + request.dump() + " stayed " + seen.dump());
    }
    void WaitForScreen(const std::string& screen) { WaitFor({{"cmd", "screen"}}, screen); }
    void WaitForState(const std::string& state) { WaitFor({{"cmd", "state"}}, state); }

private:
    std::unique_ptr<ChildProcess> process;
    std::string name;
};

Json Pose(float x, float y, float z, std::array<float, 3> forward = {0.0F, 0.0F, 1.0F}) {
    return {{"cmd", "pose"},
            {"position", {x, y, z}},
            {"forward", {forward[0], forward[1], forward[2]}}};
}

class Session {
public:
    enum class Place { Home, WaitingRoom, Run, Walking };

    static Session& Get() {
        static Session session;
        return session;
    }

    // Drives the window on to `place`; a place already passed is a failure.
    void Reach(Place place) {
        if (failure) {
            throw SetupError(*failure);
        }
        try {
            while (reached < static_cast<int>(place)) {
                switch (static_cast<Place>(reached + 1)) {
                case Place::Home:
                    Start();
                    break;
                case Place::WaitingRoom:
                    ToWaitingRoom();
                    break;
                case Place::Run:
                    ToRun();
                    break;
                case Place::Walking:
                    // Sideways, so that the view changes in every frame.
                    window->Value({{"cmd", "axis"}, {"horizontal", 0.5}});
                    break;
                }
                ++reached;
            }
            if (reached != static_cast<int>(place)) {
                throw SetupError("that place was passed already");
            }
        } catch (const std::exception& error) {
            failure = error.what();
            throw;
        }
    }

    // Frames run and CPU seconds of the window and of Xvfb over the window.
    struct Figures {
        double seconds{0.0};
        std::int64_t frames{0};
        double windowCpu{0.0};
        double xvfbCpu{0.0};
    };
    Figures Measure(const std::string& placeName) {
        // What the row measured, for a person to look at.
        window->Value({{"cmd", "screenshot"}, {"path", placeName + ".ppm"}});
        Figures figures;
        const double windowStart = CpuSeconds(window->Id());
        const double xvfbStart = CpuSeconds(xvfb->Id());
        const auto start = Clock::now();
        while (Clock::now() - start < WINDOW) {
            const Json reply = window->Request({{"cmd", "step"}, {"frames", 6}});
            if (!reply.value("ok", false)) {
                throw SetupError("the window stopped stepping: " + reply.dump());
            }
            figures.frames += reply.value("frames", std::int64_t{0});
        }
        figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        figures.windowCpu = CpuSeconds(window->Id()) - windowStart;
        figures.xvfbCpu = CpuSeconds(xvfb->Id()) - xvfbStart;
        return figures;
    }

private:
    Session() = default;
    ~Session() {
        for (auto& bot : bots) {
            bot.reset();
        }
        window.reset();
        server.reset();
        xvfb.reset();
    }

    std::unique_ptr<ChildProcess> Spawn(std::vector<std::string> arguments,
                                        std::vector<std::string> environment,
                                        const std::string& name) {
        return std::make_unique<ChildProcess>(
            ChildProcess::Options{.arguments = std::move(arguments),
                                  .extraEnvironment = std::move(environment),
                                  .errorFile = folder / (name + ".err")});
    }

    std::unique_ptr<Automation> StartClient(const std::string& name, bool isWindow) {
        std::vector<std::string> arguments{(BinaryDir() / "apps/norvane/norvane").string(),
                                           "--automation", "stdio", "--server", server->Address()};
        if (!isWindow) {
            arguments.emplace_back("--headless");
        }
        std::vector<std::string> environment{"NORVANE_SETTINGS_FILE=" +
                                                 (folder / (name + ".json")).string(),
                                             "SDL_AUDIODRIVER=dummy"};
        if (isWindow) {
            environment.push_back("DISPLAY=" + display);
            environment.push_back("NORVANE_SCREENSHOT_DIR=" +
                                  (BinaryDir() / "window-bench").string());
        }
        auto client = std::make_unique<Automation>(Spawn(arguments, environment, name), name);
        client->Type("Canvas/SettingsScreen/NameInput", name);
        client->Click("Canvas/SettingsScreen/ConfirmButton");
        client->WaitForState("GroupConnectionState");
        return client;
    }

    void Start() {
        xvfb = Spawn(
            {OnPath("Xvfb"), "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
            {}, "xvfb");
        const auto number = xvfb->ReadLine(STEP_LIMIT);
        if (!number || number->empty()) {
            throw SetupError("Xvfb did not start: " + ReadError("xvfb"));
        }
        display = ":" + *number;

        server = std::make_unique<Testkit::DevServer>(folder);
        if (server->Address().empty()) {
            throw SetupError("the server did not start: " + server->Errors());
        }

        window = StartClient("Ada", true);
        if (!window->Request({{"cmd", "screenshot"}, {"path", "first.ppm"}}).value("ok", false)) {
            throw SetupError("the client opened no window: " + ReadError("Ada"));
        }
        window->WaitFor(
            {{"cmd", "get"}, {"path", "Canvas/HomeScreen/ChallengeInfoText"}, {"property", "text"}},
            "Loading event data...", true);
    }

    // The walk that every client makes from the waiting room's scan button to
    // the confirmed area: the area lies where a camera 8 m back aims, 2 m
    // ahead of the start, from x -1.5 to 1.5 and z 0.5 to 3.5 (from there the
    // desktop sees it whole, so the placement takes that aim).
    static void ScanArea(Automation& client) {
        client.Click("Canvas/WaitingScreen/PrepareButton");
        client.WaitForScreen("ARWarningScreen");
        client.Click("Canvas/ARWarningScreen/AgreeButton");
        client.WaitFor({{"cmd", "get"},
                        {"path", "Canvas/SelectAreaScreen/ConfirmButton"},
                        {"property", "active"}},
                       true);
        client.Value(Pose(0.0F, 1.4F, -6.0F, {0.0F, -1.4F, 8.0F}));
        client.Request({{"cmd", "step"}, {"frames", 2}});
        client.Click("Canvas/SelectAreaScreen/ConfirmButton");
        client.WaitForScreen("CheckCornerScreen");
        for (const auto& [x, z] : {std::pair{-1.5F, 0.5F}, std::pair{-1.5F, 3.5F},
                                   std::pair{1.5F, 0.5F}, std::pair{1.5F, 3.5F}}) {
            client.Value(Pose(x, 1.2F, z));
            client.Request({{"cmd", "step"}, {"frames", 3}});
        }
        client.WaitForScreen("ConfirmAreaScreen");
        client.Click("Canvas/ConfirmAreaScreen/ConfirmButton");
        client.WaitForState("WaitForGameStartState");
    }

    void ToWaitingRoom() {
        window->Click("Canvas/HomeScreen/CreateGroupButton");
        window->WaitFor({{"cmd", "get"},
                         {"path", "Canvas/CreateGroupScreen/EventDropdown"},
                         {"property", "options"}},
                        Json::array(), true);
        window->Type("Canvas/CreateGroupScreen/GroupNameInput", "Bench");
        window->Click("Canvas/CreateGroupScreen/CreateButton");
        window->WaitForScreen("GameInfoScreen");
        window->Click("Canvas/GameInfoScreen/ContinueButton");
        window->WaitForScreen("WaitingScreen");
        const std::string key = window->Get("Canvas/WaitingScreen/GroupKeyText");
        for (int i = 0; i < BOT_COUNT; ++i) {
            auto bot = StartClient("Bot" + std::to_string(i + 1), false);
            bot->Click("Canvas/HomeScreen/JoinGroupButton");
            bot->WaitForScreen("JoinGroupScreen");
            bot->Type("Canvas/JoinGroupScreen/GroupKeyInput", key.substr(1));
            bot->Click("Canvas/JoinGroupScreen/JoinButton");
            bot->WaitForScreen("GameInfoScreen");
            bot->Click("Canvas/GameInfoScreen/ContinueButton");
            bot->WaitForScreen("WaitingScreen");
            bots.push_back(std::move(bot));
        }
        window->WaitFor({{"cmd", "get"},
                         {"path", "Canvas/WaitingScreen/PlayerCountText"},
                         {"property", "text"}},
                        "4/4");
        ScanArea(*window);
        window->WaitForScreen("WaitingScreen");
    }

    void ToRun() {
        for (auto& bot : bots) {
            ScanArea(*bot);
        }
        window->WaitForState("GameplayState");
        std::optional<std::array<float, 3>> flag;
        const auto deadline = Clock::now() + STEP_LIMIT;
        while (!flag && Clock::now() < deadline) {
            flag = NewestFlag(window->Request({{"cmd", "log"}})["lines"]);
        }
        if (!flag) {
            throw SetupError("no flag showed in the run");
        }
        // Back from the flag along -z, a little above its top, looking at it.
        const auto [x, y, z] = *flag;
        const float back = 2.5F;
        const float rise = 0.3F;
        const float length = std::sqrt(back * back + rise * rise);
        window->Value(Pose(x, y + rise, z - back, {0.0F, -rise / length, back / length}));
        window->Request({{"cmd", "step"}, {"frames", 2}});
        if (window->Value({{"cmd", "state"}}) != "GameplayState") {
            throw SetupError("the run ended before it was measured");
        }
    }

    std::string ReadError(const std::string& name) const {
        std::ifstream in(folder / (name + ".err"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    Testkit::ScratchFolder folder{"window-bench"};
    std::unique_ptr<ChildProcess> xvfb;
    std::unique_ptr<Testkit::DevServer> server;
    std::unique_ptr<Automation> window;
    std::vector<std::unique_ptr<Automation>> bots;
    std::string display;
    int reached{-1};
    std::optional<std::string> failure;
};

void BM_Window(benchmark::State& state, Session::Place place, const char* placeName) {
    Session& session = Session::Get();
    try {
        session.Reach(place);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        for (auto _ : state) {
        }
        return;
    }
    for (auto _ : state) {
        const Session::Figures figures = session.Measure(placeName);
        state.SetIterationTime(figures.seconds);
        state.counters["cpu_share"] = figures.windowCpu / figures.seconds;
        state.counters["cpu_ms_per_frame"] =
            figures.frames > 0 ? 1e3 * figures.windowCpu / static_cast<double>(figures.frames)
                               : 0.0;
        state.counters["frames_per_s"] = static_cast<double>(figures.frames) / figures.seconds;
        state.counters["xvfb_share"] = figures.xvfbCpu / figures.seconds;
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_Window, Home, Session::Place::Home, "Home")
    ->Name("Window/Home")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Window, WaitingRoom, Session::Place::WaitingRoom, "WaitingRoom")
    ->Name("Window/WaitingRoom")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Window, Run, Session::Place::Run, "Run")
    ->Name("Window/Run")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

BENCHMARK_CAPTURE(BM_Window, Walking, Session::Place::Walking, "Walking")
    ->Name("Window/Walking")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
