#pragma once

#include "devserver/IPacketSink.h"
#include "protocol/packets/BasePacket.h"
#include "protocol/packets/IConnection.h"
#include "protocol/packets/PacketReader.h"

#include <asio.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace DevServer {

// What one client may do before it is cut off, and what all of them together
// may make the server hold.
struct ConnectionLimits {
    // Largest frame a client may send, and so the most of an incomplete frame
    // the server holds for it. Client requests are far smaller.
    std::size_t MaxFrameBytes{8 * 1024};
    // Sustained packets per second, with bursts of BurstPackets.
    double PacketsPerSecond{1000.0};
    double BurstPackets{2000.0};
    // Replies queued for a client that does not read them.
    std::size_t MaxQueuedBytes{1024 * 1024};
    // Replies queued across every connection: readers that stop just under
    // their own limit cannot add up to the machine's memory.
    std::size_t MaxTotalQueuedBytes{64 * 1024 * 1024};
    // A write that has not gone out by then belongs to a reader that stopped.
    std::chrono::milliseconds DrainDeadline{20'000};
    // A frame that was begun must be complete within this time.
    std::chrono::milliseconds FrameTimeout{5'000};
    // A connection that has sent no whole frame yet. The organisers' form
    // connects when it opens and sends nothing until its first submit, so
    // this is minutes, not seconds.
    std::chrono::milliseconds FirstFrameTimeout{120'000};
    // Silence after that, longer than a player waits in a waiting room; a
    // member of a group that still plays gets the group's time limit on top.
    std::chrono::milliseconds IdleTimeout{30 * 60'000};
    // Connections from one address. Every player on this machine shares the
    // loopback address, so it counts only for other addresses unless
    // IsLoopbackCapped.
    std::size_t MaxConnectionsPerPeer{64};
    bool IsLoopbackCapped{false};
    // Connections served at once; fewer when the descriptors run short.
    std::size_t MaxConnections{100'000};
    // Descriptors kept free below the process's limit, for the store, the log
    // and turning away a connection cleanly when every other one is taken.
    std::size_t DescriptorReserve{32};
};

// The bytes queued on every connection together, against a shared bound.
// Connections on several I/O threads share it.
struct QueuedBytes {
    std::atomic<std::size_t> Used{0};
    std::size_t Limit{0};
};

// One accepted socket: a read loop that cuts frames and decodes them with a
// PacketReader, and outgoing frames with one write in progress, one frame per
// write, in order; a handler's frames start after it has returned.
// Every method runs on the thread of the connection's I/O context (its
// executor), except the few marked otherwise. Any fault of the client
// (malformed frame, unknown id, flooding, oversized frame) closes this
// connection alone.
class Connection : public std::enable_shared_from_this<Connection>,
                   public NorvanePacketLibrary::Packets::IConnection {
public:
    // Returns false to close the connection.
    using PacketHandler = std::function<bool(
        ConnectionId, const std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket>&)>;
    // Called once, after the socket is closed, from a fresh handler (never from
    // inside a Send or a packet handler). `silentFor`: for a line given up as
    // silent, how long before that the client was last heard, else 0.
    using ClosedHandler = std::function<void(ConnectionId, std::chrono::milliseconds silentFor)>;

    Connection(asio::ip::tcp::socket socket, ConnectionId id, ConnectionLimits limits,
               QueuedBytes& totalQueued, PacketHandler onPacket, ClosedHandler onClosed, Log log);

    // These five from any thread.
    ConnectionId Id() const { return id; }
    const std::string& Peer() const { return peer; }
    bool IsClosed() const { return isClosed; }
    // Whether a whole frame has come from the client yet.
    bool HasSentAFrame() const { return hasSentAFrame; }
    std::chrono::steady_clock::time_point ConnectedAt() const { return connectedAt; }
    asio::any_io_executor Executor() { return socket.get_executor(); }

    // Why the connection has gone on too long without progress at `now`, if
    // it has: a begun frame, a first frame, silence beyond `idleLimit`, or a
    // write that does not drain.
    std::optional<std::string> FindStall(std::chrono::steady_clock::time_point now,
                                         std::chrono::milliseconds idleLimit) const;

    void Start();
    // Runs before each write to the socket starts, on the I/O thread: the
    // server stores the changes that the frames tell of. The frames queued
    // by one handler go out only after it has returned.
    std::function<void()> OnBeforeWrite;
    // Queues the packet's frame; a packet that cannot be framed is logged and dropped.
    void Send(const NorvanePacketLibrary::Packets::BasePacket& packet);
    // Queues a copy of a frame made once for several connections; false when
    // the connection is closed or closes because its replies are not read.
    bool SendFrame(std::span<const std::uint8_t> frame);
    void Close(const std::string& reason);

    // The packet sender's view: both queue a copy of the bytes.
    std::int64_t Send(std::span<const std::uint8_t> buffer, std::int64_t offset,
                      std::int64_t size) override;
    bool SendAsync(std::span<const std::uint8_t> data, std::int64_t offset,
                   std::int64_t length) override;

private:
    void DoRead();
    void DoWrite();
    void DoWriteFrame();
    // Takes every complete frame of `incoming`; false when the connection closed.
    bool TakeFrames();
    bool IsWithinRate();
    // After a failed read or write: a client that went away, or a line that
    // the keep-alive or the user time-out gave up.
    void CloseLost(const asio::error_code& error);
    void ReleaseQueued(std::size_t bytes);

    asio::ip::tcp::socket socket;
    ConnectionId id;
    ConnectionLimits limits;
    QueuedBytes& totalQueued;
    PacketHandler onPacket;
    ClosedHandler onClosed;
    Log log;
    std::string peer;
    std::size_t queued{0}; // of totalQueued: pending and writing

    using SteadyClock = std::chrono::steady_clock;
    const SteadyClock::time_point connectedAt{SteadyClock::now()};
    SteadyClock::time_point lastFrameAt{connectedAt};
    std::optional<SteadyClock::time_point> frameBegunAt; // while part of a frame waits
    SteadyClock::time_point writeBegunAt{connectedAt};
    std::atomic<bool> hasSentAFrame{false};
    std::chrono::milliseconds silentFor{0}; // see ClosedHandler

    NorvanePacketLibrary::Packets::PacketReader reader;
    std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket> decoded; // set by the reader's event
    std::array<std::uint8_t, 4096> readBuffer{};
    std::vector<std::uint8_t> incoming; // at most one incomplete frame between reads

    // Frames queued since the write in progress began, and that write's bytes
    // (kept until the connection is destroyed: a cancelled write may still
    // refer to them). Both keep their capacity, so steady traffic allocates
    // nothing here.
    std::vector<std::uint8_t> pending;
    std::vector<std::uint8_t> writing;
    std::vector<std::size_t> pendingFrameEnds; // where each frame of `pending` ends
    std::vector<std::size_t> writingFrameEnds;
    std::size_t writtenFrames{0}; // of `writing`
    bool isWriting{false};
    std::atomic<bool> isClosed{false};

    double tokens;
    std::chrono::steady_clock::time_point lastRefill{std::chrono::steady_clock::now()};
};

} // namespace DevServer
