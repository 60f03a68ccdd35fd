#pragma once

#include "devserver/IPacketSink.h"
#include "protocol/packets/BasePacket.h"
#include "protocol/packets/IConnection.h"
#include "protocol/packets/PacketReader.h"

#include <asio.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace DevServer {

// What one client may do before it is cut off.
struct ConnectionLimits {
    // Largest frame a client may send, and so the most of an incomplete frame
    // the server holds for it. Client requests are far smaller.
    std::size_t MaxFrameBytes{8 * 1024};
    // Sustained packets per second, with bursts of BurstPackets.
    double PacketsPerSecond{1000.0};
    double BurstPackets{2000.0};
    // Replies queued for a client that does not read them.
    std::size_t MaxQueuedBytes{1024 * 1024};
};

// One accepted socket: a read loop that cuts frames and decodes them with a
// PacketReader, and a queue of outgoing frames with one write in progress.
// Every method runs on the server's I/O thread. Any fault of the client
// (malformed frame, unknown id, flooding, oversized frame) closes this
// connection alone.
class Connection : public std::enable_shared_from_this<Connection>,
                   public NorvanePacketLibrary::Packets::IConnection {
public:
    // Returns false to close the connection.
    using PacketHandler =
        std::function<bool(ConnectionId, const NorvanePacketLibrary::Packets::BasePacket&)>;
    // Called once, after the socket is closed, from a fresh handler (never from
    // inside a Send or a packet handler).
    using ClosedHandler = std::function<void(ConnectionId)>;

    Connection(asio::ip::tcp::socket socket, ConnectionId id, ConnectionLimits limits,
               PacketHandler onPacket, ClosedHandler onClosed, Log log);

    ConnectionId Id() const { return id; }
    const std::string& Peer() const { return peer; }

    void Start();
    // Queues the packet's frame; a packet that cannot be framed is logged and dropped.
    void Send(const NorvanePacketLibrary::Packets::BasePacket& packet);
    void Close(const std::string& reason);

    // The packet sender's view: both queue a copy of the bytes.
    std::int64_t Send(std::span<const std::uint8_t> buffer, std::int64_t offset,
                      std::int64_t size) override;
    bool SendAsync(std::span<const std::uint8_t> data, std::int64_t offset,
                   std::int64_t length) override;

private:
    void DoRead();
    void DoWrite();
    // Takes every complete frame of `incoming`; false when the connection closed.
    bool TakeFrames();
    bool IsWithinRate();

    asio::ip::tcp::socket socket;
    ConnectionId id;
    ConnectionLimits limits;
    PacketHandler onPacket;
    ClosedHandler onClosed;
    Log log;
    std::string peer;

    NorvanePacketLibrary::Packets::PacketReader reader;
    std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket> decoded; // set by the reader's event
    std::array<std::uint8_t, 4096> readBuffer{};
    std::vector<std::uint8_t> incoming; // at most one incomplete frame between reads

    std::deque<std::vector<std::uint8_t>> outgoing;
    std::size_t queuedBytes{0};
    bool isWriting{false};
    bool isClosed{false};

    double tokens;
    std::chrono::steady_clock::time_point lastRefill{std::chrono::steady_clock::now()};
};

} // namespace DevServer
