#pragma once

#include "flow/GameStateWithData.h"
#include "flow/records/WaitForScanningStateData.h"

#include <memory>

// The waiting room's entry, entered from the lobby with the group's
// information. For now it only keeps the record and says so in the log;
// the waiting room itself (the group connection, the scan button) follows.
// Main loop only.
class WaitForScanningState : public GameStateWithData<WaitForScanningStateData> {
public:
    using WaitForScanningStateData = ::WaitForScanningStateData;

    using GameStateWithData::Enter;
    void Enter(std::shared_ptr<WaitForScanningStateData> stateData) override;

    // The record of the last entry; nullptr before.
    const std::shared_ptr<WaitForScanningStateData>& StateData() const { return stateData; }

private:
    std::shared_ptr<WaitForScanningStateData> stateData;
};
