#pragma once

#include "common/Audio.h"
#include "common/SingletonComponent.h"
#include "connection/ConnectionSubscription.h"
#include "connection/IConnection.h"
#include "engine/ObjectRef.h"
#include "group/Group.h"
#include "protocol/packets/GroupInformationPacket.h"
#include "protocol/packets/GroupMemberFinishedPacket.h"
#include "protocol/packets/GroupMemberStatePacket.h"
#include "protocol/packets/RunStartPacket.h"
#include "protocol/packets/ServerFailMessagePacket.h"
#include "protocol/packets/UpdateGroupSizePacket.h"

#include <cstdint>
#include <memory>
#include <string_view>

class ClientConnection;

// Keeps the local Group in step with the server while the player is in a
// group, whatever state the flow is in: from the group information that
// made the player a member (StartConnection, from the lobby) until the
// player leaves the results for the lobby (StopConnection) it listens for
// the five group packets, updates the model and refreshes the waiting room,
// so that nothing the server says about the group is lost on the way to
// the waiting room. After the socket client has connected again it asks to
// rejoin the same group with this player's identifier, on every new
// connection until the server answers: with the group information
// (OnRejoined, after the model took it) or with a refusal (the listening
// ends and OnRejoinRefused is raised).
//
// Lives on the object of the ClientConnection, which it finds when it is
// created. Its listeners are registered before any later state registers
// its own, so the model is up to date when a state reacts to the same
// packet. Members the group does not know are ignored with a log line.
// Main loop only.
//
// Development keys (desktop keyboard), only while a group is known: 1
// disconnects the socket client (blocks the main loop about one second; the
// client reconnects by itself one second later, which triggers the rejoin),
// 2 reconnects it.
class GroupConnection : public Common::SingletonComponent<GroupConnection> {
public:
    using GroupInformationPacket = NorvanePacketLibrary::Packets::GroupInformationPacket;
    using UpdateGroupSizePacket = NorvanePacketLibrary::Packets::UpdateGroupSizePacket;
    using GroupMemberStatePacket = NorvanePacketLibrary::Packets::GroupMemberStatePacket;
    using RunStartPacket = NorvanePacketLibrary::Packets::RunStartPacket;
    using GroupMemberFinishedPacket = NorvanePacketLibrary::Packets::GroupMemberFinishedPacket;

    // Set in the scene: played once whenever the membership changes.
    Common::Audio::Clip playerJoinedAudio;

    // nullptr until the first StartConnection; StopConnection keeps it.
    const std::shared_ptr<::Group>& Group() const { return group; }
    void SetGroup(std::shared_ptr<::Group> value) { group = std::move(value); }

    // Builds the group from `packet`, starts the six packet listeners, the
    // connection handler and the rejoin, and rebuilds the waiting room's rows. A start while
    // already started replaces the earlier one, so nothing is ever registered twice.
    void StartConnection(const GroupInformationPacket& packet);
    // As StartConnection, unless it already listens to the group of
    // `packet`'s key: the model it keeps up to date then stays.
    void ContinueConnection(const GroupInformationPacket& packet);
    // Ends the listening and the rejoin; the group is kept.
    void StopConnection();
    // Whether the listeners and the rejoin are on.
    bool IsListening() const { return isListening; }

    // The connection component of this object; nullptr when there is none.
    ClientConnection* clientConnection() const { return connection.Get(); }

    // Listeners of the group packets.
    void OnGroupChanged(const std::shared_ptr<GroupInformationPacket>& packet);
    void OnGroupSizeChanged(const std::shared_ptr<UpdateGroupSizePacket>& packet);
    void OnGroupMemberReadyStateChanged(const std::shared_ptr<GroupMemberStatePacket>& packet);
    void OnPlayerStartedRunning(const std::shared_ptr<RunStartPacket>& packet);
    void OnGroupMemberFinished(const std::shared_ptr<GroupMemberFinishedPacket>& packet);
    // Raised at the first frame after the socket client has connected again.
    void OnClientReconnected();
    // A refusal while a rejoin waits for its answer.
    void OnServerFailed(
        const std::shared_ptr<NorvanePacketLibrary::Packets::ServerFailMessagePacket>& packet);

    // Whether a rejoin waits for the server's answer.
    bool IsRejoinPending() const { return rejoin && rejoin->IsPending(); }
    // After the rejoin's group information has reached the model.
    Support::HandlerList<void()> OnRejoined;
    // After the server refused the rejoin; the listening has ended.
    Support::HandlerList<void()> OnRejoinRefused;

protected:
    void Awake() override;
    void Update() override;
    // The connection's event lists may outlive this component.
    void OnDestroy() override;

private:
    void PlayMembershipSound();
    void LogUnknownMember(std::string_view what, std::int32_t playerID) const;

    Engine::ObjectRef<ClientConnection> connection;
    std::shared_ptr<::Group> group;
    ConnectionSubscription subscription{*this};
    std::shared_ptr<PendingRequest> rejoin;
    bool isListening{false};
};
