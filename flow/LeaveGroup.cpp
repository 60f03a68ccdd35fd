/*
 * Takes a player out of the group in a fixed order: group connection stopped, lobby started,
 * server told last.
 */
#include "flow/LeaveGroup.h"

#include "connection/ClientConnection.h"
#include "flow/GameStateMachine.h"
#include "flow/GroupConnectionState.h"
#include "group/GroupConnection.h"
#include "protocol/packets/NotificationPacket.h"

using NorvanePacketLibrary::Packets::NotificationPacket;

void LeaveGroupForHome(GameState& from) {
    GroupConnection::Instance().StopConnection();
    if (GameStateMachine* machine = from.stateMachine()) {
        machine->StartState<GroupConnectionState>(true);
    }
    // Still asks the old state for the connection after the switch, so StartState must leave that
    // state object alive.
    if (ClientConnection* connection = from.clientConnection()) {
        connection->Send(
            NotificationPacket(NotificationPacket::Notification::LeaveGroupAfterFinish),
            "the leave notification", &from);
    }
}
