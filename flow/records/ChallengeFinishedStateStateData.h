#pragma once

#include "flow/GameState.h"
#include "protocol/packets/GroupFinishedPacket.h"

#include <memory>
#include <utility>

// What the results are entered with: the group's final results, the very
// packet the listener received.
class ChallengeFinishedStateStateData : public GameState::StateData {
public:
    explicit ChallengeFinishedStateStateData(
        std::shared_ptr<NorvanePacketLibrary::Packets::GroupFinishedPacket> finishPacket)
        : FinishPacket(std::move(finishPacket)) {}

    std::shared_ptr<NorvanePacketLibrary::Packets::GroupFinishedPacket> FinishPacket;
};
