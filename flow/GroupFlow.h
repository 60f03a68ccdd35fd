#pragma once

#include "connection/ConnectionSubscription.h"
#include "protocol/packets/GroupFinishedPacket.h"
#include "protocol/packets/PlayerState.h"

#include <cstdint>
#include <memory>
#include <optional>

class GameState;

// What the states of a group (from the group's information to the run) do
// alike. Main loop only.
class GroupFlow {
public:
    GroupFlow() = delete;

    // The group's rejoin answers, as the trigger of a pending request: a
    // request made in a group goes again once the server has taken the
    // player back (never before: a refused rejoin would void it).
    static ConnectionSubscription::Trigger Rejoins();
    // For the state's turn: a refused rejoin (the group, or the place kept
    // for the player, is gone) takes the player home with a warning.
    static void GoHomeWhenRejoinRefused(GameState& state);
    // For the state's turn: the group's end leads to the results, whatever
    // part of the game the player is in (a late joiner may still be laying
    // its play area when the others finish).
    static void ShowResultsWhenGroupFinishes(GameState& state);
    static void
    ShowResults(GameState& state,
                const std::shared_ptr<NorvanePacketLibrary::Packets::GroupFinishedPacket>& packet);
    // The local member's identifier and state as the group connection
    // knows them; none before a group or when it names no local member.
    static std::optional<std::uint16_t> LocalPlayerIdentifier();
    static std::optional<NorvanePacketLibrary::Packets::PlayerState> LocalPlayerState();
    // Seconds of the group's time limit that its confirmed runs have not
    // used (0 once used up); none without a group or a sane limit.
    static std::optional<float> GroupTimeLeft();
};
