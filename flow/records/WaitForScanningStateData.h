#pragma once

#include "flow/GameState.h"
#include "protocol/packets/GroupInformationPacket.h"

#include <memory>
#include <utility>

// What the waiting room is entered with: the group information that made the
// player a member, the very packet the lobby's listener received.
class WaitForScanningStateData : public GameState::StateData {
public:
    explicit WaitForScanningStateData(
        std::shared_ptr<NorvanePacketLibrary::Packets::GroupInformationPacket> groupInfo)
        : GroupInformationPacket(std::move(groupInfo)) {}

    std::shared_ptr<NorvanePacketLibrary::Packets::GroupInformationPacket> GroupInformationPacket;
};
