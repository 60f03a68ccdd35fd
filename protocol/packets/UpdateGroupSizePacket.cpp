/*
 * Moves one change of membership to and from the wire as four fields. Deserialize tells the fields
 * apart by their position alone, so its reads must follow the order of the writes in Serialize.
 */
#include "protocol/packets/UpdateGroupSizePacket.h"

#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"
#include "protocol/packets/Packets.h"

namespace NorvanePacketLibrary::Packets {

UpdateGroupSizePacket::UpdateGroupSizePacket()
    : BasePacket{static_cast<std::uint16_t>(Packets::UpdateGroupSize)} {}

UpdateGroupSizePacket::UpdateGroupSizePacket(std::string playerName, std::uint16_t identifier,
                                             std::uint16_t startIndex, bool isLeave)
    : UpdateGroupSizePacket{} {
    Name = std::move(playerName);
    Identifier = identifier;
    StartIndex = startIndex;
    // True gives Left, which goes out as 1; false gives Joined, which goes out as 0.
    JoinOrLeft = isLeave ? JoinOrLeftGroup::Left : JoinOrLeftGroup::Joined;
}

void UpdateGroupSizePacket::Serialize(IO::IStreamWriter& writer) const {
    writer.Write(Name);
    writer.Write(Identifier);
    writer.Write(StartIndex);
    // The enum is 32 bits wide in memory; the cast makes this a two-byte write, which ReadUInt16
    // matches.
    writer.Write(static_cast<std::uint16_t>(JoinOrLeft));
}

void UpdateGroupSizePacket::Deserialize(IO::IStreamReader& reader) {
    Name = reader.ReadString();
    Identifier = reader.ReadUInt16();
    StartIndex = reader.ReadUInt16();
    JoinOrLeft = static_cast<JoinOrLeftGroup>(reader.ReadUInt16());
}

} // namespace NorvanePacketLibrary::Packets
