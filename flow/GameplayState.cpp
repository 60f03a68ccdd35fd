#include "flow/GameplayState.h"

#include "ar/ChallengeMonitor.h"
#include "ar/PlayerController.h"
#include "common/Audio.h"
#include "connection/ClientConnection.h"
#include "engine/Debug.h"
#include "engine/Time.h"
#include "flow/GameStateMachine.h"
#include "flow/StateCallback.h"
#include "flow/StatePacketSender.h"
#include "flow/WaitForGameStartState.h"
#include "group/RunData.h"
#include "protocol/packets/Packets.h"
#include "protocol/packets/RunFinishPacket.h"
#include "screens/GameplayScreen.h"

#include <algorithm>
#include <utility>

using NorvanePacketLibrary::Packets::Packets;
using NorvanePacketLibrary::Packets::RunFinishPacket;

void GameplayState::Enter(std::shared_ptr<GameplayStateData> data) {
    isRunStarted = false;
    waitForServerFinishConfirmation = false;
    report.reset();
    if (!data || data->Targets.empty()) {
        Engine::Debug::LogWarning("No targets are given to the GameplayState, aborting...", this);
        return;
    }
    ChallengeMonitor* challenge = data->Challenge.Get();
    PlayerController* player = data->Player.Get();
    if (challenge == nullptr || player == nullptr) {
        Engine::Debug::LogWarning("The play area or the player is gone; the run cannot start",
                                  this);
        return;
    }
    stateData = std::move(data);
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
    if (ClientConnection* connection = clientConnection()) {
        connection->WaitForServerPacket<GroupMemberFinishedPacket>(
            Packets::GroupMemberFinished, this,
            [this](const std::shared_ptr<GroupMemberFinishedPacket>& packet) {
                OnGroupMemberFinishedPacketReceived(packet);
            });
        connection->WaitForServerPacket<GroupFinishedPacket>(
            Packets::GroupFinishedPacket, this,
            [this](const std::shared_ptr<GroupFinishedPacket>& packet) {
                OnGroupFinishedPacketReceived(packet);
            });
        // Added after the group connection's rejoin handler, so it runs second.
        StopWatchingConnection();
        connectionStartedToken =
            connection->OnConnectionStarted.Add([self = Engine::ObjectRef<GameplayState>(this)] {
                if (GameplayState* state = self.Get()) {
                    state->OnConnectionStarted();
                }
            });
    }
}

void GameplayState::Run() {
    if (!isRunStarted || waitForServerFinishConfirmation) {
        return;
    }
    const float limit = timeLimit();
    const float timeLeft = std::clamp(limit - runningTime(), 0.0F, std::max(limit, 0.0F));
    if (GameplayScreen* screen = GameplayScreen::Instance()) {
        screen->UpdateTimeLeftText(timeLeft);
    }
    if (timeLeft <= 0.0F) {
        FinishChallenge();
    }
}

void GameplayState::Exit() {
    StopWatchingConnection();
    if (ClientConnection* connection = clientConnection()) {
        connection->StopReceivingServerPackets(this);
    }
}

void GameplayState::OnGroupMemberFinishedPacketReceived(
    const std::shared_ptr<GroupMemberFinishedPacket>& packet) {
    // Another member's finish is no answer to ours: clearing the wait for it
    // would restart the clock and report this run a second time at the limit.
    if (!waitForServerFinishConfirmation || packet->PlayerID != RunData::Instance().PlayerID) {
        return;
    }
    waitForServerFinishConfirmation = false;
    report.reset();
    if (GameStateMachine* machine = stateMachine()) {
        machine->StartState<WaitForGameStartState>(nullptr, true);
    }
}

void GameplayState::OnGroupFinishedPacketReceived(
    const std::shared_ptr<GroupFinishedPacket>& /*packet*/) {
    Engine::Debug::LogWarning(
        "We should not receive the group finished packet in the GameplayState...", this);
}

void GameplayState::OnChallengeCompleted() {
    FinishChallenge();
}

void GameplayState::FinishChallenge() {
    if (!isRunStarted || waitForServerFinishConfirmation) {
        return;
    }
    ChallengeMonitor* challenge = stateData->Challenge.Get();
    if (challenge != nullptr) {
        challenge->StopChallenge();
    }
    waitForServerFinishConfirmation = true;
    const float limit = std::max(timeLimit(), 0.0F);
    const float time = std::clamp(runningTime(), 0.0F, limit);
    const std::uint8_t removed = challenge != nullptr ? challenge->RemovedTargetCount() : 0;
    report.emplace(time, removed);
    StatePacketSender::Send(*this, *report, "the run's finish");
}

void GameplayState::OnConnectionStarted() {
    if (waitForServerFinishConfirmation && report) {
        StatePacketSender::Send(*this, *report, "the run's finish again");
    }
}

void GameplayState::StopWatchingConnection() {
    if (connectionStartedToken == 0) {
        return;
    }
    if (ClientConnection* connection = clientConnection()) {
        connection->OnConnectionStarted.Remove(connectionStartedToken);
    }
    connectionStartedToken = 0;
}

float GameplayState::timeLimit() const {
    return stateData ? stateData->MaxCompletionTime : 0.0F;
}

float GameplayState::runningTime() const {
    return Engine::Time::time() - challengeStartTime;
}
