#pragma once

#include "protocol/packets/BasePacket.h"

#include <cstdint>

namespace NorvanePacketLibrary::Packets {

// Id 12: the end of the sender's own run.
class RunFinishPacket : public BasePacket {
public:
    RunFinishPacket();
    RunFinishPacket(float time, std::uint8_t removedTargets);

    void Serialize(IO::IStreamWriter& writer) const override;
    void Deserialize(IO::IStreamReader& reader) override;

    float Time{0.0F}; // seconds
    std::uint8_t RemovedTargets{0};
};

} // namespace NorvanePacketLibrary::Packets
