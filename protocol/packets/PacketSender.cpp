#include "protocol/packets/PacketSender.h"

#include "protocol/io/BinaryStreamWriter.h"
#include "protocol/io/Errors.h"
#include "protocol/io/MemoryStream.h"

namespace NorvanePacketLibrary::Packets {

namespace {

constexpr std::size_t INITIAL_CAPACITY = 64; // bytes; most frames fit

} // namespace

std::vector<std::uint8_t> PacketSender::ToByteArray(const BasePacket& packet, std::uint16_t& size) {
    IO::MemoryStream stream{INITIAL_CAPACITY};
    IO::Impl::BinaryStreamWriter writer{stream};
    // The size is patched in once the body is written.
    writer.Write(std::uint16_t{0});
    writer.Write(packet.Id);
    packet.Serialize(writer);
    writer.Seek(0, IO::SeekOrigin::Begin);
    if (stream.Length() > MAX_PACKET_SIZE) {
        throw IO::ProtocolError("Packet is too large!");
    }
    const auto frameSize = static_cast<std::uint16_t>(stream.Length());
    writer.Write(frameSize);
    writer.Flush();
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
