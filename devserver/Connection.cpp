#include "devserver/Connection.h"

#include "protocol/io/Errors.h"
#include "protocol/packets/PacketSender.h"
#include "support/DeadLine.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace DevServer {

using NorvanePacketLibrary::Packets::BasePacket;
using NorvanePacketLibrary::Packets::PacketSender;

namespace {

// Write buffers above this capacity are given back once written.
constexpr std::size_t SHRINK_ABOVE_BYTES = 64 * 1024;

// Low byte first: the bytes 2C 01 give 300. The caller makes sure that two bytes exist at
// `offset`.
std::uint16_t ReadUInt16(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// The ids for which the packet factory creates a packet; any other id cannot
// be read, so a frame carrying one is malformed.
bool IsReadableId(std::uint16_t id) {
    return id >= 1 && id <= 23 && id != 3 && id != 14 && id != 17;
}

std::string PeerText(const asio::ip::tcp::socket& socket) {
    asio::error_code error;
    // The overload with an error code does not throw, so a client that has already gone still gets
    // a complete Connection object.
    const auto endpoint = socket.remote_endpoint(error);
    if (error) {
        return "unknown peer";
    }
    return endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

std::string SecondsText(std::chrono::milliseconds span) {
    // Cuts to whole tenths without rounding: 5,250 ms gives 52 tenths and "5.2 s", while 20,000 ms
    // gives "20 s".
    const auto tenths = span.count() / 100;
    return std::to_string(tenths / 10) +
           (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "") + " s";
}

} // namespace

Connection::Connection(asio::ip::tcp::socket socket, ConnectionId id, ConnectionLimits limits,
                       QueuedBytes& totalQueued, PacketHandler onPacket, ClosedHandler onClosed,
                       Log log)
    : socket{std::move(socket)}
    , id{id}
    , limits{limits}
    , totalQueued{totalQueued}
    , onPacket{std::move(onPacket)}
    , onClosed{std::move(onClosed)}
    , log{std::move(log)}
    , peer{PeerText(this->socket)}
    , tokens{limits.BurstPackets} {
    // The handler passes the packet to TakeFrames through `decoded`. It captures a plain `this`
    // because shared_from_this does not work inside a constructor, and a stored shared_ptr would
    // keep the connection alive through its own member.
    reader.OnPacketReceived.Add(
        [this](const std::shared_ptr<BasePacket>& packet) { decoded = packet; });
}

// Separate from the constructor because DoRead needs shared_from_this, which throws until a
// shared_ptr owns the object.
void Connection::Start() {
    DoRead();
}

std::optional<std::string> Connection::FindStall(SteadyClock::time_point now,
                                                 std::chrono::milliseconds idleLimit) const {
    if (isClosed) {
        return std::nullopt;
    }
    const auto since = [now](SteadyClock::time_point then) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now - then);
    };
    // More bytes of the same unfinished frame do not move frameBegunAt, so sending it in small
    // pieces buys no extra time.
    if (frameBegunAt && since(*frameBegunAt) >= limits.FrameTimeout) {
        return "a frame begun " + SecondsText(since(*frameBegunAt)) + " ago is still incomplete";
    }
    if (!hasSentAFrame && since(connectedAt) >= limits.FirstFrameTimeout) {
        return "no frame within " + SecondsText(limits.FirstFrameTimeout) + " of connecting";
    }
    if (hasSentAFrame && since(lastFrameAt) >= idleLimit) {
        return "silent for " + SecondsText(since(lastFrameAt));
    }
    // Each DoWrite restarts writeBegunAt, so the deadline covers the write in progress, not the
    // time the whole backlog has existed.
    if (isWriting && since(writeBegunAt) >= limits.DrainDeadline) {
        return "replies have not been read for " + SecondsText(since(writeBegunAt));
    }
    return std::nullopt;
}

void Connection::DoRead() {
    socket.async_read_some(
        asio::buffer(readBuffer),
        [self = shared_from_this()](const asio::error_code& error, std::size_t size) {
            if (self->isClosed) {
                return;
            }
            if (error) {
                self->CloseLost(error);
                return;
            }
            self->incoming.insert(self->incoming.end(), self->readBuffer.begin(),
                                  self->readBuffer.begin() + static_cast<long>(size));
            if (self->TakeFrames()) {
                self->DoRead();
            }
        });
}

bool Connection::TakeFrames() {
    std::size_t offset = 0;
    while (incoming.size() - offset >= 2) {
        const std::uint16_t size = ReadUInt16(incoming, offset);
        if (size < 4) {
            Close("malformed frame of " + std::to_string(size) + " bytes");
            return false;
        }
        if (size > limits.MaxFrameBytes) {
            Close("frame of " + std::to_string(size) + " bytes, more than the " +
                  std::to_string(limits.MaxFrameBytes) + " a client may send");
            return false;
        }
        if (incoming.size() - offset < 4) {
            break;
        }
        const std::uint16_t packetId = ReadUInt16(incoming, offset + 2);
        if (!IsReadableId(packetId)) {
            Close("frame with the unknown packet id " + std::to_string(packetId));
            return false;
        }
        if (incoming.size() - offset < size) {
            break;
        }
        if (!IsWithinRate()) {
            Close("more than " + std::to_string(static_cast<int>(limits.PacketsPerSecond)) +
                  " packets per second");
            return false;
        }
        // The reader sees exactly one frame, so a packet that does not come out
        // of it means the body was malformed (the reader reports why on stderr).
        decoded.reset();
        reader.AddData(std::span{incoming}.subspan(offset, size), 0, size);
        reader.ReadPackets(0);
        offset += size;
        if (!decoded) {
            Close("malformed body of packet id " + std::to_string(packetId));
            return false;
        }
        const auto packet = std::move(decoded);
        hasSentAFrame = true;
        lastFrameAt = SteadyClock::now();
        bool isKept = false;
        try {
            isKept = onPacket(id, packet);
        } catch (const std::exception& error) {
            // A fault of the server's own; it costs this client its connection,
            // never the process.
            Close("failure while handling packet id " + std::to_string(packetId) + ": " +
                  error.what());
            return false;
        }
        if (!isKept) {
            Close("");
            return false;
        }
        if (isClosed) {
            return false;
        }
    }
    incoming.erase(incoming.begin(), incoming.begin() + static_cast<long>(offset));
    if (incoming.empty()) {
        frameBegunAt.reset();
    } else if (offset > 0 || !frameBegunAt) {
        frameBegunAt = SteadyClock::now();
    }
    return true;
}

// A token bucket: time refills it, each packet takes one token, and BurstPackets caps it. With the
// default limits an empty bucket holds 500 tokens after half a second. Fractions are kept, so
// calls in quick succession still add up to the full rate.
bool Connection::IsWithinRate() {
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - lastRefill).count();
    lastRefill = now;
    tokens = std::min(limits.BurstPackets, tokens + seconds * limits.PacketsPerSecond);
    if (tokens < 1.0) {
        return false;
    }
    tokens -= 1.0;
    return true;
}

void Connection::Send(const BasePacket& packet) {
    if (isClosed) {
        return;
    }
    try {
        // The sender gets this connection as its IConnection, so the framed bytes come back
        // through the overrides below and end in SendFrame.
        PacketSender::SendAsync(packet, *this);
    } catch (const NorvanePacketLibrary::IO::ProtocolError& error) {
        log("cannot send packet id " + std::to_string(packet.Id) + " to connection " +
            std::to_string(id) + ": " + error.what());
    }
}

std::int64_t Connection::Send(std::span<const std::uint8_t> buffer, std::int64_t offset,
                              std::int64_t size) {
    // All or nothing: the result is the full size or 0, and success means queued, not yet sent.
    return SendAsync(buffer, offset, size) ? size : 0;
}

bool Connection::SendAsync(std::span<const std::uint8_t> data, std::int64_t offset,
                           std::int64_t length) {
    // For 10 bytes, offset 2 with length 8 passes and length 9 is refused.
    if (offset < 0 || length < 0 || static_cast<std::uint64_t>(offset + length) > data.size()) {
        return false;
    }
    return SendFrame(
        data.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
}

bool Connection::SendFrame(std::span<const std::uint8_t> frame) {
    if (isClosed) {
        return false;
    }
    if (queued + frame.size() > limits.MaxQueuedBytes) {
        Close("replies are not being read");
        return false;
    }
    // A connection with nothing waiting may always start a write, so one
    // reader's backlog never silences the others.
    if (queued > 0 &&
        totalQueued.Used.load(std::memory_order_relaxed) + frame.size() > totalQueued.Limit) {
        Close("replies are not being read, and the server holds " +
              std::to_string(totalQueued.Used.load(std::memory_order_relaxed)) +
              " bytes of replies in all");
        return false;
    }
    pending.insert(pending.end(), frame.begin(), frame.end());
    pendingFrameEnds.push_back(pending.size());
    queued += frame.size();
    totalQueued.Used.fetch_add(frame.size(), std::memory_order_relaxed);
    if (!isWriting) {
        // The write starts after the handler that queued the frame, once the
        // change the frame tells of is in the store (OnBeforeWrite): a server
        // killed right after has told no client of something its restart
        // forgets.
        isWriting = true;
        writeBegunAt = SteadyClock::now();
        asio::post(socket.get_executor(), [self = shared_from_this()] {
            if (!self->isClosed) {
                self->DoWrite();
            }
        });
    }
    return true;
}

void Connection::ReleaseQueued(std::size_t bytes) {
    queued -= bytes;
    totalQueued.Used.fetch_sub(bytes, std::memory_order_relaxed);
}

void Connection::DoWrite() {
    if (OnBeforeWrite) {
        OnBeforeWrite();
    }
    isWriting = true;
    writing.swap(pending);
    pending.clear();
    writingFrameEnds.swap(pendingFrameEnds);
    pendingFrameEnds.clear();
    writtenFrames = 0;
    DoWriteFrame();
}

// One frame per write: each frame starts a segment of its own, as a client
// (and a capture of the traffic) would see from a server that answers at once.
void Connection::DoWriteFrame() {
    writeBegunAt = SteadyClock::now();
    const std::size_t begin = writtenFrames == 0 ? 0 : writingFrameEnds[writtenFrames - 1];
    const std::size_t end = writingFrameEnds[writtenFrames];
    asio::async_write(socket, asio::buffer(writing.data() + begin, end - begin),
                      [self = shared_from_this()](const asio::error_code& error, std::size_t) {
                          if (self->isClosed) {
                              return;
                          }
                          if (error) {
                              self->CloseLost(error);
                              return;
                          }
                          if (++self->writtenFrames < self->writingFrameEnds.size()) {
                              self->DoWriteFrame();
                              return;
                          }
                          self->ReleaseQueued(self->writing.size());
                          self->writing.clear();
                          // A client that once fell far behind does not keep its
                          // backlog's memory for the rest of its connection.
                          if (self->writing.capacity() > SHRINK_ABOVE_BYTES) {
                              self->writing.shrink_to_fit();
                          }
                          if (self->pending.empty()) {
                              self->isWriting = false;
                          } else {
                              self->DoWrite();
                          }
                      });
}

void Connection::CloseLost(const asio::error_code& error) {
    if (error != asio::error::timed_out) {
        Close(""); // the client went away: nothing to say
        return;
    }
    // The game counts the loss from when the line died, not from when the
    // kernel gave up on it seconds later; never from before the connection.
    const auto age =
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - connectedAt);
    silentFor = std::clamp(Support::DeadLine::SinceLastHeard(socket.native_handle())
                               .value_or(std::chrono::milliseconds{0}),
                           std::chrono::milliseconds{0}, age);
    Close("the line went silent (nothing heard for " + SecondsText(silentFor) + ")");
}

void Connection::Close(const std::string& reason) {
    if (isClosed) {
        return;
    }
    isClosed = true;
    ReleaseQueued(queued);
    if (!reason.empty()) {
        log("connection " + std::to_string(id) + " closed by the server: " + reason);
    }
    asio::error_code ignored;
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    // `writing` stays until the connection is destroyed: a cancelled write
    // may still refer to it.
    reader.Dispose();
    // Deferred, so that whoever called Close (a send in the middle of a
    // broadcast, say) finishes before the game hears of it.
    asio::post(socket.get_executor(),
               [self = shared_from_this()] { self->onClosed(self->id, self->silentFor); });
}

} // namespace DevServer
