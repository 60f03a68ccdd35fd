#pragma once

#include "protocol/io/BinaryStreamWriter.h"
#include "protocol/io/MemoryStream.h"
#include "protocol/packets/BasePacket.h"
#include "protocol/packets/IConnection.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace NorvanePacketLibrary::Packets {

// Appends frames (2-byte total size, 2-byte id, body) one after the other to a
// buffer that it keeps: once the buffer has grown to the frames a sender
// writes, writing one allocates nothing and fills nothing twice. Not
// thread-safe; one per thread or per sender.
class FrameWriter {
public:
    explicit FrameWriter(std::size_t initialCapacity = 0);

    // Appends the frame of `packet` and returns its size. Fails with
    // IO::ProtocolError "Packet is too large!" beyond
    // PacketSender::MAX_PACKET_SIZE bytes, and with the writer's error for an
    // absent field; a failed frame leaves the buffer as it was.
    std::uint16_t Append(const BasePacket& packet);
    // Every frame appended since the last Clear, back to back.
    std::span<const std::uint8_t> Data() const { return stream.Data(); }
    // Forgets the frames and keeps the storage.
    void Clear();
    // Hands the buffer out (its size may exceed Data's); the writer is empty after.
    std::vector<std::uint8_t> TakeBuffer() { return stream.TakeBuffer(); }

private:
    IO::MemoryStream stream;
    IO::Impl::BinaryStreamWriter writer{stream};
};

// Turns single packets into frames. Stateless to its callers; safe from any
// thread.
class PacketSender {
public:
    static constexpr std::int64_t MAX_PACKET_SIZE = 65535;

    // The frame is the first `size` bytes of the result, which may be longer.
    // Fails as FrameWriter::Append; `size` is only set on success. A sender of
    // many frames appends them to a FrameWriter of its own instead.
    static std::vector<std::uint8_t> ToByteArray(const BasePacket& packet, std::uint16_t& size);
    // The frame is written into a buffer that the calling thread keeps, so
    // sending allocates nothing once it has grown. A failure reaches the
    // caller and nothing is sent.
    static std::int64_t Send(const BasePacket& packet, IConnection& connection);
    static bool SendAsync(const BasePacket& packet, IConnection& connection);
};

} // namespace NorvanePacketLibrary::Packets
