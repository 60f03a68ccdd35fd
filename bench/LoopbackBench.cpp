// Round trip of one state change over loopback TCP, against the physical
// floor in the same process:
//
//   PacketRoundTrip  the main loop sends PlayerStatePacket through
//                    PacketSender::SendAsync on the real SocketConnection::Client;
//                    an echo server in this binary answers each one with a
//                    GroupMemberStatePacket; the round ends when the client
//                    connection's fixed-step dispatch hands it to a listener
//   RawPingPong      a blocking socket writes the same number of bytes to a raw
//                    server thread, which answers with the reply's number of bytes
//
// Both sides set TCP_NODELAY. Counters: ns/round_trip; PacketRoundTrip also
// carries raw_ns/round_trip (raw ping-pongs on a connection of their own, run
// in the same row in blocks of BLOCK_ROUNDS between blocks of its own rounds,
// as many of each) and raw_ratio, its time over the raw time. Its time is
// that of its own rounds alone.
#include "connection/ClientConnection.h"
#include "engine/FrameLoop.h"
#include "engine/Scene.h"
#include "engine/TimeSource.h"
#include "protocol/packets/GroupMemberStatePacket.h"
#include "protocol/packets/PacketReader.h"
#include "protocol/packets/PacketSender.h"
#include "protocol/packets/Packets.h"
#include "protocol/packets/PlayerStatePacket.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using NorvanePacketLibrary::Packets::BasePacket;
using NorvanePacketLibrary::Packets::GroupMemberStatePacket;
using NorvanePacketLibrary::Packets::PacketReader;
using NorvanePacketLibrary::Packets::Packets;
using NorvanePacketLibrary::Packets::PacketSender;
using NorvanePacketLibrary::Packets::PlayerState;
using NorvanePacketLibrary::Packets::PlayerStatePacket;
using Clock = std::chrono::steady_clock;

constexpr std::uint16_t PLAYER_ID = 3;

// The vector is resized to the length that ToByteArray reports through size, so frame.size() is
// the packet's byte count on the wire. The raw side takes its message lengths from that.
std::vector<std::uint8_t> FrameOf(const BasePacket& packet) {
    std::uint16_t size = 0;
    std::vector<std::uint8_t> frame = PacketSender::ToByteArray(packet, size);
    frame.resize(size);
    return frame;
}

// Built on the first call and then shared. Both the raw server thread and the client's thread call
// this; C++ initialises a function-local static once even when threads race for it.
const std::vector<std::uint8_t>& RequestFrame() {
    static const auto frame = FrameOf(PlayerStatePacket(PlayerState::Ready));
    return frame;
}

// Uses the same state and player id that ServePackets puts in its answer to a Ready request, so
// the raw reply is as long as the real one.
const std::vector<std::uint8_t>& ReplyFrame() {
    static const auto frame = FrameOf(GroupMemberStatePacket(PlayerState::Ready, PLAYER_ID));
    return frame;
}

// Without this option Nagle's algorithm may hold a small write back while earlier data is
// unacknowledged, and that wait would end up in the measured times.
void SetNoDelay(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// send may take only part of the buffer, so the loop moves on by what was taken: of 10 bytes with
// 4 accepted, data advances by 4 and 6 remain. MSG_NOSIGNAL turns a write to a closed connection
// into a false return instead of a SIGPIPE that would end the process.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t count = ::send(fd, data, size, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        data += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

// TCP is a byte stream, so one message can arrive in several pieces; this collects them until size
// bytes are there. A peer that closes early makes recv return 0, which gives false even if part of
// the message has already been stored.
bool ReadExactly(int fd, std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t count = ::recv(fd, data, size, 0);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        data += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

// A server on 127.0.0.1 with a port the OS picks, serving one connection at a
// time on its own thread until destroyed.
class LoopbackServer {
public:
    enum class Mode {
        Packets, // decodes the stream; each PlayerStatePacket gets a GroupMemberStatePacket
        Raw,     // each request's byte count gets the reply's byte count
    };

    // The socket is listening before the constructor returns, so a client may connect at once: the
    // kernel queues the connection until Run accepts it. A failure throws before the thread
    // exists, so there is then nothing to join.
    explicit LoopbackServer(Mode mode)
        : mode(mode) {
        listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port in address is still zero here, which makes bind choose a free one. getsockname
        // has to come after bind, since it overwrites address with the port that was chosen.
        if (listenFd < 0 || ::bind(listenFd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listenFd, 4) != 0 ||
            ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("loopback server: cannot listen");
        }
        port = ntohs(address.sin_port);
        // Started last, because Run reads mode and listenFd from the new thread without a lock.
        thread = std::thread([this] { Run(); });
    }
    // The join waits for Run, and Run can be inside a connection until its peer closes. Clients
    // must therefore be gone first; callers declare the server before the client, so reverse
    // destruction closes the client first.
    ~LoopbackServer() {
        // Wakes the blocked accept; a connection still open ends with its client.
        ::shutdown(listenFd, SHUT_RDWR);
        thread.join();
        ::close(listenFd);
    }
    // The thread holds this object's address and the destructor closes listenFd, so a copy would
    // leave two owners. Declaring these also rules out moves.
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return port; }

private:
    void Run() {
        while (true) {
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                // These two errors concern one call or one aborted connection, and the listening
                // socket still works. Any other error, including the one caused by the
                // destructor's shutdown, ends the thread.
                if (errno == EINTR || errno == ECONNABORTED) {
                    continue;
                }
                return;
            }
            SetNoDelay(fd);
            if (mode == Mode::Packets) {
                ServePackets(fd);
            } else {
                ServeRaw(fd);
            }
            ::close(fd);
        }
    }

    static void ServePackets(int fd) {
        // A new reader for each connection, so an incomplete packet left by one client cannot run
        // into the next client's bytes.
        PacketReader reader;
        bool isBroken = false;
        reader.OnPacketReceived.Add([fd, &isBroken](const std::shared_ptr<BasePacket>& packet) {
            // The id check is what makes the static_cast below valid. Packets of other kinds get
            // no reply.
            if (packet->Id != static_cast<std::uint16_t>(Packets::PlayerState)) {
                return;
            }
            const auto& request = static_cast<const PlayerStatePacket&>(*packet);
            std::uint16_t size = 0;
            const auto reply =
                PacketSender::ToByteArray(GroupMemberStatePacket(request.State, PLAYER_ID), size);
            // After one failed write the short circuit skips further writes for packets still
            // being handed out, and the receive loop then ends.
            isBroken = isBroken || !WriteAll(fd, reply.data(), size);
        });
        std::vector<std::uint8_t> chunk(4096);
        while (!isBroken) {
            const ssize_t count = ::recv(fd, chunk.data(), chunk.size(), 0);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                return;
            }
            // Only the first count bytes are new; the rest of chunk may still hold data from an
            // earlier, longer receive.
            reader.AddData(chunk, 0, static_cast<int>(count));
            reader.ReadPackets(0);
        }
    }

    static void ServeRaw(int fd) {
        std::vector<std::uint8_t> request(RequestFrame().size());
        // The content does not matter, because the client only counts the bytes.
        const std::vector<std::uint8_t> reply(ReplyFrame().size(), 0x5a);
        while (ReadExactly(fd, request.data(), request.size()) &&
               WriteAll(fd, reply.data(), reply.size())) {
        }
    }

    Mode mode;
    int listenFd{-1};
    int port{0};
    std::thread thread;
};

// A blocking client socket with TCP_NODELAY, connected to the raw server.
class RawClient {
public:
    explicit RawClient(int port) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        SetNoDelay(fd);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("raw client: cannot connect");
        }
    }
    ~RawClient() { ::close(fd); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // Strictly one request in flight: the reply is read in full before the next write, so replies
    // cannot pile up.
    bool RoundTrip() {
        return WriteAll(fd, request.data(), request.size()) &&
               ReadExactly(fd, reply.data(), reply.size());
    }

private:
    int fd{-1};
    // Both lengths come from the functions ServeRaw uses. If they differed, each end could block
    // waiting for bytes the other never sends.
    std::vector<std::uint8_t> request{RequestFrame()};
    std::vector<std::uint8_t> reply = std::vector<std::uint8_t>(ReplyFrame().size());
};

// Time of `rounds` raw ping-pongs on `client`.
Clock::duration TimeRawRounds(RawClient& client, std::int64_t rounds) {
    const auto start = Clock::now();
    for (std::int64_t i = 0; i < rounds; ++i) {
        if (!client.RoundTrip()) {
            throw std::runtime_error("raw ping-pong: connection lost");
        }
    }
    return Clock::now() - start;
}

// The rounds of each kind run in turn, this many at a time, so that both
// meet the same load on a shared machine.
constexpr std::int64_t BLOCK_ROUNDS = 32;

double Nanoseconds(Clock::duration duration) {
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count());
}

// Has no behaviour; it only gives WaitForServerPacket a component to register the callback with.
class Listener : public Engine::Component {};

void PacketRoundTrip(benchmark::State& state) {
    LoopbackServer server(LoopbackServer::Mode::Packets);
    ClientConnection::SetEndpointOverride("127.0.0.1", server.Port());
    std::int64_t received = 0;
    {
        auto scene = std::make_unique<Engine::Scene>();
        Engine::FrameLoop loop{*scene, std::make_unique<Engine::VirtualTimeSource>(0.02)};
        auto& connection = scene->CreateGameObject("Network").AddComponent<ClientConnection>();
        auto& listener = scene->CreateGameObject("Listener").AddComponent<Listener>();
        connection.WaitForServerPacket<GroupMemberStatePacket>(
            Packets::GroupMemberState, &listener,
            [&received](const std::shared_ptr<GroupMemberStatePacket>&) { ++received; });
        loop.RunFrame();
        if (!connection.Client().TryConnect(std::chrono::seconds(3))) {
            state.SkipWithError("cannot connect to the loopback server");
            ClientConnection::ClearEndpointOverride();
            return;
        }
        const PlayerStatePacket request(PlayerState::Ready);
        auto roundTrip = [&] {
            const std::int64_t expected = received + 1;
            PacketSender::SendAsync(request, connection.Client());
            while (received < expected) {
                loop.RunFrame();
            }
        };
        roundTrip();
        LoopbackServer rawServer(LoopbackServer::Mode::Raw);
        RawClient rawClient(rawServer.Port());
        rawClient.RoundTrip(); // the first round also pays for the connection's start

        Clock::duration elapsed{};
        Clock::duration rawElapsed{};
        std::int64_t rawRounds = 0;
        std::int64_t inBlock = 0;
        try {
            for (auto _ : state) {
                const auto start = Clock::now();
                roundTrip();
                const auto took = Clock::now() - start;
                elapsed += took;
                state.SetIterationTime(std::chrono::duration<double>(took).count());
                if (++inBlock == BLOCK_ROUNDS) {
                    rawElapsed += TimeRawRounds(rawClient, inBlock);
                    rawRounds += inBlock;
                    inBlock = 0;
                }
            }
            rawElapsed += TimeRawRounds(rawClient, inBlock);
            rawRounds += inBlock;
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
        }
        const auto rounds = static_cast<std::int64_t>(state.iterations());
        const double ours = Nanoseconds(elapsed) / static_cast<double>(rounds);
        const double raw = Nanoseconds(rawElapsed) / static_cast<double>(rawRounds);
        state.counters["ns/round_trip"] = ours;
        state.counters["raw_ns/round_trip"] = raw;
        state.counters["raw_ratio"] = ours / raw;
        state.SetItemsProcessed(rounds);
    }
    ClientConnection::ClearEndpointOverride();
}

void RawPingPong(benchmark::State& state) {
    LoopbackServer server(LoopbackServer::Mode::Raw);
    RawClient client(server.Port());
    client.RoundTrip();
    const auto start = Clock::now();
    for (auto _ : state) {
        if (!client.RoundTrip()) {
            // The library requires the loop to be left after SkipWithError; returning also leaves
            // the counters unset.
            state.SkipWithError("connection lost");
            return;
        }
    }
    state.counters["ns/round_trip"] =
        Nanoseconds(Clock::now() - start) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

} // namespace

BENCHMARK(RawPingPong)->UseRealTime();
BENCHMARK(PacketRoundTrip)->UseManualTime();

BENCHMARK_MAIN();
