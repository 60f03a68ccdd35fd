#pragma once

#include "protocol/packets/BasePacket.h"

#include <cstdint>

namespace NorvanePacketLibrary::Packets {

// Id 11: a member's run ended. Field order differs from RunFinishPacket.
class GroupMemberFinishedPacket : public BasePacket {
public:
    GroupMemberFinishedPacket();
    GroupMemberFinishedPacket(std::uint16_t playerID, std::uint8_t removedTargets, float time);

    void Serialize(IO::IStreamWriter& writer) const override;
    void Deserialize(IO::IStreamReader& reader) override;

    std::uint16_t PlayerID{0};
    std::uint8_t RemovedTargets{0};
    float Time{0.0F}; // seconds
};

} // namespace NorvanePacketLibrary::Packets
