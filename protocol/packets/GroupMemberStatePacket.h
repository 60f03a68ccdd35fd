#pragma once

#include "protocol/packets/BasePacket.h"
#include "protocol/packets/PlayerState.h"

#include <cstdint>

namespace NorvanePacketLibrary::Packets {

// Id 9: another member's new state.
class GroupMemberStatePacket : public BasePacket {
public:
    GroupMemberStatePacket();
    // State first, although the wire has the identifier first.
    GroupMemberStatePacket(PlayerState isReady, std::uint16_t playerID);

    void Serialize(IO::IStreamWriter& writer) const override;
    void Deserialize(IO::IStreamReader& reader) override;

    std::uint16_t PlayerID{0};
    PlayerState State{PlayerState::Idle};
};

} // namespace NorvanePacketLibrary::Packets
