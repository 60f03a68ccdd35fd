#pragma once

#include "engine/Math.h"
#include "flow/GameStateWithData.h"
#include "flow/records/WaitForScanningStateData.h"
#include "protocol/packets/GroupMemberStatePacket.h"

#include <memory>

// The group's waiting room before scanning, entered from the lobby with the
// group information that made the player a member. It starts the group
// connection with that information and shows the waiting room with its scan
// button; a press tells the server that this player starts scanning, and the
// server's echo of that state for this player leads on to ScanningState with
// the play area's size. The scanning state is asked again after every
// rejoin until the echo comes (or the rejoin's information shows it). The
// music of the lobby keeps playing. Main loop only.
class WaitForScanningState : public GameStateWithData<WaitForScanningStateData> {
public:
    using WaitForScanningStateData = ::WaitForScanningStateData;
    using GroupMemberStatePacket = NorvanePacketLibrary::Packets::GroupMemberStatePacket;

    using GameStateWithData::Enter;
    void Enter(std::shared_ptr<WaitForScanningStateData> stateData) override;
    void Exit() override;

    // The waiting room's scan button.
    void OnScanButtonPressed();
    void OnPlayerStatePacketReceived(const std::shared_ptr<GroupMemberStatePacket>& packet);

    // The record of the last entry; nullptr before.
    const std::shared_ptr<WaitForScanningStateData>& StateData() const { return stateData; }
    // The play area of the last entry: x width, y length, metres.
    Engine::Vector2 AreaSize() const { return areaSize; }

private:
    void StartScanning();

    std::shared_ptr<WaitForScanningStateData> stateData;
    std::shared_ptr<PendingRequest> scanning; // from the press to the echo
    Engine::Vector2 areaSize{0.0F, 0.0F};
};
