#include "protocol/packets/GroupFinishedPacket.h"

#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"
#include "protocol/packets/Packets.h"
#include "support/BlockPool.h"

namespace NorvanePacketLibrary::Packets {

namespace {

// A packet from the factory comes with two empty lists of its own; a list
// that nobody else holds takes the elements read, so decoding allocates no
// second list object. A shared list is replaced, never changed under its
// other holders. Called once the whole list is read: a failed read leaves
// the field as it was.
template <class T>
void Assign(ListPtr<T>& list, List<T>&& elements) {
    if (list && list.use_count() == 1) {
        *list = std::move(elements);
    } else {
        list = Support::MakePooled<List<T>>(std::move(elements));
    }
}

} // namespace

GroupFinishedPacket::GroupFinishedPacket()
    : BasePacket{static_cast<std::uint16_t>(Packets::GroupFinishedPacket)}
    , PlayerRunResults{Support::MakePooled<List<Objects::PlayerRunResult>>()}
    , GroupResultHighScores{Support::MakePooled<List<Objects::GroupResult>>()} {}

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
    Assign(PlayerRunResults, reader.ReadList<Objects::PlayerRunResult>());
    TotalRunTime = reader.ReadSingle();
    RemovedTargets = reader.ReadUInt16();
    Assign(GroupResultHighScores, reader.ReadList<Objects::GroupResult>());
}

} // namespace NorvanePacketLibrary::Packets
