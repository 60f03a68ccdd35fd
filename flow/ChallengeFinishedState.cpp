#include "flow/ChallengeFinishedState.h"

#include "common/Audio.h"
#include "connection/ClientConnection.h"
#include "engine/Debug.h"
#include "flow/GameStateMachine.h"
#include "flow/LeaveGroup.h"
#include "flow/StateCallback.h"
#include "flow/StatePacketSender.h"
#include "group/GroupConnection.h"
#include "group/RunData.h"
#include "protocol/packets/NotificationPacket.h"
#include "screens/ChallengeFinishedScreen.h"

#include <cstdint>
#include <utility>

using NorvanePacketLibrary::Packets::NotificationPacket;

void ChallengeFinishedState::Enter(std::shared_ptr<ChallengeFinishedStateStateData> data) {
    if (!data || !data->FinishPacket) {
        Engine::Debug::LogWarning("No group results are given to the ChallengeFinishedState", this);
        return;
    }
    const auto& finishPacket = *data->FinishPacket;
    const std::int32_t missing = static_cast<std::int32_t>(RunData::Instance().TargetGoal) -
                                 static_cast<std::int32_t>(finishPacket.RemovedTargets);
    auto onHome = StateCallback::WhileCurrent(
        *this, [](ChallengeFinishedState& state) { state.OnHomeButtonPressed(); });
    ChallengeFinishedScreen* screen = ChallengeFinishedScreen::Instance();
    if (missing > 0) {
        Common::Audio::Instance().PlayMusic(Common::Audio::Music::Menu);
        if (screen != nullptr) {
            screen->ActivateFailedVersion(missing, finishPacket.GroupResultHighScores,
                                          std::move(onHome));
        }
        return;
    }
    Common::Audio::Instance().PlayMusic(Common::Audio::Music::Finish);
    if (screen != nullptr) {
        screen->ActivateSuccessVersion(finishPacket.TotalRunTime,
                                       finishPacket.GroupResultHighScores, std::move(onHome));
    }
    if (Engine::ParticleSystem* effect = finishEffect.Get()) {
        effect->Play();
    }
}

void ChallengeFinishedState::Exit() {
    if (ClientConnection* connection = clientConnection()) {
        connection->StopReceivingServerPackets(this);
    }
}

void ChallengeFinishedState::OnHomeButtonPressed() {
    LeaveGroupForHome(*this);
}
