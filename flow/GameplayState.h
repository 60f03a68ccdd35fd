#pragma once

#include "flow/GameStateWithData.h"
#include "flow/records/GameplayStateData.h"
#include "protocol/packets/GroupFinishedPacket.h"
#include "protocol/packets/GroupMemberFinishedPacket.h"
#include "protocol/packets/RunFinishPacket.h"
#include "support/HandlerList.h"

#include <memory>
#include <optional>

// One run of the local player over the server's targets, within the run's
// time limit. The run ends at the last target removed or when the limit is
// reached, whichever comes first; the server then hears the run's time and
// removed count (RunFinishPacket) and the state waits for its confirmation
// (the GroupMemberFinishedPacket for this player) to go back to
// WaitForGameStartState. Main loop only.
//
// A report (or its confirmation) may go with a lost connection: while the
// state waits, each new connection carries the report again, after the
// group's rejoin; the server answers a repeated report with the same
// confirmation.
//
// The run's time is game-clock seconds from the entry into this state (after
// the countdown) to the finish, never more than the limit.
class GameplayState : public GameStateWithData<GameplayStateData> {
public:
    using GameplayStateData = ::GameplayStateData;
    using GroupMemberFinishedPacket = NorvanePacketLibrary::Packets::GroupMemberFinishedPacket;
    using GroupFinishedPacket = NorvanePacketLibrary::Packets::GroupFinishedPacket;

    using GameStateWithData::Enter;
    // Without targets (or without the area) it only warns and stays idle.
    void Enter(std::shared_ptr<GameplayStateData> stateData) override;
    // Counts the time left down on the gameplay screen and finishes at 0.
    void Run() override;
    void Exit() override;

    void
    OnGroupMemberFinishedPacketReceived(const std::shared_ptr<GroupMemberFinishedPacket>& packet);
    void OnGroupFinishedPacketReceived(const std::shared_ptr<GroupFinishedPacket>& packet);

    // The current run's record; nullptr before the first run.
    const std::shared_ptr<GameplayStateData>& StateData() const { return stateData; }
    bool IsRunStarted() const { return isRunStarted; }
    // From the local finish until the server's confirmation.
    bool IsWaitingForServerFinishConfirmation() const { return waitForServerFinishConfirmation; }

private:
    void OnChallengeCompleted();
    void FinishChallenge();
    void OnConnectionStarted();
    void StopWatchingConnection();

    float timeLimit() const;   // seconds
    float runningTime() const; // seconds since the entry, unclamped

    std::shared_ptr<GameplayStateData> stateData;
    float challengeStartTime{0.0F}; // game clock, seconds
    bool waitForServerFinishConfirmation{false};
    bool isRunStarted{false}; // false while idle (no targets)
    std::optional<NorvanePacketLibrary::Packets::RunFinishPacket> report; // sent, unconfirmed
    Support::HandlerList<void()>::Token connectionStartedToken{0};
};
