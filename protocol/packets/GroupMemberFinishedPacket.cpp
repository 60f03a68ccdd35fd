/*
 * Carries a group member's finished run as a fixed-size body. The value constructor delegates to
 * the default one for the id, and Deserialize reads back in the order Serialize writes.
 */
#include "protocol/packets/GroupMemberFinishedPacket.h"

#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"
#include "protocol/packets/Packets.h"

namespace NorvanePacketLibrary::Packets {

GroupMemberFinishedPacket::GroupMemberFinishedPacket()
    : BasePacket{static_cast<std::uint16_t>(Packets::GroupMemberFinished)} {}

GroupMemberFinishedPacket::GroupMemberFinishedPacket(std::uint16_t playerID,
                                                     std::uint8_t removedTargets, float time)
    : GroupMemberFinishedPacket{} {
    PlayerID = playerID;
    RemovedTargets = removedTargets;
    Time = time;
}

// The identifier takes 2 bytes, the count 1 and the time 4, so nothing marks the fields and any
// reordering must be made in Deserialize too.
void GroupMemberFinishedPacket::Serialize(IO::IStreamWriter& writer) const {
    writer.Write(PlayerID);
    writer.Write(RemovedTargets);
    writer.Write(Time);
}

void GroupMemberFinishedPacket::Deserialize(IO::IStreamReader& reader) {
    PlayerID = reader.ReadUInt16();
    RemovedTargets = reader.ReadByte();
    Time = reader.ReadSingle();
}

} // namespace NorvanePacketLibrary::Packets
