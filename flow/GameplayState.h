#pragma once

#include "flow/GameStateWithData.h"
#include "flow/records/GameplayStateData.h"
#include "protocol/packets/GroupFinishedPacket.h"
#include "protocol/packets/GroupMemberFinishedPacket.h"
#include "protocol/packets/RunFinishPacket.h"

#include <cstdint>
#include <memory>

// One run of the local player over the server's targets, within the run's
// time limit. The run ends at the last target removed or when the limit is
// reached, whichever comes first; the server then hears the run's time and
// removed count (RunFinishPacket) and the state waits for its confirmation
// (the GroupMemberFinishedPacket for this player) to go back to
// WaitForGameStartState. Main loop only.
//
// A report (or its confirmation) may go with a lost connection: while the
// state waits, the report goes again after each rejoin; the server answers
// a repeated report with the same confirmation. A run that cannot start (no
// targets, no area) is reported at once with nothing removed, and the
// group's results lead on from the run as from the waiting room.
//
// The run's time is game-clock seconds from the entry into this state (after
// the countdown) to the finish, never more than the limit: the run's own, or
// what is left of the group's time if that is less.
class GameplayState : public GameStateWithData<GameplayStateData> {
public:
    using GameplayStateData = ::GameplayStateData;
    using GroupMemberFinishedPacket = NorvanePacketLibrary::Packets::GroupMemberFinishedPacket;
    using GroupFinishedPacket = NorvanePacketLibrary::Packets::GroupFinishedPacket;

    using GameStateWithData::Enter;
    // Without targets (or without the area) it warns and reports at once.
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
    // Ends a run under way: no further removals, the flag hidden.
    void StopRun();
    // Tells the server and waits for its confirmation.
    void Report(float time, std::uint8_t removed);

    float timeLimit() const;   // seconds
    float runningTime() const; // seconds since the entry, unclamped

    std::shared_ptr<GameplayStateData> stateData;
    float challengeStartTime{0.0F}; // game clock, seconds
    bool waitForServerFinishConfirmation{false};
    bool isRunStarted{false};               // false for a run that could not start
    std::shared_ptr<PendingRequest> report; // sent, unconfirmed
};
