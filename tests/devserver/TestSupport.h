#pragma once

// Helpers of the server's tests: a sink that records packets, a loopback
// client with time limits, a server on a port the system picks, and events
// relative to a fixed clock.

#include "devserver/Clock.h"
#include "devserver/EventStore.h"
#include "devserver/IPacketSink.h"
#include "devserver/Server.h"
#include "protocol/objects/Event.h"
#include "protocol/packets/BasePacket.h"
#include "protocol/packets/PacketReader.h"
#include "testkit/WireFrames.h"

#include <asio.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace DevServerTests {

using namespace std::chrono_literals;

// 2024-05-01T10:00:00Z, the start of the manual clocks.
Support::DateTime StartTime();

// An event from `from` to `to` hours after StartTime(): 6 group targets,
// 300 s group limit, 4 targets and 60 s per run, a 3 x 2 m area, flags
// 0.8 to 1.6 m high.
NorvanePacketLibrary::Packets::Objects::Event MakeEvent(std::string name, double fromHours,
                                                        double toHours);

using Testkit::Frame;
std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket>
Decode(std::span<const std::uint8_t> frame);

// Keeps every packet sent, by connection, as the client would read it.
class RecordingSink final : public DevServer::IPacketSink {
public:
    void Send(DevServer::ConnectionId connection,
              const NorvanePacketLibrary::Packets::BasePacket& packet) override;
    void Close(DevServer::ConnectionId connection, const std::string& /*reason*/) override {
        closed.push_back(connection);
    }
    // The connections the game closed, in order.
    const std::vector<DevServer::ConnectionId>& Closed() const { return closed; }

    // The packets of one connection since the last Take, in order.
    std::vector<std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket>>
    Take(DevServer::ConnectionId connection);
    template <class T>
    std::vector<std::shared_ptr<T>> TakeOf(DevServer::ConnectionId connection) {
        std::vector<std::shared_ptr<T>> found;
        for (auto& packet : Take(connection)) {
            if (auto typed = std::dynamic_pointer_cast<T>(packet)) {
                found.push_back(std::move(typed));
            }
        }
        return found;
    }

private:
    std::vector<std::pair<DevServer::ConnectionId,
                          std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket>>>
        sent;
    std::vector<DevServer::ConnectionId> closed;
};

// A blocking loopback client. Every wait has a limit, so a server that does
// not answer fails the test instead of hanging it.
class TestClient {
public:
    explicit TestClient(std::uint16_t port);

    void Send(const NorvanePacketLibrary::Packets::BasePacket& packet);
    void SendBytes(std::span<const std::uint8_t> bytes);
    // Sends the client's version and expects the server's success.
    bool Handshake();

    // The next packet; nullptr when none comes within `timeout` or the server closed.
    std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket>
    Next(std::chrono::milliseconds timeout = 5s);
    // The next packet if it is a T, nullptr otherwise.
    template <class T>
    std::shared_ptr<T> Expect(std::chrono::milliseconds timeout = 5s) {
        return std::dynamic_pointer_cast<T>(Next(timeout));
    }
    // Skips other packets until a T arrives.
    template <class T>
    std::shared_ptr<T> WaitFor(std::chrono::milliseconds timeout = 5s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (auto packet = Next(std::chrono::duration_cast<std::chrono::milliseconds>(
                   deadline - std::chrono::steady_clock::now()))) {
            if (auto typed = std::dynamic_pointer_cast<T>(packet)) {
                return typed;
            }
        }
        return nullptr;
    }
    // Whether the server closes the connection within `timeout`; packets on
    // the way are dropped.
    bool IsClosedByServer(std::chrono::milliseconds timeout = 5s);
    void Close();

private:
    // One read of at most `timeout`; false on timeout or close.
    bool ReadSome(std::chrono::milliseconds timeout);

    asio::io_context io;
    asio::ip::tcp::socket socket{io};
    NorvanePacketLibrary::Packets::PacketReader reader;
    std::deque<std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket>> received;
    bool isClosed{false};
};

// A server on 127.0.0.1 and a port the system picks, with an in-memory store
// and a manual clock, serving on its own thread until destroyed.
class RunningServer {
public:
    // Fill `Store` before Start; afterwards the server's thread owns it.
    explicit RunningServer(DevServer::ServerOptions options = {});
    ~RunningServer();

    void Start();
    std::unique_ptr<TestClient> Connect() const { return std::make_unique<TestClient>(port); }
    std::uint16_t Port() const { return port; }
    // A client that passed the version check.
    std::unique_ptr<TestClient> ConnectVerified() const;
    std::vector<std::string> LogLines() const;
    // Whether `count` log lines containing `text` appear within `timeout`.
    bool WaitForLog(const std::string& text, std::chrono::milliseconds timeout = 5s,
                    std::size_t count = 1) const;

    DevServer::EventStore Store{":memory:"};
    DevServer::ManualClock Clock{StartTime()};

private:
    DevServer::ServerOptions options;
    std::unique_ptr<DevServer::Server> server;
    std::thread thread;
    std::uint16_t port{0};
    mutable std::mutex logMutex;
    std::vector<std::string> logLines;
};

} // namespace DevServerTests
