#include "flow/GameplayState.h"

#include "ar/ChallengeMonitor.h"
#include "ar/PlayerController.h"
#include "common/Audio.h"
#include "engine/Debug.h"
#include "engine/Time.h"
#include "flow/GameStateMachine.h"
#include "flow/GroupFlow.h"
#include "flow/StateCallback.h"
#include "flow/WaitForGameStartState.h"
#include "group/RunData.h"
#include "group/ServerNumbers.h"
#include "protocol/packets/Packets.h"
#include "protocol/packets/RunFinishPacket.h"
#include "screens/GameplayScreen.h"
#include "screens/WaitingScreen.h"

#include <algorithm>
#include <utility>

using NorvanePacketLibrary::Packets::Packets;
using NorvanePacketLibrary::Packets::RunFinishPacket;

void GameplayState::Enter(std::shared_ptr<GameplayStateData> data) {
    isRunStarted = false;
    waitForServerFinishConfirmation = false;
    report.reset();
    Subscription().OnPacket<GroupMemberFinishedPacket>(
        Packets::GroupMemberFinished,
        [this](const std::shared_ptr<GroupMemberFinishedPacket>& packet) {
            OnGroupMemberFinishedPacketReceived(packet);
        });
    Subscription().OnPacket<GroupFinishedPacket>(
        Packets::GroupFinishedPacket, [this](const std::shared_ptr<GroupFinishedPacket>& packet) {
            OnGroupFinishedPacketReceived(packet);
        });
    GroupFlow::GoHomeWhenRejoinRefused(*this);

    ChallengeMonitor* challenge = data ? data->Challenge.Get() : nullptr;
    PlayerController* player = data ? data->Player.Get() : nullptr;
    if (!data || data->Targets.empty()) {
        Engine::Debug::LogWarning("No targets are given to the GameplayState, aborting...", this);
    } else if (challenge == nullptr || player == nullptr) {
        Engine::Debug::LogWarning("The play area or the player is gone; the run cannot start",
                                  this);
    } else {
        stateData = std::move(data);
        stateData->MaxCompletionTime =
            ServerNumbers::Seconds(stateData->MaxCompletionTime, 0.0F, "the run's limit");
        // The player has what is left of the group's time when that is less
        // than the run's own limit: the group's game is over when it runs out.
        if (const std::optional<float> groupLeft = GroupFlow::GroupTimeLeft();
            groupLeft && *groupLeft > 0.0F && *groupLeft < stateData->MaxCompletionTime) {
            stateData->MaxCompletionTime = *groupLeft;
        }
        challengeStartTime = Engine::Time::time();
        isRunStarted = true;
        challenge->StartChallenge(player->Player(), stateData->Targets,
                                  StateCallback::WhileCurrent(*this, [](GameplayState& state) {
                                      state.OnChallengeCompleted();
                                  }));
        if (GameplayScreen* screen = GameplayScreen::Instance()) {
            screen->Activate(stateData->MaxCompletionTime, stateData->TargetCount());
        }
        Common::Audio::Instance().PlayMusic(Common::Audio::Music::Gameplay);
        return;
    }
    // A run that cannot be run is over at once: the server hears it, so the
    // group goes on to its next run or its results.
    Report(0.0F, 0);
}

void GameplayState::Run() {
    if (!isRunStarted || waitForServerFinishConfirmation) {
        return;
    }
    const float limit = timeLimit();
    const float timeLeft = std::clamp(limit - runningTime(), 0.0F, limit);
    if (GameplayScreen* screen = GameplayScreen::Instance()) {
        screen->UpdateTimeLeftText(timeLeft);
    }
    if (timeLeft <= 0.0F) {
        FinishChallenge();
    }
}

void GameplayState::Exit() {
    report.reset();
    StopRun();
}

void GameplayState::OnGroupMemberFinishedPacketReceived(
    const std::shared_ptr<GroupMemberFinishedPacket>& packet) {
    // Another member's finish is no answer to ours: clearing the wait for it
    // would restart the clock and report this run a second time at the limit.
    if (!waitForServerFinishConfirmation || packet->PlayerID != RunData::Instance().PlayerID) {
        return;
    }
    waitForServerFinishConfirmation = false;
    report->MarkAnswered();
    if (GameStateMachine* machine = stateMachine()) {
        machine->StartState<WaitForGameStartState>(nullptr, true);
    }
}

void GameplayState::OnGroupFinishedPacketReceived(
    const std::shared_ptr<GroupFinishedPacket>& packet) {
    // The group's end can overtake this run's confirmation (or the run
    // itself, when the group's time is up): the results come all the same.
    Engine::Debug::Log("The group finished during the run", this);
    GroupFlow::ShowResults(*this, packet);
}

void GameplayState::OnChallengeCompleted() {
    FinishChallenge();
}

void GameplayState::FinishChallenge() {
    if (!isRunStarted || waitForServerFinishConfirmation) {
        return;
    }
    ChallengeMonitor* challenge = stateData->Challenge.Get();
    const std::uint8_t removed = challenge != nullptr ? challenge->RemovedTargetCount() : 0;
    StopRun();
    const float time = std::clamp(runningTime(), 0.0F, timeLimit());
    // The waiting room that follows says how the run went.
    if (WaitingScreen* screen = WaitingScreen::Instance()) {
        screen->ShowRunSummary(removed, stateData->TargetCount(), time);
    }
    Report(time, removed);
}

void GameplayState::StopRun() {
    ChallengeMonitor* challenge = stateData ? stateData->Challenge.Get() : nullptr;
    if (isRunStarted && challenge != nullptr && challenge->IsChallengeActive()) {
        challenge->StopChallenge();
    }
}

void GameplayState::Report(float time, std::uint8_t removed) {
    waitForServerFinishConfirmation = true;
    // The report, or its confirmation, may go with a lost connection: it
    // goes again after each rejoin until confirmed (the server answers a
    // repeat with the same confirmation).
    report = Subscription().Request(std::make_shared<RunFinishPacket>(time, removed),
                                    "the run's finish", GroupFlow::Rejoins());
}

float GameplayState::timeLimit() const {
    return stateData ? stateData->MaxCompletionTime : 0.0F;
}

float GameplayState::runningTime() const {
    return Engine::Time::time() - challengeStartTime;
}
