/*
 * Carries one state as a 2-byte body; unlike GroupMemberStatePacket it has no player identifier.
 */
#include "protocol/packets/PlayerStatePacket.h"

#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"
#include "protocol/packets/Packets.h"

namespace NorvanePacketLibrary::Packets {

PlayerStatePacket::PlayerStatePacket()
    : BasePacket{static_cast<std::uint16_t>(Packets::PlayerState)} {}

PlayerStatePacket::PlayerStatePacket(PlayerState state)
    : PlayerStatePacket{} {
    State = state;
}

void PlayerStatePacket::Serialize(IO::IStreamWriter& writer) const {
    writer.Write(static_cast<std::uint16_t>(State));
}

void PlayerStatePacket::Deserialize(IO::IStreamReader& reader) {
    // Any 16-bit number is accepted and kept, so a state outside the named ones can reach the code
    // that handles the packet.
    State = static_cast<PlayerState>(reader.ReadUInt16());
}

} // namespace NorvanePacketLibrary::Packets
