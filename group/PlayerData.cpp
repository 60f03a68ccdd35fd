/*
 * Holds one member's state and run results, where each finished run replaces the last run's values
 * and adds to the totals.
 */
#include "group/PlayerData.h"

#include <utility>

PlayerData::PlayerData(std::uint16_t identifier, std::string name, std::uint16_t startIndex,
                       NorvanePacketLibrary::Packets::PlayerState state)
    : Identifier(identifier)
    , Name(std::move(name))
    , StartIndex(startIndex)
    , State(state) {}

void PlayerData::UpdateState(NorvanePacketLibrary::Packets::PlayerState state) {
    State = state;
}

void PlayerData::NotifyFinishResult(float time, std::uint8_t removedTargets) {
    LastRunTime = time;
    RemovedTargets = removedTargets;
    TotalRemovedTargets += removedTargets;
    TotalRunTime += time;
    ++RunCount;
}

// Overwrites instead of adding, so it must come before new runs are counted; the last run's values
// are not taken over.
void PlayerData::KeepTotalsOf(const PlayerData& earlier) {
    TotalRemovedTargets = earlier.TotalRemovedTargets;
    TotalRunTime = earlier.TotalRunTime;
    RunCount = earlier.RunCount;
}
