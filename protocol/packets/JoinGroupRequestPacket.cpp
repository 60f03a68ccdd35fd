/*
 * Carries a request to join a group: two strings, then a 16-bit identifier. The strings vary in
 * length, so Deserialize finds the later fields only by reading the earlier ones in the order
 * Serialize wrote them.
 */
#include "protocol/packets/JoinGroupRequestPacket.h"

#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"
#include "protocol/packets/Packets.h"

namespace NorvanePacketLibrary::Packets {

JoinGroupRequestPacket::JoinGroupRequestPacket()
    : BasePacket{static_cast<std::uint16_t>(Packets::JoinGroup)} {}

JoinGroupRequestPacket::JoinGroupRequestPacket(std::string groupKey, std::string playerName,
                                               std::uint16_t playerIdentifier)
    : JoinGroupRequestPacket{} {
    GroupKey = std::move(groupKey);
    PlayerName = std::move(playerName);
    PlayerIdentifier = playerIdentifier;
}

void JoinGroupRequestPacket::Serialize(IO::IStreamWriter& writer) const {
    // GroupKey and PlayerName are still absent after default construction, and the writer fails on
    // an absent field, so set both first.
    writer.Write(GroupKey);
    writer.Write(PlayerName);
    writer.Write(PlayerIdentifier);
}

void JoinGroupRequestPacket::Deserialize(IO::IStreamReader& reader) {
    GroupKey = reader.ReadString();
    PlayerName = reader.ReadString();
    PlayerIdentifier = reader.ReadUInt16();
}

} // namespace NorvanePacketLibrary::Packets
