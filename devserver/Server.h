#pragma once

#include "devserver/Clock.h"
#include "devserver/Connection.h"
#include "devserver/EventStore.h"
#include "devserver/GameService.h"
#include "devserver/IPacketSink.h"

#include <asio.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>

namespace DevServer {

struct ServerOptions {
    std::string BindAddress{"127.0.0.1"};
    std::uint16_t Port{8088}; // 0 lets the system pick a free port
    // Without it only loopback addresses may be bound: the server has no
    // login, so it is meant for one machine.
    bool IsRemoteAllowed{false};
    GameOptions Game;
    ConnectionLimits Limits;
    // How often kept places and overdue runs are checked.
    std::chrono::milliseconds TickInterval{500};
};

// The development game server: accepts connections and runs them and the game
// on one I/O thread (the thread that calls Run).
class Server final : public IPacketSink {
public:
    Server(ServerOptions options, EventStore& store, const IClock& clock, Log log);
    ~Server() override;
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and listens; returns the bound port. Fails with std::system_error,
    // or std::invalid_argument for a non-loopback address without
    // IsRemoteAllowed or an address that is not numeric.
    std::uint16_t Start();
    // Serves until Stop; call after Start.
    void Run();
    // Safe from any thread and from signal-free contexts.
    void Stop();
    // Makes SIGINT and SIGTERM stop the server.
    void StopOnSignals();

    static bool IsLoopback(const std::string& address);

    // The game's way to a connection; the I/O thread only.
    void Send(ConnectionId connection,
              const NorvanePacketLibrary::Packets::BasePacket& packet) override;
    // Frames the packet once and queues the same bytes on every connection.
    void Broadcast(std::span<const ConnectionId> targets,
                   const NorvanePacketLibrary::Packets::BasePacket& packet) override;
    void Close(ConnectionId connection, const std::string& reason) override;

    // The most connections served at once: the descriptors the process may
    // open, less the reserve. Known after Start.
    std::size_t MaxConnections() const { return maxConnections; }

private:
    void DoAccept();
    void Accept(asio::ip::tcp::socket socket);
    // Makes room for one more connection when every place is taken: the
    // oldest connection that has not sent a whole frame gives its place up.
    bool MakeRoom();
    // Out of descriptors: the reserve descriptor is given up for a moment to
    // take the waiting connection and close it, so that the listener's queue
    // does not fill with clients that are never answered.
    bool TurnAwayWithReserve();
    void CloseStalled();
    void DoTick();
    // Counts refusals and logs at most one line per ten seconds.
    void LogRefusal(const std::string& reason);

    ServerOptions options;
    Log log;
    asio::io_context io{1}; // one thread runs it: handlers it posts need no lock
    asio::ip::tcp::acceptor acceptor{io};
    asio::steady_timer tickTimer{io};
    asio::steady_timer acceptRetryTimer{io};
    asio::signal_set signals{io};
    GameService game;
    std::unordered_map<ConnectionId, std::shared_ptr<Connection>> connections;
    std::unordered_map<std::string, std::size_t> connectionsPerPeer; // by address
    QueuedBytes totalQueued;
    ConnectionId nextConnectionId{1};
    std::size_t maxConnections{0};
    int reserveDescriptor{-1};
    std::size_t refusedSinceLog{0};
    std::chrono::steady_clock::time_point lastRefusalLog{};
};

} // namespace DevServer
