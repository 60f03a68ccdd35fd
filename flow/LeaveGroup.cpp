#include "flow/LeaveGroup.h"

#include "flow/GameStateMachine.h"
#include "flow/GroupConnectionState.h"
#include "flow/StatePacketSender.h"
#include "group/GroupConnection.h"
#include "protocol/packets/NotificationPacket.h"

using NorvanePacketLibrary::Packets::NotificationPacket;

void LeaveGroupForHome(GameState& from) {
    GroupConnection::Instance().StopConnection();
    if (GameStateMachine* machine = from.stateMachine()) {
        machine->StartState<GroupConnectionState>(true);
    }
    StatePacketSender::Send(
        from, NotificationPacket(NotificationPacket::Notification::LeaveGroupAfterFinish),
        "the leave notification");
}
