/*
 * Declares a packet whose only content is a player state, with Serialize and Deserialize as the
 * two directions of its body.
 */
#pragma once

#include "protocol/packets/BasePacket.h"
#include "protocol/packets/PlayerState.h"

namespace NorvanePacketLibrary::Packets {

// Id 8: the sender's own new state.
class PlayerStatePacket : public BasePacket {
public:
    PlayerStatePacket();
    explicit PlayerStatePacket(PlayerState state);

    void Serialize(IO::IStreamWriter& writer) const override;
    void Deserialize(IO::IStreamReader& reader) override;

    // Idle until the value constructor or Deserialize sets it.
    PlayerState State{PlayerState::Idle};
};

} // namespace NorvanePacketLibrary::Packets
