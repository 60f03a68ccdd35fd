#include "protocol/packets/PacketSender.h"

#include "protocol/io/BinaryStreamWriter.h"
#include "protocol/io/Errors.h"
#include "protocol/io/MemoryStream.h"

#include <array>

namespace NorvanePacketLibrary::Packets {

namespace {

constexpr std::size_t INITIAL_CAPACITY = 64; // bytes; most frames fit

} // namespace

std::vector<std::uint8_t> PacketSender::ToByteArray(const BasePacket& packet, std::uint16_t& size) {
    IO::MemoryStream stream{INITIAL_CAPACITY};
    IO::Impl::BinaryStreamWriter writer{stream};
    // Size and id in one write: the size (0 for now) is patched in once the
    // body is written. Both little-endian, as the writer would put them.
    const std::array<std::uint8_t, 4> header{0, 0, static_cast<std::uint8_t>(packet.Id & 0xFF),
                                             static_cast<std::uint8_t>(packet.Id >> 8)};
    stream.Write(header);
    packet.Serialize(writer);
    if (stream.Length() > MAX_PACKET_SIZE) {
        throw IO::ProtocolError("Packet is too large!");
    }
    const auto frameSize = static_cast<std::uint16_t>(stream.Length());
    const std::array<std::uint8_t, 2> sizeField{static_cast<std::uint8_t>(frameSize & 0xFF),
                                                static_cast<std::uint8_t>(frameSize >> 8)};
    stream.SetPosition(0);
    stream.Write(sizeField);
    size = frameSize;
    // Taken before the writer closes the stream on leaving.
    return stream.TakeBuffer();
}

std::int64_t PacketSender::Send(const BasePacket& packet, IConnection& connection) {
    std::uint16_t size = 0;
    const std::vector<std::uint8_t> frame = ToByteArray(packet, size);
    return connection.Send(frame, 0, size);
}

bool PacketSender::SendAsync(const BasePacket& packet, IConnection& connection) {
    std::uint16_t size = 0;
    const std::vector<std::uint8_t> frame = ToByteArray(packet, size);
    return connection.SendAsync(frame, 0, size);
}

} // namespace NorvanePacketLibrary::Packets
