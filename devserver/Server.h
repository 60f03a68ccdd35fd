#pragma once

#include "devserver/Clock.h"
#include "devserver/Connection.h"
#include "devserver/EventStore.h"
#include "devserver/GameService.h"
#include "devserver/IPacketSink.h"
#include "devserver/Mailbox.h"

#include <asio.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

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
    // Threads that serve the connections' sockets, the thread that calls Run
    // among them. With more than one, each further thread runs an I/O
    // context of its own, and new connections go to the threads in turn:
    // their reads, frames and writes spread over the cores, while the game,
    // and with it every group, stays on the thread that calls Run.
    std::size_t IoThreads{1};
};

// The development game server: accepts connections and runs the game on the
// thread that calls Run; the connections run there too, or spread over
// further I/O threads (ServerOptions::IoThreads). Between the two, packets
// travel as posted handlers: a connection's packets reach the game in order,
// and the game's frames reach each connection in order.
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

    // The game's way to a connection; the game's thread only. The frame is
    // made there and queued on the connection's own thread.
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
    // A connection as the game's thread keeps it: with the mailbox of the
    // thread it runs on.
    struct Served {
        std::shared_ptr<Connection> Client;
        Mailbox* Thread;
    };

    // The index of the next connection's context: 0 the game's own, or the
    // further ones in turn.
    std::size_t NextContext();
    asio::io_context& ContextAt(std::size_t index);
    // On the game's thread: a packet of a connection that is still served.
    void Receive(ConnectionId from,
                 const std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket>& packet);
    // Closes the connection on its own thread, in order with the frames
    // queued before; it leaves the table now.
    void CloseServed(const Served& served, std::string reason);
    // Hands the frames and closes of the game's last handlers to the
    // connections' threads, once the store holds the changes they tell of:
    // after each batch of the game's mailbox, each accept and each tick.
    void Flush();
    void DoAccept();
    void Accept(asio::ip::tcp::socket socket, std::size_t contextIndex);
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
    // The further connections' contexts, each run by one thread of its own.
    // Declared before the game's, so that they are destroyed after it: the
    // game's context may still hold an accept whose socket is one of theirs.
    std::vector<std::unique_ptr<asio::io_context>> connectionContexts;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
    asio::io_context io{1}; // the game's: one thread runs it, so the game needs no lock
    std::vector<std::thread> connectionThreads;
    std::size_t nextContext{0};
    // One per context, in the order of ContextAt; the game's first.
    std::vector<std::unique_ptr<Mailbox>> mailboxes;
    // What the game's current handler sent and closed, for Flush.
    std::vector<std::pair<Mailbox*, std::function<void()>>> outgoing;
    asio::ip::tcp::acceptor acceptor{io};
    asio::steady_timer tickTimer{io};
    asio::steady_timer acceptRetryTimer{io};
    asio::signal_set signals{io};
    GameService game;
    std::unordered_map<ConnectionId, Served> connections;
    std::unordered_map<std::string, std::size_t> connectionsPerPeer; // by address
    QueuedBytes totalQueued;
    ConnectionId nextConnectionId{1};
    std::size_t maxConnections{0};
    int reserveDescriptor{-1};
    std::size_t refusedSinceLog{0};
    std::chrono::steady_clock::time_point lastRefusalLog{};
};

} // namespace DevServer
