#include "protocol/packets/GroupFinishedPacket.h"

#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"
#include "protocol/packets/Packets.h"

namespace NorvanePacketLibrary::Packets {

GroupFinishedPacket::GroupFinishedPacket()
    : BasePacket{static_cast<std::uint16_t>(Packets::GroupFinishedPacket)}
    , PlayerRunResults{std::make_shared<List<Objects::PlayerRunResult>>()}
    , GroupResultHighScores{std::make_shared<List<Objects::GroupResult>>()} {}

GroupFinishedPacket::GroupFinishedPacket(ListPtr<Objects::PlayerRunResult> playerRunResults,
                                         ListPtr<Objects::GroupResult> groupResultHighScores,
                                         float totalRunTime, std::uint16_t removedTargets)
    : GroupFinishedPacket{} {
    if (playerRunResults) {
        PlayerRunResults = std::move(playerRunResults);
    }
    if (groupResultHighScores) {
        GroupResultHighScores = std::move(groupResultHighScores);
    }
    TotalRunTime = totalRunTime;
    RemovedTargets = removedTargets;
}

void GroupFinishedPacket::Serialize(IO::IStreamWriter& writer) const {
    writer.Write(PlayerRunResults);
    writer.Write(TotalRunTime);
    writer.Write(RemovedTargets);
    writer.Write(GroupResultHighScores);
}

void GroupFinishedPacket::Deserialize(IO::IStreamReader& reader) {
    PlayerRunResults = std::make_shared<List<Objects::PlayerRunResult>>(
        reader.ReadList<Objects::PlayerRunResult>());
    TotalRunTime = reader.ReadSingle();
    RemovedTargets = reader.ReadUInt16();
    GroupResultHighScores =
        std::make_shared<List<Objects::GroupResult>>(reader.ReadList<Objects::GroupResult>());
}

} // namespace NorvanePacketLibrary::Packets
