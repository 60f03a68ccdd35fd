/*
 * Carries the group's settings, progress and member list to and from a stream. The packet writes
 * its own fields in a fixed order, and the list and the area size are nested objects within that
 * sequence. Deserialize mirrors Serialize call for call, so a field added, moved or resized in one
 * must change in the other.
 */
#include "protocol/packets/GroupInformationPacket.h"

#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"
#include "protocol/packets/Packets.h"
#include "support/BlockPool.h"

#include <array>

namespace NorvanePacketLibrary::Packets {

GroupInformationPacket::PlayerModel::PlayerModel(std::string name, std::uint16_t identifier,
                                                 std::uint16_t startIndex, PlayerState state)
    : Name{std::move(name)}
    , Identifier{identifier}
    , StartIndex{startIndex}
    , State{state} {}

void GroupInformationPacket::PlayerModel::Serialize(IO::IStreamWriter& writer) const {
    writer.Write(Name);
    // State is converted to 16 bits so that it fits the same array; the order here must match the
    // three reads in Deserialize.
    const std::array<std::uint16_t, 3> numbers{Identifier, StartIndex,
                                               static_cast<std::uint16_t>(State)};
    writer.Write(std::span<const std::uint16_t>{numbers});
}

void GroupInformationPacket::PlayerModel::Deserialize(IO::IStreamReader& reader) {
    Name = reader.ReadString();
    Identifier = reader.ReadUInt16();
    StartIndex = reader.ReadUInt16();
    State = static_cast<PlayerState>(reader.ReadUInt16());
}

GroupInformationPacket::GroupInformationPacket()
    : BasePacket{static_cast<std::uint16_t>(Packets::GroupInformation)} {}

// Delegates to the default constructor, which sets the packet id, then fills in the fields.
GroupInformationPacket::GroupInformationPacket(
    std::string displayName, std::string groupKey, std::uint16_t targetCount, float timeLimit,
    std::span<const std::shared_ptr<PlayerModel>> playerData, std::uint16_t removedTargets,
    float runningTime, std::uint16_t localPlayerID, std::shared_ptr<Objects::Vector2> areaSize)
    : GroupInformationPacket{} {
    DisplayName = std::move(displayName);
    GroupKey = std::move(groupKey);
    TargetCount = targetCount;
    TimeLimit = timeLimit;
    // Copies the pointers, not the members: the list is new, but its PlayerModel objects stay
    // shared with the caller. An empty span gives an empty list, not an absent one.
    PlayerData = Support::MakePooled<List<PlayerModel>>(playerData.begin(), playerData.end());
    RemovedTargets = removedTargets;
    RunningTime = runningTime;
    LocalPlayerIdentifier = localPlayerID;
    AreaSize = std::move(areaSize);
}

void GroupInformationPacket::Serialize(IO::IStreamWriter& writer) const {
    writer.Write(DisplayName);
    writer.Write(GroupKey);
    writer.Write(TargetCount);
    writer.Write(TimeLimit);
    // PlayerData must be set by now, since an absent list cannot be written; the default
    // constructor leaves it absent.
    writer.Write(PlayerData);
    writer.Write(RemovedTargets);
    writer.Write(RunningTime);
    writer.Write(LocalPlayerIdentifier);
    writer.Write(AreaSize);
}

void GroupInformationPacket::Deserialize(IO::IStreamReader& reader) {
    DisplayName = reader.ReadString();
    GroupKey = reader.ReadString();
    TargetCount = reader.ReadUInt16();
    TimeLimit = reader.ReadSingle();
    // Builds a new list on every read, so anyone still holding the previous one sees no change.
    PlayerData = Support::MakePooled<List<PlayerModel>>(reader.ReadList<PlayerModel>());
    RemovedTargets = reader.ReadUInt16();
    RunningTime = reader.ReadSingle();
    LocalPlayerIdentifier = reader.ReadUInt16();
    AreaSize = reader.ReadVector2();
}

} // namespace NorvanePacketLibrary::Packets
