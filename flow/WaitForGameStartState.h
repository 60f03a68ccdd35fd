#pragma once

#include "flow/GameStateWithData.h"
#include "flow/records/WaitForGameStartStateData.h"
#include "protocol/packets/GroupFinishedPacket.h"
#include "protocol/packets/RunStartPacket.h"

#include <cstdint>
#include <memory>

// The waiting room after scanning: tells the server once, after the scan,
// that the player is ready, then waits for the own run (a RunStartPacket
// naming this player starts the countdown, then GameplayState) or for the
// whole group's end (ChallengeFinishedState). Entered with a record after
// scanning and with none (nullptr) after each run, which keeps the area and
// player of the scan. Main loop only.
class WaitForGameStartState : public GameStateWithData<WaitForGameStartStateData> {
public:
    using WaitForGameStartStateData = ::WaitForGameStartStateData;
    using RunStartPacket = NorvanePacketLibrary::Packets::RunStartPacket;
    using GroupFinishedPacket = NorvanePacketLibrary::Packets::GroupFinishedPacket;

    // The countdown popup shows COUNT_DOWN − 1 … 1, one per second.
    static constexpr std::uint8_t COUNT_DOWN = 4;

    using GameStateWithData::Enter;
    void Enter(std::shared_ptr<WaitForGameStartStateData> stateData) override;
    void Exit() override;

    void OnRunStartPacketReceived(const std::shared_ptr<RunStartPacket>& packet);
    void OnGroupFinishedPacketReceived(const std::shared_ptr<GroupFinishedPacket>& packet);

    // The record of the last entry that carried one; nullptr before.
    const std::shared_ptr<WaitForGameStartStateData>& StateData() const { return stateData; }

private:
    void OnCountdownFinished(const RunStartPacket& packet);
    // Whether the group shows this player ready or running: the Ready is
    // answered.
    static bool IsReadyCounted();

    std::shared_ptr<WaitForGameStartStateData> stateData;
    // The Ready of a fresh scan, asked again after each rejoin until the
    // server counts this player ready or running.
    std::shared_ptr<PendingRequest> ready;
};
