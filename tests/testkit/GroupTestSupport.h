/*
 * Builds a group information packet from a short list of members, so a test spells out only the
 * players, the local player's id and, where they matter, the removed targets and running time. The
 * other values are the same in every packet.
 */
#pragma once

#include "protocol/objects/Vector2.h"
#include "protocol/packets/BasePacket.h"
#include "protocol/packets/GroupInformationPacket.h"
#include "protocol/packets/PlayerState.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace GroupTests {

using NorvanePacketLibrary::Packets::GroupInformationPacket;
using NorvanePacketLibrary::Packets::PlayerState;

// An aggregate, so a test can write {"Ann", 3, 1} for identifier 3, start index 1 and the default
// Idle state.
struct Member {
    std::string name;
    std::uint16_t identifier{0};
    std::uint16_t startIndex{0};
    PlayerState state{PlayerState::Idle};
};

// Group "Runners", key "K3Y9", 10 flags in 120 s, area 4 x 6 m.
inline std::shared_ptr<GroupInformationPacket> GroupInfo(const std::vector<Member>& members,
                                                         std::uint16_t localPlayerID,
                                                         std::uint16_t removedTargets = 0,
                                                         float runningTime = 0.0F) {
    // One new model per member, in the order given; an empty list makes a group without players.
    std::vector<std::shared_ptr<GroupInformationPacket::PlayerModel>> models;
    for (const Member& member : members) {
        models.push_back(std::make_shared<GroupInformationPacket::PlayerModel>(
            member.name, member.identifier, member.startIndex, member.state));
    }
    return std::make_shared<GroupInformationPacket>(
        "Runners", "K3Y9", 10, 120.0F, models, removedTargets, runningTime, localPlayerID,
        std::make_shared<NorvanePacketLibrary::Packets::Objects::Vector2>(4.0F, 6.0F));
}

} // namespace GroupTests
