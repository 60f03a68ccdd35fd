#include "protocol/packets/PacketSender.h"

#include "protocol/io/Errors.h"

#include <array>

namespace NorvanePacketLibrary::Packets {

namespace {

constexpr std::size_t INITIAL_CAPACITY = 64; // bytes; most frames fit

// Calls send(bytes, frame size) with the frame of `packet` in the
// calling thread's buffer. A send that sends again from inside (a callback of
// the connection) gets a buffer of its own, so that the outer frame stays intact.
template <class SendBytes>
auto SendInThreadBuffer(const BasePacket& packet, SendBytes send) {
    thread_local FrameWriter reused{INITIAL_CAPACITY};
    thread_local bool isInUse = false;
    if (isInUse) {
        FrameWriter own{INITIAL_CAPACITY};
        const std::uint16_t size = own.Append(packet);
        return send(own.Data(), size);
    }
    struct InUse {
        InUse() { isInUse = true; }
        ~InUse() { isInUse = false; }
        InUse(const InUse&) = delete;
        InUse& operator=(const InUse&) = delete;
    } const inUse;
    reused.Clear();
    const std::uint16_t size = reused.Append(packet);
    return send(reused.Data(), size);
}

} // namespace

FrameWriter::FrameWriter(std::size_t initialCapacity)
    : stream(initialCapacity) {}

std::uint16_t FrameWriter::Append(const BasePacket& packet) {
    const std::int64_t start = stream.Length();
    try {
        // Size and id in one write: the size (0 for now) is patched in once
        // the body is written. Both little-endian, as the writer would put them.
        const std::array<std::uint8_t, 4> header{0, 0, static_cast<std::uint8_t>(packet.Id & 0xFF),
                                                 static_cast<std::uint8_t>(packet.Id >> 8)};
        stream.Write(header);
        packet.Serialize(writer);
        const std::int64_t end = stream.Length();
        if (end - start > PacketSender::MAX_PACKET_SIZE) {
            throw IO::ProtocolError("Packet is too large!");
        }
        const auto frameSize = static_cast<std::uint16_t>(end - start);
        const std::array<std::uint8_t, 2> sizeField{static_cast<std::uint8_t>(frameSize & 0xFF),
                                                    static_cast<std::uint8_t>(frameSize >> 8)};
        stream.Overwrite(static_cast<std::size_t>(start), sizeField);
        return frameSize;
    } catch (...) {
        stream.SetLength(start);
        stream.SetPosition(start);
        throw;
    }
}

void FrameWriter::Clear() {
    stream.SetLength(0);
    stream.SetPosition(0);
}

std::vector<std::uint8_t> PacketSender::ToByteArray(const BasePacket& packet, std::uint16_t& size) {
    FrameWriter frames{INITIAL_CAPACITY};
    size = frames.Append(packet);
    return frames.TakeBuffer();
}

std::int64_t PacketSender::Send(const BasePacket& packet, IConnection& connection) {
    return SendInThreadBuffer(
        packet, [&connection](std::span<const std::uint8_t> frame, std::uint16_t size) {
            return connection.Send(frame, 0, size);
        });
}

bool PacketSender::SendAsync(const BasePacket& packet, IConnection& connection) {
    return SendInThreadBuffer(
        packet, [&connection](std::span<const std::uint8_t> frame, std::uint16_t size) {
            return connection.SendAsync(frame, 0, size);
        });
}

} // namespace NorvanePacketLibrary::Packets
