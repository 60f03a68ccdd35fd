/*
 * Carries a member's identifier and state as two 16-bit values, written and read in the same
 * order.
 */
#include "protocol/packets/GroupMemberStatePacket.h"

#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"
#include "protocol/packets/Packets.h"

namespace NorvanePacketLibrary::Packets {

GroupMemberStatePacket::GroupMemberStatePacket()
    : BasePacket{static_cast<std::uint16_t>(Packets::GroupMemberState)} {}

GroupMemberStatePacket::GroupMemberStatePacket(PlayerState isReady, std::uint16_t playerID)
    : GroupMemberStatePacket{} {
    PlayerID = playerID;
    State = isReady;
}

void GroupMemberStatePacket::Serialize(IO::IStreamWriter& writer) const {
    writer.Write(PlayerID);
    // The enum is 32 bits wide, so the cast picks the 2-byte form that ReadUInt16 expects; a value
    // above 65535 would lose its upper bits.
    writer.Write(static_cast<std::uint16_t>(State));
}

void GroupMemberStatePacket::Deserialize(IO::IStreamReader& reader) {
    PlayerID = reader.ReadUInt16();
    State = static_cast<PlayerState>(reader.ReadUInt16());
}

} // namespace NorvanePacketLibrary::Packets
