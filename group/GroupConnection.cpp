/*
 * Mirrors the server's group messages into the local Group and shows the changes in the waiting
 * room. StartConnection builds the model, registers the listeners and prepares the rejoin request;
 * StopConnection undoes the registrations but keeps the model. The packet handlers change the
 * model first and only then look for the screen, so the model stays current while no waiting room
 * is there. The rejoin request waits across lost connections until OnGroupChanged or
 * OnServerFailed sees its answer.
 */
#include "group/GroupConnection.h"

#include "connection/ClientConnection.h"
#include "engine/Debug.h"
#include "engine/Input.h"
#include "group/IWaitingRoomScreen.h"
#include "group/Persistence.h"
#include "group/RunData.h"
#include "group/ServerNumbers.h"
#include "protocol/packets/EnumNames.h"
#include "protocol/packets/JoinGroupRequestPacket.h"
#include "protocol/packets/Packets.h"

#include <climits>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

using NorvanePacketLibrary::Packets::JoinGroupRequestPacket;
using NorvanePacketLibrary::Packets::Packets;
using NorvanePacketLibrary::Packets::PlayerState;
using NorvanePacketLibrary::Packets::ServerFailMessagePacket;

void GroupConnection::Awake() {
    SingletonComponent::Awake();
    // An instance that is not the registered one stops here, so its subscription never gets a
    // connection from Awake.
    if (!IsRegisteredInstance()) {
        return;
    }
    connection = GetComponent<ClientConnection>();
    subscription.SetConnection(connection.Get());
}

void GroupConnection::OnDestroy() {
    StopConnection();
}

void GroupConnection::StartConnection(const GroupInformationPacket& packet) {
    if (isListening) {
        StopConnection();
    }
    // The totals start anew here, unlike in OnGroupChanged. The group must exist before the rejoin
    // request below, which takes its key and identifier from it.
    group = std::make_shared<::Group>(packet);

    // Only a warning: the model is still built and the waiting room still filled.
    if (clientConnection() == nullptr) {
        Engine::Debug::LogWarning("GroupConnection has no ClientConnection on its object", this);
    }
    subscription.OnPacket<GroupInformationPacket>(
        Packets::GroupInformation, [this](const std::shared_ptr<GroupInformationPacket>& received) {
            OnGroupChanged(received);
        });
    subscription.OnPacket<UpdateGroupSizePacket>(
        Packets::UpdateGroupSize, [this](const std::shared_ptr<UpdateGroupSizePacket>& received) {
            OnGroupSizeChanged(received);
        });
    subscription.OnPacket<GroupMemberStatePacket>(
        Packets::GroupMemberState, [this](const std::shared_ptr<GroupMemberStatePacket>& received) {
            OnGroupMemberReadyStateChanged(received);
        });
    subscription.OnPacket<RunStartPacket>(Packets::RunStart,
                                          [this](const std::shared_ptr<RunStartPacket>& received) {
                                              OnPlayerStartedRunning(received);
                                          });
    subscription.OnPacket<GroupMemberFinishedPacket>(
        Packets::GroupMemberFinished,
        [this](const std::shared_ptr<GroupMemberFinishedPacket>& received) {
            OnGroupMemberFinished(received);
        });
    subscription.OnPacket<ServerFailMessagePacket>(
        Packets::ServerFailMessage,
        [this](const std::shared_ptr<ServerFailMessagePacket>& received) {
            OnServerFailed(received);
        });
    subscription.OnConnectionStarted([this] { OnClientReconnected(); });
    // Answered by the group information or a refusal; until then each new
    // connection asks again, and after an answer the next loss asks anew. A
    // refusal comes back as a fail message for whichever state listens, too.
    rejoin = subscription.Request(
        std::make_shared<JoinGroupRequestPacket>(group->GroupKey, Persistence::Username(),
                                                 group->LocalPlayerIdentifier),
        "the rejoin request", subscription.ConnectionStarts(), {},
        {.isSentAtOnce = false, .isRenewedByTrigger = true});
    isListening = true;

    if (IWaitingRoomScreen* screen = IWaitingRoomScreen::Find()) {
        screen->UpdateGroup(group->Players());
    }
}

void GroupConnection::ContinueConnection(const GroupInformationPacket& packet) {
    // An absent key compares as empty text, the same way Group reads it. A model that is kept but
    // no longer listening does not count, since it has missed packets; it is then built anew from
    // the packet.
    if (isListening && group && group->GroupKey == packet.GroupKey.value_or(std::string())) {
        if (IWaitingRoomScreen* screen = IWaitingRoomScreen::Find()) {
            screen->UpdateGroup(group->Players());
        }
        return;
    }
    StartConnection(packet);
}

// Also the first step of a restart and of a refused rejoin. Dropping the request makes
// IsRejoinPending false, and clearing the flag makes the next ContinueConnection start afresh even
// for the same key.
void GroupConnection::StopConnection() {
    subscription.Clear();
    rejoin.reset();
    isListening = false;
}

void GroupConnection::PlayMembershipSound() {
    Common::Audio::Instance().Play(playerJoinedAudio, 1.0F);
}

void GroupConnection::LogUnknownMember(std::string_view what, std::int32_t playerID) const {
    Engine::Debug::Log(
        "Ignored " + std::string(what) + " of unknown member " + std::to_string(playerID), this);
}

void GroupConnection::OnGroupChanged(const std::shared_ptr<GroupInformationPacket>& packet) {
    PlayMembershipSound();
    auto changed = std::make_shared<::Group>(*packet);
    // The packet brings no run counts per member, so the client's own are carried over before the
    // old model is replaced.
    if (group) {
        changed->KeepTotalsOf(*group);
    }
    group = std::move(changed);
    if (IWaitingRoomScreen* screen = IWaitingRoomScreen::Find()) {
        screen->UpdateGroup(group->Players());
    }
    // The request is closed before the event is raised, so a listener finds the new model in place
    // and no rejoin pending. Group information that answers no rejoin raises nothing.
    if (IsRejoinPending()) {
        rejoin->MarkAnswered();
        OnRejoined.Raise();
    }
}

void GroupConnection::OnGroupSizeChanged(const std::shared_ptr<UpdateGroupSizePacket>& packet) {
    PlayMembershipSound();
    // Needs a group: StartConnection builds it before it registers this listener, and
    // StopConnection keeps it.
    group->UpdateGroupSize(*packet);
    if (IWaitingRoomScreen* screen = IWaitingRoomScreen::Find()) {
        screen->UpdateGroup(group->Players());
    }
}

void GroupConnection::OnGroupMemberReadyStateChanged(
    const std::shared_ptr<GroupMemberStatePacket>& packet) {
    // No flag count is passed, so the default 0 leaves the count of the member's run as it was.
    const std::shared_ptr<PlayerData> member =
        group->UpdatePlayerInfo(packet->PlayerID, packet->State);
    if (!member) {
        LogUnknownMember("the state", packet->PlayerID);
        return;
    }
    if (IWaitingRoomScreen* screen = IWaitingRoomScreen::Find()) {
        screen->UpdatePlayerVisuals(*member, 0.0F);
    }
}

void GroupConnection::OnPlayerStartedRunning(const std::shared_ptr<RunStartPacket>& packet) {
    // A run has at most a few flags; the count is carried as the member's
    // 8-bit limit.
    const auto targetCount = static_cast<std::uint8_t>(
        std::min<std::size_t>(packet->Targets ? packet->Targets->size() : 0, UINT8_MAX));
    // Without a target list the count is 0, which leaves the member's earlier count alone. A list
    // of 300 gives 255, where a bare cast would give 44.
    const std::shared_ptr<PlayerData> member =
        group->UpdatePlayerInfo(packet->PlayerID, PlayerState::Running, targetCount);
    if (!member) {
        LogUnknownMember("the run start", packet->PlayerID);
        return;
    }
    // Without a sane limit the row shows the member's last run instead of a clock.
    const float limit = ServerNumbers::Seconds(packet->MaxCompletionTime, 0.0F, "a run's limit");
    if (IWaitingRoomScreen* screen = IWaitingRoomScreen::Find()) {
        screen->UpdatePlayerVisuals(*member, limit);
    }
}

void GroupConnection::OnGroupMemberFinished(
    const std::shared_ptr<GroupMemberFinishedPacket>& packet) {
    const std::shared_ptr<PlayerData> member = group->NotifyPlayerFinish(*packet);
    // The group has already logged the unknown member, so LogUnknownMember is not used here.
    if (!member) {
        return;
    }
    IWaitingRoomScreen* screen = IWaitingRoomScreen::Find();
    if (screen == nullptr) {
        return;
    }
    screen->UpdatePlayerVisuals(*member, 0.0F);
    const float limit =
        ServerNumbers::Seconds(RunData::Instance().TimeLimit, 0.0F, "the group's time limit");
    // With a limit of 600 s and 450 s run in total, 150 s are shown. A refused limit counts as 0,
    // so the result is not positive and the screen leaves its label as it is; the same happens
    // once the limit is used up.
    screen->UpdateProgressVisuals(group->RemovedTargets, limit - group->TotalRunTime);
}

// Only logs: the rejoin itself is sent by the pending request, which the ConnectionStarts trigger
// renews.
void GroupConnection::OnClientReconnected() {
    Engine::Debug::Log("Client reconnected, try to rejoin the same group", this);
}

void GroupConnection::OnServerFailed(const std::shared_ptr<ServerFailMessagePacket>& packet) {
    if (!IsRejoinPending()) {
        return;
    }
    Engine::Debug::LogWarning("The server refused the rejoin: " +
                                  NorvanePacketLibrary::Packets::ToString(packet->Message),
                              this);
    // Stopping comes before the event, so that a listener which starts a new connection from
    // OnRejoinRefused does not have it ended again right after.
    StopConnection();
    OnRejoinRefused.Raise();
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
