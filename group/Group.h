#pragma once

#include "group/PlayerData.h"
#include "protocol/packets/GroupInformationPacket.h"
#include "protocol/packets/GroupMemberFinishedPacket.h"
#include "protocol/packets/PlayerState.h"
#include "protocol/packets/UpdateGroupSizePacket.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// The client's picture of its group, built from the server's group
// information and changed in place by the group packets until the next group
// information replaces it whole. Texts the server left absent read as empty.
// Main loop only.
class Group {
public:
    // A group holds at most this many members.
    static constexpr std::size_t MAX_PLAYERS = 4;

    // Members in the packet's order; a missing member list gives an empty
    // group, a missing entry of it is skipped, and members beyond
    // MAX_PLAYERS are left out with a log line.
    explicit Group(const NorvanePacketLibrary::Packets::GroupInformationPacket& packet);

    // Appends a joined member, or removes a member that left and closes the
    // gap in the start numbers. A join for an identifier the group already
    // holds updates that member in place (identifiers stay unique); a join
    // into a full group and a leave of an unknown member change nothing
    // (a log line).
    void UpdateGroupSize(const NorvanePacketLibrary::Packets::UpdateGroupSizePacket& packet);
    // The first member with that identifier, now in `readyState`, with its
    // run's flag count set unless `runTargetLimit` is 0; nullptr when unknown.
    std::shared_ptr<PlayerData>
    UpdatePlayerInfo(std::int32_t playerID, NorvanePacketLibrary::Packets::PlayerState readyState,
                     std::uint8_t runTargetLimit = 0);
    // Adds the run to the group's totals and records it on the member, who
    // is Ready again; an unknown member's run changes nothing (nullptr and a
    // log line). A run time that is no duration counts as 0 s. Only a run
    // the group has seen start (a run start, or the member Running in the
    // group information) and not end counts: a finish heard again, as after
    // a rejoin whose group information holds that run already, leaves the
    // totals as they are.
    std::shared_ptr<PlayerData>
    NotifyPlayerFinish(const NorvanePacketLibrary::Packets::GroupMemberFinishedPacket& packet);
    std::shared_ptr<PlayerData> GetPlayer(std::uint16_t id) const;
    // A new picture of the same group (the same key) keeps what this client
    // counted of its members' runs: their totals and those who left.
    void KeepTotalsOf(const Group& earlier);

    // In the order the server listed them, later joiners appended.
    std::span<const std::shared_ptr<PlayerData>> Players() const { return players; }
    std::int32_t PlayerCount() const { return static_cast<std::int32_t>(players.size()); }
    // Members who left after a run, with their totals; the latest
    // MAX_DEPARTED of them.
    std::span<const std::shared_ptr<PlayerData>> Departed() const { return departed; }
    static constexpr std::size_t MAX_DEPARTED = 8;

    std::string GroupName;
    std::string GroupKey;
    // This client's identifier as the group information named it.
    std::uint16_t LocalPlayerIdentifier{0};
    // This client's member; nullptr when the packet named none. Kept when
    // that member leaves.
    std::shared_ptr<PlayerData> LocalPlayer;
    std::int32_t RemovedTargets{0};
    float TotalRunTime{0.0F}; // seconds

private:
    std::vector<std::shared_ptr<PlayerData>> players;
    std::vector<std::shared_ptr<PlayerData>> departed;
    std::vector<std::uint16_t> openRuns; // members running, as far as the group heard
};
