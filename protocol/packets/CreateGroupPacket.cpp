/*
 * Fills and transfers the body of the request to create a group: two strings, then the 32-bit
 * event id.
 */
#include "protocol/packets/CreateGroupPacket.h"

#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"
#include "protocol/packets/Packets.h"

namespace NorvanePacketLibrary::Packets {

CreateGroupPacket::CreateGroupPacket()
    : BasePacket{static_cast<std::uint16_t>(Packets::CreateGroupPacket)} {}

// Delegates to the default constructor so that the packet id is set in one place.
CreateGroupPacket::CreateGroupPacket(std::string name, std::string playerName, std::int32_t eventId)
    : CreateGroupPacket{} {
    Name = std::move(name);
    PlayerName = std::move(playerName);
    EventId = eventId;
}

void CreateGroupPacket::Serialize(IO::IStreamWriter& writer) const {
    writer.Write(Name);
    writer.Write(PlayerName);
    writer.Write(EventId);
}

// Must read in the order Serialize writes, since the body carries no field tags.
void CreateGroupPacket::Deserialize(IO::IStreamReader& reader) {
    Name = reader.ReadString();
    PlayerName = reader.ReadString();
    EventId = reader.ReadInt32();
}

} // namespace NorvanePacketLibrary::Packets
