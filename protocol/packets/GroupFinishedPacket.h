#pragma once

#include "protocol/objects/GroupResult.h"
#include "protocol/objects/PlayerRunResult.h"
#include "protocol/packets/BasePacket.h"

#include <cstdint>

namespace NorvanePacketLibrary::Packets {

// Id 21: the group's challenge is over.
class GroupFinishedPacket : public BasePacket {
public:
    // Both lists empty.
    GroupFinishedPacket();
    // Keeps the given lists (no copy); an absent one becomes an empty list.
    GroupFinishedPacket(ListPtr<Objects::PlayerRunResult> playerRunResults,
                        ListPtr<Objects::GroupResult> groupResultHighScores, float totalRunTime,
                        std::uint16_t removedTargets);

    void Serialize(IO::IStreamWriter& writer) const override;
    void Deserialize(IO::IStreamReader& reader) override;

    ListPtr<Objects::PlayerRunResult> PlayerRunResults;
    float TotalRunTime{0.0F}; // seconds
    std::uint16_t RemovedTargets{0};
    ListPtr<Objects::GroupResult> GroupResultHighScores; // in the order shown
};

} // namespace NorvanePacketLibrary::Packets
