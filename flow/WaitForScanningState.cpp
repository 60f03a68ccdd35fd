#include "flow/WaitForScanningState.h"

#include "common/VectorHelper.h"
#include "connection/ClientConnection.h"
#include "engine/Debug.h"
#include "engine/ObjectRef.h"
#include "flow/GameStateMachine.h"
#include "flow/ScanningState.h"
#include "flow/records/ScanningStateData.h"
#include "group/GroupConnection.h"
#include "group/RunData.h"
#include "protocol/packets/PacketSender.h"
#include "protocol/packets/Packets.h"
#include "protocol/packets/PlayerState.h"
#include "protocol/packets/PlayerStatePacket.h"
#include "screens/WaitingScreen.h"

#include <exception>
#include <string>
#include <utility>

using NorvanePacketLibrary::Packets::Packets;
using NorvanePacketLibrary::Packets::PacketSender;
using NorvanePacketLibrary::Packets::PlayerState;
using NorvanePacketLibrary::Packets::PlayerStatePacket;

void WaitForScanningState::Enter(std::shared_ptr<WaitForScanningStateData> record) {
    stateData = std::move(record);
    const auto& info = stateData ? stateData->GroupInformationPacket : nullptr;
    if (!info) {
        Engine::Debug::LogWarning("WaitForScanningState entered without the group information",
                                  this);
        return;
    }
    if (info->AreaSize) {
        areaSize = Common::VectorHelper::ToVector2(*info->AreaSize);
    } else {
        // The server always sends one; without it the placement would have
        // nothing to lay out, but the waiting room still works.
        Engine::Debug::LogWarning("The group information has no area size", this);
        areaSize = {0.0F, 0.0F};
    }

    GroupConnection::Instance().StartConnection(*info);

    if (WaitingScreen* screen = WaitingScreen::Instance()) {
        // The screen keeps the callback until it is activated again, possibly
        // after this state was left: a late press is then dropped.
        screen->Activate([self = Engine::ObjectRef<WaitForScanningState>(this)] {
            WaitForScanningState* state = self.Get();
            const GameStateMachine* machine = state != nullptr ? state->stateMachine() : nullptr;
            if (machine != nullptr && machine->CurrentState() == state) {
                state->OnScanButtonPressed();
            }
        });
    }
}

void WaitForScanningState::OnScanButtonPressed() {
    ClientConnection* connection = clientConnection();
    if (connection == nullptr) {
        return;
    }
    // One listener however often the button fires: a second one would start
    // the scan twice on the same echo.
    connection->StopReceivingServerPackets(this);
    connection->WaitForServerPacket<GroupMemberStatePacket>(
        Packets::GroupMemberState, this,
        [this](const std::shared_ptr<GroupMemberStatePacket>& packet) {
            OnPlayerStatePacketReceived(packet);
        });
    try {
        // A send while the connection is down is lost; the player then waits
        // in the waiting room like for any echo that does not come.
        PacketSender::SendAsync(PlayerStatePacket(PlayerState::Scanning), connection->Client());
    } catch (const std::exception& failure) {
        Engine::Debug::LogWarning(
            std::string("Could not send the scanning state: ") + failure.what(), this);
    }
}

void WaitForScanningState::OnPlayerStatePacketReceived(
    const std::shared_ptr<GroupMemberStatePacket>& packet) {
    if (packet->State != PlayerState::Scanning ||
        packet->PlayerID != RunData::Instance().PlayerID) {
        return;
    }
    if (GameStateMachine* machine = stateMachine()) {
        machine->StartState<ScanningState>(std::make_shared<ScanningStateData>(areaSize), true);
    }
}

void WaitForScanningState::Exit() {
    if (ClientConnection* connection = clientConnection()) {
        connection->StopReceivingServerPackets(this);
    }
}
