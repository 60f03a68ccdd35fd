/*
 * Keeps a group's member rows and running totals in step with the packets that report joins,
 * leaves, state changes and finished runs. The constructor takes a snapshot from a group
 * information packet, and the update methods then change it in place. UpdatePlayerInfo opens a run
 * in openRuns and NotifyPlayerFinish closes it, so that a run enters the totals once. Returned
 * rows are shared with the group and show its later updates.
 */
#include "group/Group.h"

#include "engine/Debug.h"
#include "group/ServerNumbers.h"

#include <algorithm>
#include <string>

using NorvanePacketLibrary::Packets::GroupInformationPacket;
using NorvanePacketLibrary::Packets::GroupMemberFinishedPacket;
using NorvanePacketLibrary::Packets::PlayerState;
using NorvanePacketLibrary::Packets::UpdateGroupSizePacket;

Group::Group(const GroupInformationPacket& packet)
    : GroupName(packet.DisplayName.value_or(std::string()))
    , GroupKey(packet.GroupKey.value_or(std::string()))
    , LocalPlayerIdentifier(packet.LocalPlayerIdentifier) {
    if (packet.PlayerData) {
        players.reserve(std::min(packet.PlayerData->size(), MAX_PLAYERS));
        for (const auto& model : *packet.PlayerData) {
            if (!model) {
                continue;
            }
            if (players.size() == MAX_PLAYERS) {
                Engine::Debug::Log("Ignored the members beyond " + std::to_string(MAX_PLAYERS) +
                                   " of the group information");
                break;
            }
            auto member =
                std::make_shared<PlayerData>(model->Identifier, model->Name.value_or(std::string()),
                                             model->StartIndex, model->State);
            if (model->Identifier == packet.LocalPlayerIdentifier) {
                LocalPlayer = member;
            }
            // A member already running at the time of the snapshot gets its open run here; without
            // it, the later finish would be taken as counted already and add nothing.
            if (model->State == PlayerState::Running) {
                openRuns.push_back(model->Identifier);
            }
            players.push_back(std::move(member));
        }
    }
    RemovedTargets = packet.RemovedTargets;
    TotalRunTime = ServerNumbers::Seconds(packet.RunningTime, 0.0F, "the group's running time");
}

void Group::UpdateGroupSize(const UpdateGroupSizePacket& packet) {
    if (packet.JoinOrLeft == UpdateGroupSizePacket::JoinOrLeftGroup::Joined) {
        std::string name = packet.Name.value_or(std::string());
        if (std::shared_ptr<PlayerData> known = GetPlayer(packet.Identifier)) {
            // A member that joins again (after a lost connection) keeps its
            // row and results.
            known->Name = std::move(name);
            known->StartIndex = packet.StartIndex;
            known->UpdateState(PlayerState::Idle);
            return;
        }
        if (players.size() >= MAX_PLAYERS) {
            Engine::Debug::Log("Ignored the join of member " + std::to_string(packet.Identifier) +
                               ": the group is full");
            return;
        }
        players.push_back(std::make_shared<PlayerData>(packet.Identifier, std::move(name),
                                                       packet.StartIndex, PlayerState::Idle));
        return;
    }
    if (packet.JoinOrLeft != UpdateGroupSizePacket::JoinOrLeftGroup::Left) {
        return;
    }
    // Searches from the back: if an identifier is listed twice, the later row leaves, whereas
    // GetPlayer finds the first.
    const auto leaving = std::find_if(players.rbegin(), players.rend(), [&](const auto& member) {
        return member->Identifier == packet.Identifier;
    });
    if (leaving == players.rend()) {
        Engine::Debug::Log("Ignored the leave of unknown member " +
                           std::to_string(packet.Identifier));
        return;
    }
    // Copied before the erase, which invalidates the iterator, because the loop below still needs
    // it.
    const std::uint16_t leftIndex = (*leaving)->StartIndex;
    // Rows without runs are not kept; of the others at most MAX_DEPARTED stay, and the oldest goes
    // first.
    if ((*leaving)->RunCount > 0) {
        departed.push_back(*leaving);
        if (departed.size() > MAX_DEPARTED) {
            departed.erase(departed.begin());
        }
    }
    // A reverse iterator's base() lies one element further on, so stepping once first makes it
    // point at the leaving member itself.
    players.erase(std::next(leaving).base());
    // Closes the gap in the start order: with indexes 0, 1, 2, 3 and 1 leaving, 2 and 3 become 1
    // and 2. Only indexes above the departed one drop, so none goes below zero.
    for (const auto& member : players) {
        if (member->StartIndex > leftIndex) {
            --member->StartIndex;
        }
    }
}

std::shared_ptr<PlayerData> Group::UpdatePlayerInfo(std::int32_t playerID, PlayerState readyState,
                                                    std::uint8_t runTargetLimit) {
    const auto found = std::find_if(players.begin(), players.end(), [&](const auto& member) {
        // The identifier is widened rather than playerID narrowed: cut to 16 bits, 65537 would
        // match member 1.
        return static_cast<std::int32_t>(member->Identifier) == playerID;
    });
    if (found == players.end()) {
        return nullptr;
    }
    (*found)->UpdateState(readyState);
    // A repeated Running report opens no second run. Another state does not close the run, so a
    // finish that arrives after the state change still counts.
    if (readyState == PlayerState::Running &&
        std::find(openRuns.begin(), openRuns.end(), (*found)->Identifier) == openRuns.end()) {
        openRuns.push_back((*found)->Identifier);
    }
    if (runTargetLimit != 0) {
        (*found)->RunTargetLimit = runTargetLimit;
    }
    return *found;
}

std::shared_ptr<PlayerData> Group::NotifyPlayerFinish(const GroupMemberFinishedPacket& packet) {
    std::shared_ptr<PlayerData> member = GetPlayer(packet.PlayerID);
    if (!member) {
        Engine::Debug::Log("Player with id " + std::to_string(packet.PlayerID) +
                           " is not available");
        return nullptr;
    }
    const auto open = std::find(openRuns.begin(), openRuns.end(), packet.PlayerID);
    // A second finish for the same run ends here: the member becomes Ready, but neither its
    // results nor the group's totals grow.
    if (open == openRuns.end()) {
        Engine::Debug::Log("The run of member " + std::to_string(packet.PlayerID) +
                           " is counted already");
        member->UpdateState(PlayerState::Ready);
        return member;
    }
    openRuns.erase(open);
    const float time = ServerNumbers::Seconds(
        packet.Time, 0.0F, "the run time of member " + std::to_string(packet.PlayerID));
    TotalRunTime += time;
    RemovedTargets += packet.RemovedTargets;
    member->NotifyFinishResult(time, packet.RemovedTargets);
    member->UpdateState(PlayerState::Ready);
    return member;
}

// Rows take over earlier results by identifier, and only within the same GroupKey. RemovedTargets
// and TotalRunTime stay as they are, since the constructor already took them from the packet. The
// departed list is replaced, not merged.
void Group::KeepTotalsOf(const Group& earlier) {
    if (earlier.GroupKey != GroupKey) {
        return;
    }
    for (const auto& member : players) {
        if (const std::shared_ptr<PlayerData> known = earlier.GetPlayer(member->Identifier)) {
            member->KeepTotalsOf(*known);
        }
    }
    departed = earlier.departed;
}

std::shared_ptr<PlayerData> Group::GetPlayer(std::uint16_t id) const {
    const auto found = std::find_if(players.begin(), players.end(),
                                    [&](const auto& member) { return member->Identifier == id; });
    return found == players.end() ? nullptr : *found;
}
