#pragma once

#include "protocol/objects/Target.h"
#include "protocol/packets/BasePacket.h"

#include <cstdint>
#include <memory>
#include <span>

namespace NorvanePacketLibrary::Packets {

// Id 10: the start of one member's run.
class RunStartPacket : public BasePacket {
public:
    // Targets absent.
    RunStartPacket();
    // Copies the targets into a list of the packet's own (empty when none).
    RunStartPacket(float maxCompletionTime, std::uint16_t playerID,
                   std::span<const std::shared_ptr<Objects::Target>> targets);

    void Serialize(IO::IStreamWriter& writer) const override;
    void Deserialize(IO::IStreamReader& reader) override;

    float MaxCompletionTime{0.0F}; // seconds
    std::uint16_t PlayerID{0};
    ListPtr<Objects::Target> Targets; // in the order they are shown
};

} // namespace NorvanePacketLibrary::Packets
