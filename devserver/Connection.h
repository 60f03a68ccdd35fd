#pragma once

#include "devserver/IPacketSink.h"
#include "protocol/packets/BasePacket.h"
#include "protocol/packets/IConnection.h"
#include "protocol/packets/PacketReader.h"

#include <asio.hpp>

#include <array>
#include <chrono>
#include <cstdint>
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
// PacketReader, and outgoing frames with one write in progress. Frames queued
// while a write is in progress go out together in the next write, in order.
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
    bool IsClosed() const { return isClosed; }

    void Start();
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

    // Frames queued since the write in progress began, and that write's bytes
    // (kept until the connection is destroyed: a cancelled write may still
    // refer to them). Both keep their capacity, so steady traffic allocates
    // nothing here.
    std::vector<std::uint8_t> pending;
    std::vector<std::uint8_t> writing;
    bool isWriting{false};
    bool isClosed{false};

    double tokens;
    std::chrono::steady_clock::time_point lastRefill{std::chrono::steady_clock::now()};
};

} // namespace DevServer
