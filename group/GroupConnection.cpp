#include "group/GroupConnection.h"

#include "connection/ClientConnection.h"
#include "engine/Debug.h"
#include "engine/Input.h"
#include "group/IWaitingRoomScreen.h"
#include "group/Persistence.h"
#include "group/RunData.h"
#include "protocol/packets/JoinGroupRequestPacket.h"
#include "protocol/packets/PacketSender.h"
#include "protocol/packets/Packets.h"

#include <cstdint>
#include <exception>
#include <string>

using NorvanePacketLibrary::Packets::JoinGroupRequestPacket;
using NorvanePacketLibrary::Packets::Packets;
using NorvanePacketLibrary::Packets::PacketSender;
using NorvanePacketLibrary::Packets::PlayerState;

void GroupConnection::Awake() {
    SingletonComponent::Awake();
    if (!IsRegisteredInstance()) {
        return;
    }
    connection = GetComponent<ClientConnection>();
}

void GroupConnection::OnDestroy() {
    // The connection's event list may outlive this component.
    RemoveReconnectHandler();
}

void GroupConnection::StartConnection(const GroupInformationPacket& packet) {
    if (isListening) {
        StopConnection();
    }
    group = std::make_shared<::Group>(packet);

    ClientConnection* client = clientConnection();
    if (client == nullptr) {
        Engine::Debug::LogWarning("GroupConnection has no ClientConnection on its object", this);
    } else {
        client->WaitForServerPacket<GroupInformationPacket>(
            Packets::GroupInformation, this,
            [this](const std::shared_ptr<GroupInformationPacket>& received) {
                OnGroupChanged(received);
            });
        client->WaitForServerPacket<UpdateGroupSizePacket>(
            Packets::UpdateGroupSize, this,
            [this](const std::shared_ptr<UpdateGroupSizePacket>& received) {
                OnGroupSizeChanged(received);
            });
        client->WaitForServerPacket<GroupMemberStatePacket>(
            Packets::GroupMemberState, this,
            [this](const std::shared_ptr<GroupMemberStatePacket>& received) {
                OnGroupMemberReadyStateChanged(received);
            });
        client->WaitForServerPacket<RunStartPacket>(
            Packets::RunStart, this, [this](const std::shared_ptr<RunStartPacket>& received) {
                OnPlayerStartedRunning(received);
            });
        client->WaitForServerPacket<GroupMemberFinishedPacket>(
            Packets::GroupMemberFinished, this,
            [this](const std::shared_ptr<GroupMemberFinishedPacket>& received) {
                OnGroupMemberFinished(received);
            });
        // The event list belongs to the connection component, which may
        // outlive this one: the handler checks that this component still lives.
        reconnectedToken =
            client->OnConnectionStarted.Add([self = Engine::ObjectRef<GroupConnection>(this)] {
                if (GroupConnection* live = self.Get()) {
                    live->OnClientReconnected();
                }
            });
    }
    isListening = true;

    if (IWaitingRoomScreen* screen = IWaitingRoomScreen::Find()) {
        screen->UpdateGroup(group->Players());
    }
}

void GroupConnection::StopConnection() {
    if (ClientConnection* client = clientConnection()) {
        client->StopReceivingServerPackets(this);
    }
    RemoveReconnectHandler();
    isListening = false;
}

void GroupConnection::RemoveReconnectHandler() {
    if (reconnectedToken == 0) {
        return;
    }
    if (ClientConnection* client = clientConnection()) {
        client->OnConnectionStarted.Remove(reconnectedToken);
    }
    reconnectedToken = 0;
}

void GroupConnection::PlayMembershipSound() {
    Common::Audio::Instance().Play(playerJoinedAudio, 1.0F);
}

void GroupConnection::OnGroupChanged(const std::shared_ptr<GroupInformationPacket>& packet) {
    PlayMembershipSound();
    group = std::make_shared<::Group>(*packet);
    if (IWaitingRoomScreen* screen = IWaitingRoomScreen::Find()) {
        screen->UpdateGroup(group->Players());
    }
}

void GroupConnection::OnGroupSizeChanged(const std::shared_ptr<UpdateGroupSizePacket>& packet) {
    PlayMembershipSound();
    group->UpdateGroupSize(*packet);
    if (IWaitingRoomScreen* screen = IWaitingRoomScreen::Find()) {
        screen->UpdateGroup(group->Players());
    }
}

void GroupConnection::OnGroupMemberReadyStateChanged(
    const std::shared_ptr<GroupMemberStatePacket>& packet) {
    const std::shared_ptr<PlayerData> member =
        group->UpdatePlayerInfo(packet->PlayerID, packet->State);
    if (!member) {
        return;
    }
    if (IWaitingRoomScreen* screen = IWaitingRoomScreen::Find()) {
        screen->UpdatePlayerVisuals(*member, 0.0F);
    }
}

void GroupConnection::OnPlayerStartedRunning(const std::shared_ptr<RunStartPacket>& packet) {
    // A run has at most a few flags; the count is carried as the member's
    // 8-bit limit.
    const auto targetCount =
        static_cast<std::uint8_t>(packet->Targets ? packet->Targets->size() : 0);
    const std::shared_ptr<PlayerData> member =
        group->UpdatePlayerInfo(packet->PlayerID, PlayerState::Running, targetCount);
    if (!member) {
        return;
    }
    if (IWaitingRoomScreen* screen = IWaitingRoomScreen::Find()) {
        screen->UpdatePlayerVisuals(*member, packet->MaxCompletionTime);
    }
}

void GroupConnection::OnGroupMemberFinished(
    const std::shared_ptr<GroupMemberFinishedPacket>& packet) {
    const std::shared_ptr<PlayerData> member = group->NotifyPlayerFinish(*packet);
    IWaitingRoomScreen* screen = IWaitingRoomScreen::Find();
    if (screen == nullptr) {
        return;
    }
    if (member) {
        screen->UpdatePlayerVisuals(*member, 0.0F);
    }
    screen->UpdateProgressVisuals(group->RemovedTargets,
                                  RunData::Instance().TimeLimit - group->TotalRunTime);
}

void GroupConnection::OnClientReconnected() {
    Engine::Debug::Log("Client reconnected, try to rejoin the same group", this);
    ClientConnection* client = clientConnection();
    if (client == nullptr || !group) {
        return;
    }
    try {
        // A refusal comes back as a fail message for whichever state listens;
        // a group information that follows reaches OnGroupChanged.
        PacketSender::SendAsync(JoinGroupRequestPacket(group->GroupKey, Persistence::Username(),
                                                       RunData::Instance().PlayerID),
                                client->Client());
    } catch (const std::exception& failure) {
        Engine::Debug::LogWarning(
            std::string("Could not send the rejoin request: ") + failure.what(), this);
    }
}

void GroupConnection::Update() {
    if (!group) {
        return;
    }
    ClientConnection* client = clientConnection();
    if (Engine::Input::GetKeyDown(Engine::Key::Alpha1)) {
        Engine::Debug::Log("Disconnect", this);
        if (client != nullptr) {
            client->Client().Disconnect();
        }
    }
    if (Engine::Input::GetKeyDown(Engine::Key::Alpha2)) {
        Engine::Debug::Log("Reconnect", this);
        if (client != nullptr) {
            client->Client().ReconnectAsync();
        }
    }
}
