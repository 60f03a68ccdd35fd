// The development server under thousands of players: norvane-devserver runs
// as its own process pinned to half of this program's cores (at most
// MAX_SERVER_CORES), an I/O thread on each, and bots on the other cores play the
// lobby part of the game over loopback TCP with plain sockets and the packet
// library. Each bot connects, sends its VersionPacket, and creates (the first
// of four) or joins its group of the demo event; then, for the warm-up and
// the measured window, it sends a PlayerStatePacket (Idle and Scanning in
// turn, so no run ever starts), waits for its own GroupMemberStatePacket echo
// and sends the next one after a random pause of 0.5 to 1.5 times the row's
// interval.
//
//   DevserverEcho/<connections>/<interval ms>
//
// Counters: p50_us, p99_us, max_us (echo latency over the window, from the
// bot's send to its echo's decode), p50_arrival_us and p99_arrival_us (from
// the send to the kernel's receive stamp of the bytes that held the echo, so
// without the time the bot thread took to get to them), echoes/s, server_cpu
// (the server's user and system time over the window as a fraction of one
// core, from /proc/<pid>/stat; server_cores the cores it had), server_wait
// (the time the server's threads were ready to run but another task had
// their core, summed over its threads from /proc/<pid>/task/*/schedstat, as a
// fraction of the window: on a shared machine this is the tail's usual
// cause), bot_cpu (the busiest bot thread's CPU time over the window, as a
// fraction: near 1 means the bots, not the server, set the pace), lost
// (echoes that did not come within 2 s; the bot sends again), log_lines/s (the
// server's log over the window, in lines per second). The server's log
// goes through a pipe that a thread of this program drains, as a terminal
// would.
//
// Everything is bounded: setup has 20 s, the traffic 2 s of warm-up and 10 s
// of measurement, the server 5 s to stop after SIGTERM before SIGKILL. The
// smoke run (BenchRun.h) plays every row with at most SMOKE_CONNECTIONS bots
// for half a second.
// NORVANE_DEVSERVER overrides the server binary; NORVANE_DEVSERVER_DB gives a
// database file instead of one in memory, so every change is written to disk.
#include "BenchRun.h"
#include "protocol/io/BinaryStreamReader.h"
#include "protocol/io/MemoryStream.h"
#include "protocol/objects/Event.h"
#include "protocol/objects/Version.h"
#include "protocol/packets/CreateGroupPacket.h"
#include "protocol/packets/EventRequestPacket.h"
#include "protocol/packets/EventResponsePacket.h"
#include "protocol/packets/GroupInformationPacket.h"
#include "protocol/packets/GroupMemberStatePacket.h"
#include "protocol/packets/JoinGroupRequestPacket.h"
#include "protocol/packets/PacketReader.h"
#include "protocol/packets/PacketSender.h"
#include "protocol/packets/Packets.h"
#include "protocol/packets/PlayerStatePacket.h"
#include "protocol/packets/ServerFailMessagePacket.h"
#include "protocol/packets/ServerSuccessMessagePacket.h"
#include "protocol/packets/VersionPacket.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <atomic>
#include <barrier>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <random>
#include <sched.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace NorvanePacketLibrary::Packets;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t GROUP_SIZE = 4;
constexpr auto SETUP_LIMIT = 20s;
const auto WARM_UP = Bench::Measured<std::chrono::milliseconds>(2s, 200ms);
const auto WINDOW = Bench::Measured<std::chrono::milliseconds>(10s, 500ms);
// The smoke run plays each row with at most this many connections.
constexpr std::size_t SMOKE_CONNECTIONS = 400;
constexpr auto ECHO_LIMIT = 2s;
constexpr auto STOP_LIMIT = 5s;
constexpr std::size_t MIN_BOT_THREADS = 4;
constexpr std::size_t CONNECTIONS_PER_BOT_THREAD = 1500;
// The server's share of this program's cores (with one I/O thread each), at
// most MAX_SERVER_CORES: the bots need the rest to keep up.
constexpr int MAX_SERVER_CORES = 6;

std::vector<std::uint8_t> FrameOf(const BasePacket& packet) {
    std::uint16_t size = 0;
    std::vector<std::uint8_t> frame = PacketSender::ToByteArray(packet, size);
    frame.resize(size);
    return frame;
}

// Small frames on a socket with room to spare; a short write means the
// server stopped reading, which fails the run.
bool WriteAll(int fd, const std::vector<std::uint8_t>& frame) {
    std::size_t done = 0;
    while (done < frame.size()) {
        const ssize_t count = ::send(fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(count);
    }
    return true;
}

int ConnectTo(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error(std::string{"socket: "} + std::strerror(errno));
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        throw std::runtime_error(std::string{"connect: "} + std::strerror(error));
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

// The server process: pinned to its cores with an I/O thread for each, its
// log on a pipe that a thread drains, stopped with SIGTERM (then SIGKILL)
// when this object goes.
class ServerProcess {
public:
    ServerProcess(const std::string& binary, const cpu_set_t& cores) {
        const std::string threads = std::to_string(CPU_COUNT(&cores));
        const char* file = std::getenv("NORVANE_DEVSERVER_DB");
        const std::string database = file != nullptr && *file != '\0' ? file : ":memory:";
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            throw std::runtime_error(std::string{"pipe: "} + std::strerror(errno));
        }
        pid = ::fork();
        if (pid < 0) {
            throw std::runtime_error(std::string{"fork: "} + std::strerror(errno));
        }
        if (pid == 0) {
            ::sched_setaffinity(0, sizeof cores, &cores);
            ::dup2(pipeFds[1], STDOUT_FILENO);
            const char* arguments[] = {
                binary.c_str(), "--port",        "0",   "--db",         database.c_str(),
                "--demo-event", "--min-version", "0.1", "--io-threads", threads.c_str(),
                nullptr};
            ::execv(binary.c_str(), const_cast<char* const*>(arguments));
            std::perror("execv");
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        logFd = pipeFds[0];
        drainer = std::thread{[this] { Drain(); }};
    }

    ~ServerProcess() {
        ::kill(pid, SIGTERM);
        const auto deadline = Clock::now() + STOP_LIMIT;
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
        drainer.join(); // the pipe ends with the process
        ::close(logFd);
    }

    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // The port from the "listening on" line; nullopt when the server exited or
    // did not say within `limit`.
    std::optional<std::uint16_t> WaitForPort(Clock::duration limit) {
        std::unique_lock lock{mutex};
        const auto deadline = Clock::now() + limit;
        while (!port && !hasEnded && Clock::now() < deadline) {
            lock.unlock();
            std::this_thread::sleep_for(5ms);
            lock.lock();
        }
        return port;
    }

    // Time spent runnable on a run queue but not running so far, in seconds,
    // over every thread (second field of each thread's schedstat).
    double WaitSeconds() const {
        const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
        double waiting = 0.0;
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator{tasks, error}) {
            std::ifstream stat{task.path() / "schedstat"};
            double running = 0.0;
            double waited = 0.0;
            if (stat >> running >> waited) {
                waiting += waited;
            }
        }
        return waiting / 1e9;
    }

    // User plus system time so far, in seconds.
    double CpuSeconds() const {
        std::ifstream stat{"/proc/" + std::to_string(pid) + "/stat"};
        std::string text;
        std::getline(stat, text);
        // The command name in parentheses may hold spaces; fields count from after it.
        const auto close = text.rfind(')');
        if (close == std::string::npos) {
            return 0.0;
        }
        std::istringstream fields{text.substr(close + 2)};
        std::string field;
        double ticks = 0.0;
        for (int index = 3; fields >> field && index <= 15; ++index) {
            if (index == 14 || index == 15) { // utime, stime
                ticks += std::stod(field);
            }
        }
        return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }

    std::size_t LogLines() const {
        std::lock_guard lock{mutex};
        return lines;
    }

private:
    void Drain() {
        std::string pending;
        char buffer[65536];
        while (true) {
            const ssize_t count = ::read(logFd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                break;
            }
            std::lock_guard lock{mutex};
            for (ssize_t i = 0; i < count; ++i) {
                if (buffer[i] != '\n') {
                    if (!port) {
                        pending += buffer[i];
                    }
                    continue;
                }
                ++lines;
                if (!port) {
                    static constexpr std::string_view PREFIX = "listening on ";
                    if (pending.starts_with(PREFIX)) {
                        port = static_cast<std::uint16_t>(
                            std::stoi(pending.substr(pending.rfind(':') + 1)));
                    }
                    pending.clear();
                }
            }
        }
        std::lock_guard lock{mutex};
        hasEnded = true;
    }

    pid_t pid{-1};
    int logFd{-1};
    std::thread drainer;
    mutable std::mutex mutex;
    std::optional<std::uint16_t> port;
    std::size_t lines{0};
    bool hasEnded{false};
};

// The demo event's identifier, asked for on a connection of its own. The
// packet factory makes no EventResponsePacket (clients never receive one), so
// its frame is read here.
std::int32_t FindDemoEvent(std::uint16_t port) {
    const int fd = ConnectTo(port);
    const timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    WriteAll(fd, FrameOf(VersionPacket{std::make_shared<Objects::Version>(0, 1, 0, 0)}));
    WriteAll(fd, FrameOf(EventRequestPacket{Filters::DateFilter::Current}));
    std::vector<std::uint8_t> bytes;
    std::optional<std::int32_t> eventId;
    std::uint8_t buffer[4096];
    bool isAnswered = false;
    while (!isAnswered) {
        const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
        if (count <= 0) {
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + count);
        while (bytes.size() >= 4) {
            const std::size_t size = bytes[0] | (bytes[1] << 8);
            const std::uint16_t id = static_cast<std::uint16_t>(bytes[2] | (bytes[3] << 8));
            if (size < 4 || bytes.size() < size) {
                break;
            }
            if (id == static_cast<std::uint16_t>(Packets::EventResponsePacket)) {
                NorvanePacketLibrary::IO::MemoryStream body{std::vector<std::uint8_t>(
                    bytes.begin() + 4, bytes.begin() + static_cast<long>(size))};
                NorvanePacketLibrary::IO::Impl::BinaryStreamReader reader{body, true};
                EventResponsePacket response;
                response.Deserialize(reader);
                for (const auto& event :
                     response.Events ? *response.Events : List<Objects::Event>{}) {
                    if (event->Name == "Demo run") {
                        eventId = event->EventId;
                    }
                }
                isAnswered = true;
            }
            bytes.erase(bytes.begin(), bytes.begin() + static_cast<long>(size));
        }
    }
    ::close(fd);
    if (!eventId) {
        throw std::runtime_error("the server does not list the demo event");
    }
    return *eventId;
}

// What all bot threads share for one run.
struct RunPlan {
    std::uint16_t Port{0};
    std::int32_t EventId{0};
    Clock::duration Interval{};
    // Set by the main thread before it arrives at Ready.
    Clock::time_point MeasureStart;
    Clock::time_point MeasureEnd;
};

struct BotResults {
    std::vector<std::int64_t> LatenciesNs;
    std::vector<std::int64_t> ArrivalLatenciesNs;
    double WindowCpuSeconds{0.0};
    std::size_t Lost{0};
    std::string Error;
};

// One bot thread: its groups' bots on one epoll set.
class BotGroupRunner {
public:
    BotGroupRunner(const RunPlan& plan, std::size_t firstGroup, std::size_t groupCount,
                   std::uint32_t seed)
        : plan{plan}
        , random{seed} {
        bots.reserve(groupCount * GROUP_SIZE);
        for (std::size_t group = firstGroup; group < firstGroup + groupCount; ++group) {
            for (std::size_t seat = 0; seat < GROUP_SIZE; ++seat) {
                auto bot = std::make_unique<Bot>();
                bot->GroupNumber = group;
                bot->Seat = seat;
                bots.push_back(std::move(bot));
            }
        }
    }

    ~BotGroupRunner() {
        for (const auto& bot : bots) {
            if (bot->Fd >= 0) {
                ::close(bot->Fd);
            }
        }
        if (epollFd >= 0) {
            ::close(epollFd);
        }
    }

    BotGroupRunner(const BotGroupRunner&) = delete;
    BotGroupRunner& operator=(const BotGroupRunner&) = delete;

    // Connects and seats every bot; false with Results().Error on failure.
    bool Setup() {
        try {
            epollFd = ::epoll_create1(EPOLL_CLOEXEC);
            for (const auto& bot : bots) {
                Open(*bot);
            }
            const auto deadline = Clock::now() + SETUP_LIMIT;
            for (const auto& bot : bots) {
                bot->Progress = Stage::Version;
                Send(*bot, VersionPacket{std::make_shared<Objects::Version>(0, 1, 0, 0)});
            }
            if (!RunUntil([this] { return AllIn(Stage::Welcomed); }, deadline)) {
                return Fail("not every bot passed the version check");
            }
            for (const auto& bot : bots) {
                if (bot->Seat == 0) {
                    bot->Progress = Stage::Seating;
                    Send(*bot, CreateGroupPacket{"Load " + std::to_string(bot->GroupNumber),
                                                 BotName(*bot), plan.EventId});
                }
            }
            if (!RunUntil([this] { return AllLeadersSeated(); }, deadline)) {
                return Fail("not every group was created");
            }
            for (std::size_t i = 0; i < bots.size(); ++i) {
                Bot& bot = *bots[i];
                if (bot.Seat != 0) {
                    bot.Progress = Stage::Seating;
                    Send(bot, JoinGroupRequestPacket{bots[i - bot.Seat]->GroupKey, BotName(bot)});
                }
            }
            if (!RunUntil([this] { return AllIn(Stage::Seated); }, deadline)) {
                return Fail("not every bot joined its group");
            }
        } catch (const std::exception& error) {
            return Fail(error.what());
        }
        return true;
    }

    // Sends and measures until the plan's end.
    void Play() {
        std::uniform_int_distribution<std::int64_t> spread{0, plan.Interval.count()};
        const auto now = Clock::now();
        for (const auto& bot : bots) {
            bot->Progress = Stage::Playing;
            bot->NextSend = now + Clock::duration{spread(random)};
        }
        try {
            RunUntil([] { return false; }, plan.MeasureStart);
            if (!results.Error.empty()) {
                return;
            }
            const double cpuStart = ThreadCpuSeconds();
            RunUntil([] { return false; }, plan.MeasureEnd);
            results.WindowCpuSeconds = ThreadCpuSeconds() - cpuStart;
        } catch (const std::exception& error) {
            Fail(error.what());
        }
    }

    BotResults& Results() { return results; }

private:
    enum class Stage { Connected, Version, Welcomed, Seating, Seated, Playing };

    static double ThreadCpuSeconds() {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    }

    struct Bot {
        std::size_t GroupNumber{0};
        std::size_t Seat{0};
        int Fd{-1};
        Stage Progress{Stage::Connected};
        PacketReader Reader;
        std::string GroupKey;
        std::uint16_t Identifier{0};
        PlayerState Sent{PlayerState::Idle};
        bool IsWaiting{false};
        Clock::time_point SentAt;
        std::chrono::system_clock::time_point SentAtWall; // the kernel's stamps are wall time
        Clock::time_point NextSend;
    };

    static std::string BotName(const Bot& bot) {
        return "bot " + std::to_string(bot.GroupNumber) + "." + std::to_string(bot.Seat);
    }

    bool Fail(const std::string& text) {
        if (results.Error.empty()) {
            results.Error = text;
        }
        return false;
    }

    bool AllIn(Stage stage) const {
        return std::all_of(bots.begin(), bots.end(),
                           [stage](const auto& bot) { return bot->Progress == stage; });
    }

    bool AllLeadersSeated() const {
        return std::all_of(bots.begin(), bots.end(), [](const auto& bot) {
            return bot->Seat != 0 || bot->Progress == Stage::Seated;
        });
    }

    void Open(Bot& bot) {
        bot.Fd = ConnectTo(plan.Port);
        ::fcntl(bot.Fd, F_SETFL, ::fcntl(bot.Fd, F_GETFL) | O_NONBLOCK);
        const int on = 1;
        ::setsockopt(bot.Fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.ptr = &bot;
        ::epoll_ctl(epollFd, EPOLL_CTL_ADD, bot.Fd, &event);
        bot.Reader.OnPacketReceived.Add(
            [this, &bot](const std::shared_ptr<BasePacket>& packet) { OnPacket(bot, *packet); });
    }

    void Send(Bot& bot, const BasePacket& packet) {
        if (!WriteAll(bot.Fd, FrameOf(packet))) {
            throw std::runtime_error("cannot write to the server: " + BotName(bot));
        }
    }

    void OnPacket(Bot& bot, const BasePacket& packet) {
        if (const auto* fail = dynamic_cast<const ServerFailMessagePacket*>(&packet)) {
            Fail(BotName(bot) + " refused: " + fail->TextMessage.value_or(""));
            return;
        }
        switch (bot.Progress) {
        case Stage::Version:
            if (dynamic_cast<const ServerSuccessMessagePacket*>(&packet) != nullptr) {
                bot.Progress = Stage::Welcomed;
            }
            break;
        case Stage::Seating:
            if (const auto* group = dynamic_cast<const GroupInformationPacket*>(&packet)) {
                bot.GroupKey = group->GroupKey.value_or("");
                bot.Identifier = group->LocalPlayerIdentifier;
                bot.Progress = Stage::Seated;
            }
            break;
        case Stage::Playing:
            if (const auto* echo = dynamic_cast<const GroupMemberStatePacket*>(&packet)) {
                if (bot.IsWaiting && echo->PlayerID == bot.Identifier && echo->State == bot.Sent) {
                    Finish(bot, Clock::now());
                }
            }
            break;
        default:
            break;
        }
    }

    void Finish(Bot& bot, Clock::time_point now) {
        bot.IsWaiting = false;
        if (bot.SentAt >= plan.MeasureStart && bot.SentAt < plan.MeasureEnd) {
            results.LatenciesNs.push_back(
                std::chrono::duration_cast<std::chrono::nanoseconds>(now - bot.SentAt).count());
            // A read that took several segments has the stamp of its last,
            // which is never earlier than the echo's own.
            if (lastArrival) {
                results.ArrivalLatenciesNs.push_back(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(*lastArrival -
                                                                         bot.SentAtWall)
                        .count());
            }
        }
        const auto pause = std::uniform_int_distribution<std::int64_t>{
            plan.Interval.count() / 2, plan.Interval.count() * 3 / 2}(random);
        bot.NextSend = now + Clock::duration{pause};
    }

    // Due sends, then socket reads, until `isDone` or `deadline`.
    template <class Predicate>
    bool RunUntil(Predicate isDone, Clock::time_point deadline) {
        std::array<epoll_event, 256> events{};
        std::uint8_t buffer[8192];
        while (!isDone()) {
            auto now = Clock::now();
            if (now >= deadline) {
                return false;
            }
            auto wake = deadline;
            for (const auto& bot : bots) {
                if (bot->Progress != Stage::Playing) {
                    continue;
                }
                if (bot->IsWaiting && now - bot->SentAt > ECHO_LIMIT) {
                    ++results.Lost;
                    bot->IsWaiting = false;
                    bot->NextSend = now;
                }
                if (!bot->IsWaiting) {
                    if (bot->NextSend <= now) {
                        bot->Sent = bot->Sent == PlayerState::Idle ? PlayerState::Scanning
                                                                   : PlayerState::Idle;
                        bot->IsWaiting = true;
                        bot->SentAt = Clock::now();
                        bot->SentAtWall = std::chrono::system_clock::now();
                        Send(*bot, PlayerStatePacket{bot->Sent});
                    } else {
                        wake = std::min(wake, bot->NextSend);
                    }
                }
                if (bot->IsWaiting) {
                    wake = std::min(wake, bot->SentAt + ECHO_LIMIT);
                }
            }
            now = Clock::now();
            const auto waitMs =
                wake <= now ? 0
                            : static_cast<int>(
                                  std::chrono::ceil<std::chrono::milliseconds>(wake - now).count());
            const int count = ::epoll_wait(epollFd, events.data(), static_cast<int>(events.size()),
                                           std::min(waitMs, 100));
            for (int i = 0; i < count; ++i) {
                Bot& bot = *static_cast<Bot*>(events[static_cast<std::size_t>(i)].data.ptr);
                while (true) {
                    iovec part{buffer, sizeof buffer};
                    alignas(cmsghdr) std::uint8_t control[CMSG_SPACE(sizeof(timespec))];
                    msghdr message{};
                    message.msg_iov = &part;
                    message.msg_iovlen = 1;
                    message.msg_control = control;
                    message.msg_controllen = sizeof control;
                    const ssize_t size = ::recvmsg(bot.Fd, &message, 0);
                    if (size < 0 && errno == EINTR) {
                        continue;
                    }
                    if (size < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                        break;
                    }
                    if (size <= 0) {
                        throw std::runtime_error("the server closed the connection of " +
                                                 BotName(bot));
                    }
                    lastArrival = ArrivalOf(message);
                    bot.Reader.AddData(std::span{buffer, static_cast<std::size_t>(size)}, 0,
                                       static_cast<int>(size));
                    bot.Reader.ReadPackets(0);
                }
            }
            if (!results.Error.empty()) {
                return false;
            }
        }
        return true;
    }

    static std::optional<std::chrono::system_clock::time_point> ArrivalOf(msghdr& message) {
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
             header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_TIMESTAMPNS) {
                timespec stamp{};
                std::memcpy(&stamp, CMSG_DATA(header), sizeof stamp);
                return std::chrono::system_clock::time_point{
                    std::chrono::duration_cast<std::chrono::system_clock::duration>(
                        std::chrono::seconds{stamp.tv_sec} +
                        std::chrono::nanoseconds{stamp.tv_nsec})};
            }
        }
        return std::nullopt;
    }

    const RunPlan& plan;
    std::optional<std::chrono::system_clock::time_point> lastArrival; // of the read being decoded
    std::mt19937 random;
    std::vector<std::unique_ptr<Bot>> bots;
    int epollFd{-1};
    BotResults results;
};

std::string ServerBinary() {
    if (const char* path = std::getenv("NORVANE_DEVSERVER"); path != nullptr && *path != '\0') {
        return path;
    }
    return NORVANE_DEVSERVER_PATH;
}

// Enough descriptors for both ends of every connection (the server inherits it).
void RaiseDescriptorLimit(std::size_t needed) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < needed) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, needed);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

double Percentile(std::vector<std::int64_t>& values, double fraction) {
    if (values.empty()) {
        return 0.0;
    }
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<long>(index), values.end());
    return static_cast<double>(values[index]);
}

// The cores this program may use, split once: the first ones the server's,
// the others the bots'. This program runs on the bots' cores.
struct CoreSplit {
    cpu_set_t Server;
    cpu_set_t Bots;
};

const CoreSplit& Cores() {
    static const CoreSplit split = [] {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        ::sched_getaffinity(0, sizeof allowed, &allowed);
        CoreSplit cores{};
        CPU_ZERO(&cores.Server);
        CPU_ZERO(&cores.Bots);
        const int serverCount = std::clamp(CPU_COUNT(&allowed) / 2, 1, MAX_SERVER_CORES);
        for (int core = 0, taken = 0; core < CPU_SETSIZE; ++core) {
            if (CPU_ISSET(core, &allowed)) {
                CPU_SET(core, taken++ < serverCount ? &cores.Server : &cores.Bots);
            }
        }
        if (CPU_COUNT(&cores.Bots) == 0) {
            cores.Bots = cores.Server; // one core: they share it
        }
        ::sched_setaffinity(0, sizeof cores.Bots, &cores.Bots);
        return cores;
    }();
    return split;
}

void DevserverEcho(benchmark::State& state) {
    const auto connections =
        Bench::Measured(static_cast<std::size_t>(state.range(0)),
                        std::min<std::size_t>(state.range(0), SMOKE_CONNECTIONS));
    const auto groups = connections / GROUP_SIZE;
    RunPlan plan;
    plan.Interval = std::chrono::milliseconds{state.range(1)};
    RaiseDescriptorLimit(2 * connections + 256);

    const CoreSplit& cores = Cores();
    for (auto _ : state) {
        ServerProcess server{ServerBinary(), cores.Server};
        const auto port = server.WaitForPort(5s);
        if (!port) {
            state.SkipWithError("the server did not start");
            return;
        }
        plan.Port = *port;
        try {
            plan.EventId = FindDemoEvent(plan.Port);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }

        const int threadCount = static_cast<int>(std::min<std::size_t>(
            std::min<std::size_t>(
                static_cast<std::size_t>(CPU_COUNT(&cores.Bots)),
                std::max<std::size_t>(MIN_BOT_THREADS, connections / CONNECTIONS_PER_BOT_THREAD)),
            groups));
        std::vector<std::unique_ptr<BotGroupRunner>> runners;
        std::size_t nextGroup = 0;
        for (int i = 0; i < threadCount; ++i) {
            const std::size_t count =
                (groups - nextGroup) / static_cast<std::size_t>(threadCount - i);
            runners.push_back(std::make_unique<BotGroupRunner>(plan, nextGroup, count,
                                                               static_cast<std::uint32_t>(i + 1)));
            nextGroup += count;
        }

        std::atomic<bool> isSetupFine{true};
        std::barrier ready{threadCount + 1};
        std::vector<std::thread> threads;
        for (auto& runner : runners) {
            threads.emplace_back([&, runner = runner.get()] {
                if (!runner->Setup()) {
                    isSetupFine = false;
                }
                ready.arrive_and_wait(); // setup done
                ready.arrive_and_wait(); // the plan's times are set
                if (isSetupFine) {
                    runner->Play();
                }
            });
        }
        ready.arrive_and_wait();
        plan.MeasureStart = Clock::now() + WARM_UP;
        plan.MeasureEnd = plan.MeasureStart + WINDOW;
        ready.arrive_and_wait();

        double cpuStart = 0.0;
        double cpuEnd = 0.0;
        double waitStart = 0.0;
        double waitEnd = 0.0;
        std::size_t linesStart = 0;
        std::size_t linesEnd = 0;
        if (isSetupFine) {
            std::this_thread::sleep_until(plan.MeasureStart);
            cpuStart = server.CpuSeconds();
            waitStart = server.WaitSeconds();
            linesStart = server.LogLines();
            std::this_thread::sleep_until(plan.MeasureEnd);
            cpuEnd = server.CpuSeconds();
            waitEnd = server.WaitSeconds();
            linesEnd = server.LogLines();
        }
        for (auto& thread : threads) {
            thread.join();
        }

        std::vector<std::int64_t> latencies;
        std::vector<std::int64_t> arrivals;
        double botCpu = 0.0;
        std::size_t lost = 0;
        for (auto& runner : runners) {
            BotResults& results = runner->Results();
            if (!results.Error.empty()) {
                state.SkipWithError(results.Error.c_str());
                return;
            }
            latencies.insert(latencies.end(), results.LatenciesNs.begin(),
                             results.LatenciesNs.end());
            arrivals.insert(arrivals.end(), results.ArrivalLatenciesNs.begin(),
                            results.ArrivalLatenciesNs.end());
            botCpu = std::max(botCpu, results.WindowCpuSeconds);
            lost += results.Lost;
        }
        const double window = std::chrono::duration<double>(WINDOW).count();
        state.SetIterationTime(window);
        state.counters["echoes/s"] = static_cast<double>(latencies.size()) / window;
        state.counters["p50_us"] = Percentile(latencies, 0.50) / 1000.0;
        state.counters["p99_us"] = Percentile(latencies, 0.99) / 1000.0;
        state.counters["max_us"] = Percentile(latencies, 1.0) / 1000.0;
        state.counters["p50_arrival_us"] = Percentile(arrivals, 0.50) / 1000.0;
        state.counters["p99_arrival_us"] = Percentile(arrivals, 0.99) / 1000.0;
        state.counters["server_cpu"] = (cpuEnd - cpuStart) / window;
        state.counters["server_wait"] = (waitEnd - waitStart) / window;
        state.counters["server_cores"] = CPU_COUNT(&cores.Server);
        state.counters["bot_cpu"] = botCpu / window;
        state.counters["lost"] = static_cast<double>(lost);
        state.counters["log_lines/s"] = static_cast<double>(linesEnd - linesStart) / window;
    }
}

// 1,000 players (250 groups of four) changing state about every 100 ms, the
// same crowd ten times as busy, and four and sixteen times the crowd.
BENCHMARK(DevserverEcho)
    ->Args({1000, 100})
    ->Args({1000, 10})
    ->Args({4000, 100})
    ->Args({16000, 100})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
