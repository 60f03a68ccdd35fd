#pragma once

#include "protocol/packets/PlayerState.h"

#include <cstdint>
#include <string>

// One member of the group as this client knows it. Owned by its group's list
// (shared, so that a holder of a member that has left still reads it). Main
// loop only.
class PlayerData {
public:
    PlayerData(std::uint16_t identifier, std::string name, std::uint16_t startIndex,
               NorvanePacketLibrary::Packets::PlayerState state);

    void UpdateState(NorvanePacketLibrary::Packets::PlayerState state);
    // time: seconds of the run; removedTargets: flags removed in it. Adds
    // the run to the member's totals as well.
    void NotifyFinishResult(float time, std::uint8_t removedTargets);
    // The totals of the same member as an earlier picture of the group knew them.
    void KeepTotalsOf(const PlayerData& earlier);

    std::uint16_t Identifier{0}; // given by the server, unique within the group
    std::string Name;
    std::uint16_t StartIndex{0}; // the member's start number, from 1
    NorvanePacketLibrary::Packets::PlayerState State{
        NorvanePacketLibrary::Packets::PlayerState::Idle};
    float LastRunTime{0.0F};        // seconds
    std::uint8_t RunTargetLimit{0}; // flags of the current run; 0 while unknown
    std::uint8_t RemovedTargets{0}; // flags removed in the last run
    // Of all the member's runs this client heard of; the server gives no
    // flags per member, so these are the client's own count.
    std::uint32_t TotalRemovedTargets{0};
    float TotalRunTime{0.0F}; // seconds
    std::uint32_t RunCount{0};
};
