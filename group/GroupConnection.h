#pragma once

#include "common/Audio.h"
#include "common/SingletonComponent.h"
#include "connection/IConnection.h"
#include "engine/ObjectRef.h"
#include "group/Group.h"
#include "protocol/packets/GroupInformationPacket.h"
#include "protocol/packets/GroupMemberFinishedPacket.h"
#include "protocol/packets/GroupMemberStatePacket.h"
#include "protocol/packets/RunStartPacket.h"
#include "protocol/packets/UpdateGroupSizePacket.h"

#include <memory>

class ClientConnection;

// Keeps the local Group in step with the server while the player is in a
// group, whatever state the flow is in: from the waiting room's entry
// (StartConnection) until the player leaves the results for the lobby
// (StopConnection) it listens for the five group packets, updates the model
// and refreshes the waiting room. After the socket client has connected
// again it asks to rejoin the same group with this player's identifier.
//
// Lives on the object of the ClientConnection, which it finds when it is
// created. Its listeners are registered when the waiting room starts, before
// any later state registers its own, so the model is up to date when a state
// reacts to the same packet. Main loop only.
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

    // Builds the group from `packet`, starts the five listeners and the
    // rejoin, and rebuilds the waiting room's rows. Called on every entry
    // into a group's waiting room; a start while already started replaces
    // the earlier one, so nothing is ever registered twice.
    void StartConnection(const GroupInformationPacket& packet);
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

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void PlayMembershipSound();
    void RemoveReconnectHandler();

    Engine::ObjectRef<ClientConnection> connection;
    std::shared_ptr<::Group> group;
    SocketConnection::ConnectionDelegate::Token reconnectedToken{0}; // 0: not added
    bool isListening{false};
};
