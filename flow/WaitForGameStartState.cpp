#include "flow/WaitForGameStartState.h"

#include "common/Audio.h"
#include "common/VectorHelper.h"
#include "connection/ClientConnection.h"
#include "engine/Debug.h"
#include "flow/ChallengeFinishedState.h"
#include "flow/GameStateMachine.h"
#include "flow/GameplayState.h"
#include "flow/StateCallback.h"
#include "flow/StatePacketSender.h"
#include "group/GroupConnection.h"
#include "protocol/packets/Packets.h"
#include "protocol/packets/PlayerStatePacket.h"
#include "screens/CountdownPopUp.h"
#include "screens/WaitingScreen.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using NorvanePacketLibrary::Packets::Packets;
using NorvanePacketLibrary::Packets::PlayerState;
using NorvanePacketLibrary::Packets::PlayerStatePacket;

namespace {

// The local member's identifier as the group connection knows it; none
// before a group was built or when it names no local member.
std::optional<std::uint16_t> LocalPlayerIdentifier() {
    const std::shared_ptr<Group>& group = GroupConnection::Instance().Group();
    if (!group || !group->LocalPlayer) {
        return std::nullopt;
    }
    return group->LocalPlayer->Identifier;
}

} // namespace

void WaitForGameStartState::Enter(std::shared_ptr<WaitForGameStartStateData> data) {
    if (ClientConnection* connection = clientConnection()) {
        connection->WaitForServerPacket<RunStartPacket>(
            Packets::RunStart, this, [this](const std::shared_ptr<RunStartPacket>& packet) {
                OnRunStartPacketReceived(packet);
            });
        connection->WaitForServerPacket<GroupFinishedPacket>(
            Packets::GroupFinishedPacket, this,
            [this](const std::shared_ptr<GroupFinishedPacket>& packet) {
                OnGroupFinishedPacketReceived(packet);
            });
    }
    if (WaitingScreen* screen = WaitingScreen::Instance()) {
        screen->Activate({});
    }
    if (data) {
        stateData = std::move(data);
        StatePacketSender::Send(*this, PlayerStatePacket(PlayerState::Ready), "the ready state");
        if (ClientConnection* connection = clientConnection()) {
            StopWatchingConnection();
            connectionStartedToken = connection->OnConnectionStarted.Add(
                [self = Engine::ObjectRef<WaitForGameStartState>(this)] {
                    if (WaitForGameStartState* state = self.Get()) {
                        StatePacketSender::Send(*state, PlayerStatePacket(PlayerState::Ready),
                                                "the ready state again");
                    }
                });
        }
    }
    Common::Audio::Instance().PlayMusic(Common::Audio::Music::Menu);
}

void WaitForGameStartState::Exit() {
    StopWatchingConnection();
    CountdownPopUp::Instance().Deactivate();
    if (ClientConnection* connection = clientConnection()) {
        connection->StopReceivingServerPackets(this);
    }
}

void WaitForGameStartState::OnRunStartPacketReceived(
    const std::shared_ptr<RunStartPacket>& packet) {
    if (packet->PlayerID != LocalPlayerIdentifier()) {
        return;
    }
    CountdownPopUp::Instance().Activate(
        COUNT_DOWN, StateCallback::WhileCurrent(*this, [packet](WaitForGameStartState& state) {
            state.OnCountdownFinished(*packet);
        }));
}

void WaitForGameStartState::OnCountdownFinished(const RunStartPacket& packet) {
    std::vector<Engine::Vector3> targets;
    if (packet.Targets) {
        targets.reserve(packet.Targets->size());
        for (const auto& target : *packet.Targets) {
            try {
                targets.push_back(Common::VectorHelper::ToVector3(target));
            } catch (const std::exception& failure) {
                // The run goes on over the targets that have a place.
                Engine::Debug::LogWarning(
                    std::string("A target of the run start has no position: ") + failure.what(),
                    this);
            }
        }
    }
    if (!stateData) {
        Engine::Debug::LogWarning("A run started before the play area was scanned", this);
        return;
    }
    if (GameStateMachine* machine = stateMachine()) {
        machine->StartState<GameplayState>(std::make_shared<GameplayState::GameplayStateData>(
                                               stateData->ChallengeArea,
                                               stateData->PlayerController, std::move(targets),
                                               packet.MaxCompletionTime),
                                           true);
    }
}

void WaitForGameStartState::OnGroupFinishedPacketReceived(
    const std::shared_ptr<GroupFinishedPacket>& packet) {
    if (GameStateMachine* machine = stateMachine()) {
        machine->StartState<ChallengeFinishedState>(
            std::make_shared<ChallengeFinishedState::ChallengeFinishedStateStateData>(packet),
            true);
    }
}

void WaitForGameStartState::StopWatchingConnection() {
    if (connectionStartedToken == 0) {
        return;
    }
    if (ClientConnection* connection = clientConnection()) {
        connection->OnConnectionStarted.Remove(connectionStartedToken);
    }
    connectionStartedToken = 0;
}
