/*
 * Carries one optional string as the whole body of the packet: Serialize writes it and Deserialize
 * reads it back into the same field.
 */
#include "protocol/packets/StartConnectionPacket.h"

#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"
#include "protocol/packets/Packets.h"

namespace NorvanePacketLibrary::Packets {

StartConnectionPacket::StartConnectionPacket()
    : BasePacket{static_cast<std::uint16_t>(Packets::StartConnection)} {}

// DisplayName holds a value after this constructor, even when the given string is empty.
StartConnectionPacket::StartConnectionPacket(std::string displayName)
    : StartConnectionPacket{} {
    DisplayName = std::move(displayName);
}

void StartConnectionPacket::Serialize(IO::IStreamWriter& writer) const {
    writer.Write(DisplayName);
}

void StartConnectionPacket::Deserialize(IO::IStreamReader& reader) {
    DisplayName = reader.ReadString();
}

} // namespace NorvanePacketLibrary::Packets
