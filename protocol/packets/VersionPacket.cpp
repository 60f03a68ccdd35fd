/*
 * Carries a shared version object as its whole body, written and read as one nested object.
 */
#include "protocol/packets/VersionPacket.h"

#include "protocol/io/Errors.h"
#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"
#include "protocol/packets/Packets.h"

namespace NorvanePacketLibrary::Packets {

VersionPacket::VersionPacket()
    : BasePacket{static_cast<std::uint16_t>(Packets::VersionPacket)} {}

VersionPacket::VersionPacket(std::shared_ptr<Objects::Version> version)
    : VersionPacket{} {
    // Checked before the move, so a packet built this way starts with a version.
    if (!version) {
        throw IO::ArgumentError("version", "The version is absent");
    }
    Version = std::move(version);
}

void VersionPacket::Serialize(IO::IStreamWriter& writer) const {
    writer.Write(Version);
}

void VersionPacket::Deserialize(IO::IStreamReader& reader) {
    // The type is qualified because plain Version names the member inside this class.
    Version = reader.ReadSerializable<Objects::Version>();
}

} // namespace NorvanePacketLibrary::Packets
