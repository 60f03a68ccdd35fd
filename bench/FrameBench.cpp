// Cost of one frame of the real headless game scene (GameScene::Build, what
// `norvane --headless` runs) on the virtual clock, 1/60 s of game time per
// frame, against a development server in this process (its own thread,
// 127.0.0.1, a port the OS picks).
//
// Rows:
//   BM_FrameGameplay     GameplayState with a run in progress: the autoplay bot
//                        plays a one-member group up to the run and is then
//                        removed, and the player stands still far from every
//                        flag; the event's run and group limits are long
//                        enough that the run never ends while it is measured
//   BM_FrameWaitingRoom  the waiting room (WaitForScanningState, WaitingScreen)
//                        of a group of four: the bot creates the group and is
//                        removed, three plain protocol clients on raw sockets
//                        join it with the client's own join request
//   BM_DestroyRows/N     a plain scene of N rows (an object with a text child,
//                        each with a component that updates) under one list
//                        object beside 200 other objects: the frame in which
//                        every row is destroyed, as the waiting room does when
//                        its rows are rebuilt; rows/s counts the rows per CPU second
//
// Counters: CPU time per frame (the main loop's thread) and allocs_per_frame,
// the calls of the global operator new on the main loop's thread during the
// measured frames. The socket client's I/O thread, the raw members' readers
// and the server run on other threads: their work is not the frame's cost
// and is not counted.
//
// Each row reaches its state once per process and keeps its scene for every
// later run of the row (repetitions too), after a warm-up of WARM_UP_FRAMES;
// the run's row plays a new run when the frames a repetition asks for would
// reach the run's time limit.
// Only one game scene can live at a time (its screens and services are
// single instances), so a row tears down the other row's scene first.
//
// NORVANE_FRAME_BENCH_TRACE=N prints the size and the call stack of the first
// N counted allocations to standard error (resolve the +offsets with
// `addr2line -f -C -e frame_bench`).
//
// Sections: counting allocator, development server, raw members, the client,
// benchmarks, main.
#include "CountingAllocator.h"
#include "ar/ARPlatform.h"
#include "autoplay/AutoplayBot.h"
#include "connection/ClientConnection.h"
#include "devserver/Clock.h"
#include "devserver/EventStore.h"
#include "devserver/Server.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/HeadlessRunner.h"
#include "engine/PlayerPrefs.h"
#include "engine/Scene.h"
#include "engine/ar/ARPoseInput.h"
#include "flow/GameStateMachine.h"
#include "flow/GameplayState.h"
#include "flow/WaitForScanningState.h"
#include "group/GroupConnection.h"
#include "protocol/objects/Event.h"
#include "protocol/objects/Vector2.h"
#include "protocol/objects/Version.h"
#include "protocol/packets/JoinGroupRequestPacket.h"
#include "protocol/packets/PacketSender.h"
#include "protocol/packets/VersionPacket.h"
#include "scenes/GameScene.h"
#include "screens/ScreenStateMachine.h"
#include "screens/WaitingScreen.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// ---- Counting allocator -----------------------------------------------------
// Counts only on a thread that has switched counting on (the main loop's,
// during the measured frames), through CountingAllocator.cpp.

namespace {

thread_local bool isCountingThread = false;
thread_local std::uint64_t allocationCount = 0;
int tracesLeft = 0; // main loop only, through the counting thread's path

void TraceAllocation(std::size_t size) noexcept {
    isCountingThread = false; // the trace itself must not count or recurse
    std::array<void*, 24> frames{};
    const int depth = ::backtrace(frames.data(), static_cast<int>(frames.size()));
    std::fprintf(stderr, "---- allocation of %zu bytes in a measured frame\n", size);
    ::backtrace_symbols_fd(frames.data(), depth, STDERR_FILENO);
    --tracesLeft;
    isCountingThread = true;
}

void CountAllocation(std::size_t size) noexcept {
    if (isCountingThread) {
        ++allocationCount;
        if (tracesLeft > 0) {
            TraceAllocation(size);
        }
    }
}

} // namespace

namespace {

using namespace NorvanePacketLibrary::Packets;
using namespace std::chrono_literals;

constexpr int WARM_UP_FRAMES = 600;           // 10 s of game time
constexpr std::int64_t SETUP_FRAMES = 200000; // the most frames to reach a row's state
// Seconds; the longest the protocol carries, so a run never ends while it is
// measured (about 3.9 million frames).
constexpr std::uint16_t LONG_LIMIT = 65000;
// The frames a run row may measure before its run is replayed: the run's
// limit, less a tenth for the setup, the warm-up and the library's
// calibration rounds.
constexpr std::int64_t RUN_FRAME_BUDGET = std::int64_t{LONG_LIMIT} * 60 * 9 / 10;

// ---- Development server -----------------------------------------------------

// The server with one current event of long limits, on its own thread.
class DevelopmentServer {
public:
    DevelopmentServer() {
        const Support::DateTime now = clock.UtcNow();
        store.AddEvent(Objects::Event{0, "Frame bench", 12, LONG_LIMIT, 4, LONG_LIMIT,
                                      std::make_shared<Objects::Vector2>(3.0F, 3.0F), 0.8F, 1.6F,
                                      now - std::chrono::minutes{1}, now + std::chrono::hours{24}});
        DevServer::ServerOptions options;
        options.Port = 0;
        options.Game.MinVersion = Objects::SystemVersion{0, 0};
        options.Game.Seed = 7; // the same flags every run
        server =
            std::make_unique<DevServer::Server>(options, store, clock, [](const std::string&) {});
        port = server->Start();
        thread = std::thread([this] { server->Run(); });
    }
    ~DevelopmentServer() {
        server->Stop();
        thread.join();
    }
    DevelopmentServer(const DevelopmentServer&) = delete;
    DevelopmentServer& operator=(const DevelopmentServer&) = delete;

    std::uint16_t Port() const { return port; }

private:
    DevServer::EventStore store{":memory:"};
    DevServer::SystemClock clock;
    std::unique_ptr<DevServer::Server> server;
    std::uint16_t port{0};
    std::thread thread;
};

// ---- Raw members ------------------------------------------------------------

// A group member that is a plain protocol client on a raw socket: the version,
// then the join request a client sends; a reader thread takes whatever the
// server sends so that the server's sends never back up.
class RawMember {
public:
    RawMember(std::uint16_t port, const std::string& groupKey, const std::string& name) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int isNoDelay = 1;
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &isNoDelay, sizeof isNoDelay) != 0 ||
            !Send(VersionPacket{std::make_shared<Objects::Version>(0, 1, 0, 0)}) ||
            !Send(JoinGroupRequestPacket{groupKey, name})) {
            if (fd >= 0) {
                ::close(fd);
            }
            throw std::runtime_error("raw member " + name + ": could not join over the socket");
        }
        reader = std::thread([this] {
            std::array<std::uint8_t, 4096> buffer{};
            while (::recv(fd, buffer.data(), buffer.size(), 0) > 0) {
            }
        });
    }
    ~RawMember() {
        ::shutdown(fd, SHUT_RDWR);
        reader.join();
        ::close(fd);
    }
    RawMember(const RawMember&) = delete;
    RawMember& operator=(const RawMember&) = delete;

private:
    bool Send(const BasePacket& packet) {
        std::uint16_t size = 0;
        const std::vector<std::uint8_t> frame = PacketSender::ToByteArray(packet, size);
        return ::send(fd, frame.data(), size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
    }

    int fd{-1};
    std::thread reader;
};

// ---- The client -------------------------------------------------------------

class QuietLogSink : public Engine::LogSink {
public:
    void Write(const Engine::LogEntry&) override {}
};

// What the process holds for one client scene: a quiet log, settings in
// memory, the simulated AR path as headless runs take it, and the server's
// address; given back however the fixture ends.
class ClientSetup {
public:
    explicit ClientSetup(std::uint16_t port) {
        Engine::Debug::AddSink(logSink);
        Engine::PlayerPrefs::ReloadDefault({});
        ARPlatform::Set(ARPlatform::Kind::Mobile);
        ClientConnection::SetEndpointOverride("127.0.0.1", port);
    }
    ~ClientSetup() {
        ClientConnection::ClearEndpointOverride();
        Engine::Debug::RemoveSink(logSink);
    }
    ClientSetup(const ClientSetup&) = delete;
    ClientSetup& operator=(const ClientSetup&) = delete;

private:
    std::shared_ptr<QuietLogSink> logSink{std::make_shared<QuietLogSink>()};
};

enum class Row { Gameplay, WaitingRoom };

// The game scene on the headless runner, with the bot until the row's state
// is reached, against its own development server.
class FrameFixture {
public:
    explicit FrameFixture(Row row)
        : row{row} {
        runner = std::make_unique<Engine::HeadlessRunner>([this](Engine::Scene& scene) {
            GameScene::Build(scene);
            auto& bot = scene.CreateGameObject("Autoplay").AddComponent<Autoplay::AutoplayBot>();
            bot.options.Name = "Ann";
            bot.options.CreateName = "Frame bench group";
            // Four: the bot never presses scan in the waiting room's row.
            bot.options.WaitForMembers = this->row == Row::Gameplay ? 1 : 4;
            bot.options.TimeLimit = 1e9F;
            bot.outcome = std::make_shared<Autoplay::AutoplayOutcome>();
            bot.output = &botOutput;
        });
        machine = runner->scene().FindObjectOfType<GameStateMachine>();
        if (row == Row::Gameplay) {
            ReachRun();
        } else {
            ReachFullWaitingRoom();
        }
        runner->RunFrames(WARM_UP_FRAMES);
        if (const auto failure = Failure()) {
            throw std::runtime_error("after the warm-up: " + *failure);
        }
    }
    FrameFixture(const FrameFixture&) = delete;
    FrameFixture& operator=(const FrameFixture&) = delete;

    Row Kind() const { return row; }
    Engine::HeadlessRunner& Runner() { return *runner; }

    // Whether `frames` more frames fit in the state this fixture reached: a
    // run ends at its time limit, so repetitions that measure millions of
    // frames each need a new run now and then; a waiting room lasts.
    bool CanMeasure(std::int64_t frames) const {
        return row != Row::Gameplay || measuredFrames + frames <= RUN_FRAME_BUDGET;
    }
    void CountMeasured(std::int64_t frames) { measuredFrames += frames; }

    // Why the scene is not in the row's state; none while it is.
    std::optional<std::string> Failure() const {
        if (runner->isStopped()) {
            return std::string{"the scene has quit"};
        }
        if (row == Row::Gameplay) {
            const auto* gameplay = dynamic_cast<const GameplayState*>(machine->CurrentState());
            if (gameplay == nullptr) {
                return "left GameplayState for " + machine->CurrentStateName();
            }
            if (!gameplay->IsRunStarted() || gameplay->IsWaitingForServerFinishConfirmation()) {
                return std::string{"the run is not in progress"};
            }
            return std::nullopt;
        }
        if (!machine->StateIsActive<WaitForScanningState>()) {
            return "left WaitForScanningState for " + machine->CurrentStateName();
        }
        if (!IsWaitingScreenActive()) {
            return std::string{"the waiting room is not shown"};
        }
        const auto& group = GroupConnection::Instance().Group();
        if (group == nullptr || group->PlayerCount() != 4) {
            return std::string{"the group has not four members"};
        }
        return std::nullopt;
    }

private:
    static bool IsWaitingScreenActive() {
        const auto active = ScreenStateMachine::ActiveScreenState();
        return active && dynamic_cast<WaitingScreen*>(active->screen()) != nullptr;
    }

    void Reach(const std::function<bool()>& condition, const std::string& what) {
        if (!runner->RunUntil(condition, SETUP_FRAMES)) {
            throw std::runtime_error("the client did not reach " + what + " (in " +
                                     machine->CurrentStateName() + "); the bot said:\n" +
                                     botOutput.str());
        }
    }

    void RemoveBot() {
        runner->scene().Destroy(*runner->scene().Find("Autoplay"));
        runner->RunFrame(); // the bot goes at the end of this frame
    }

    void ReachRun() {
        Reach(
            [this] {
                const auto* gameplay = dynamic_cast<const GameplayState*>(machine->CurrentState());
                return gameplay != nullptr && gameplay->IsRunStarted();
            },
            "a run in GameplayState");
        RemoveBot();
        // Out of every flag's reach (the area is 3 m wide), so no flag is
        // ever removed and the run stays in progress.
        const auto pose = Engine::ARPoseInput::Get();
        const Engine::Vector3 here = pose ? pose->Position : Engine::Vector3{0.0F, 1.4F, 0.0F};
        Engine::ARPoseInput::Set(here + Engine::Vector3{20.0F, 0.0F, 20.0F},
                                 Engine::Vector3{0.0F, 0.0F, 1.0F});
    }

    void ReachFullWaitingRoom() {
        Reach(
            [this] {
                const auto& group = GroupConnection::Instance().Group();
                return machine->StateIsActive<WaitForScanningState>() && IsWaitingScreenActive() &&
                       group != nullptr && !group->GroupKey.empty();
            },
            "the waiting room");
        RemoveBot();
        const std::string key = GroupConnection::Instance().Group()->GroupKey;
        for (const char* name : {"Ben", "Cat", "Dan"}) {
            members.push_back(std::make_unique<RawMember>(server.Port(), key, name));
        }
        Reach(
            [] {
                // The server answers on its own thread; give it the time.
                std::this_thread::sleep_for(1ms);
                return GroupConnection::Instance().Group()->PlayerCount() == 4;
            },
            "a group of four");
    }

    // Destroyed in reverse: the client leaves before its raw members, then the
    // server stops.
    Row row;
    DevelopmentServer server;
    ClientSetup setup{server.Port()};
    std::vector<std::unique_ptr<RawMember>> members;
    std::ostringstream botOutput;
    std::unique_ptr<Engine::HeadlessRunner> runner;
    GameStateMachine* machine{nullptr}; // owned by the scene
    std::int64_t measuredFrames{0};
};

std::unique_ptr<FrameFixture> fixture;

FrameFixture& FixtureFor(Row row, std::int64_t frames) {
    if (!fixture || fixture->Kind() != row || !fixture->CanMeasure(frames)) {
        fixture.reset();
        fixture = std::make_unique<FrameFixture>(row);
    }
    return *fixture;
}

// ---- Benchmarks -------------------------------------------------------------

// One measured frame, in a function of its own so that
// `valgrind --tool=callgrind --toggle-collect='*RunMeasuredFrame*'` counts the
// instructions of the measured frames alone (divide by the calls it makes of
// RunFrame; the barrier keeps that call from becoming a jump).
[[gnu::noinline]] void RunMeasuredFrame(Engine::HeadlessRunner& runner) {
    runner.RunFrame();
    benchmark::ClobberMemory();
}

void MeasureFrames(benchmark::State& state, Row row) {
    FrameFixture* frames = nullptr;
    try {
        frames = &FixtureFor(row, static_cast<std::int64_t>(state.max_iterations));
    } catch (const std::exception& error) {
        fixture.reset();
        state.SkipWithError(error.what());
        return;
    }
    Engine::HeadlessRunner& runner = frames->Runner();
    std::uint64_t counted = 0;
    std::int64_t measured = 0;
    for (auto _ : state) {
        allocationCount = 0;
        isCountingThread = true;
        RunMeasuredFrame(runner);
        isCountingThread = false;
        counted += allocationCount;
        ++measured;
        if (const auto failure = frames->Failure()) {
            state.SkipWithError(failure->c_str());
            break;
        }
    }
    frames->CountMeasured(measured);
    state.counters["allocs_per_frame"] =
        measured > 0 ? static_cast<double>(counted) / static_cast<double>(measured) : 0.0;
}

void BM_FrameGameplay(benchmark::State& state) {
    MeasureFrames(state, Row::Gameplay);
}

void BM_FrameWaitingRoom(benchmark::State& state) {
    MeasureFrames(state, Row::WaitingRoom);
}

} // namespace

class RowWidget : public Engine::Component {
public:
    int updates{0};

protected:
    void Update() override { ++updates; }
};

void BM_DestroyRows(benchmark::State& state) {
    const auto rowCount = static_cast<int>(state.range(0));
    Engine::HeadlessRunner runner([](Engine::Scene& scene) {
        for (int i = 0; i < 200; ++i) {
            scene.CreateGameObject("Other").AddComponent<RowWidget>();
        }
        scene.CreateGameObject("List");
    });
    Engine::GameObject& list = *runner.scene().Find("List");
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < rowCount; ++i) {
            Engine::GameObject& row = list.CreateChild("Row");
            row.AddComponent<RowWidget>();
            row.CreateChild("Text").AddComponent<RowWidget>();
        }
        runner.RunFrame();
        for (std::size_t i = 0; i < list.ChildCount(); ++i) {
            runner.scene().Destroy(list.GetChild(i));
        }
        state.ResumeTiming();
        runner.RunFrame();
    }
    state.counters["rows/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * rowCount, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_FrameGameplay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWaitingRoom)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DestroyRows)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    Bench::SetAllocationObserver(&CountAllocation);
    if (const char* traces = std::getenv("NORVANE_FRAME_BENCH_TRACE")) {
        tracesLeft = std::atoi(traces);
        std::array<void*, 1> warm{};
        ::backtrace(warm.data(), 1); // loads the unwinder before any frame counts
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    fixture.reset();
    benchmark::Shutdown();
    return 0;
}
