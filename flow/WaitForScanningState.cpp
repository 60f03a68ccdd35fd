#include "flow/WaitForScanningState.h"

#include "common/VectorHelper.h"
#include "connection/ClientConnection.h"
#include "engine/Debug.h"
#include "flow/GameStateMachine.h"
#include "flow/GroupFlow.h"
#include "flow/LeaveGroup.h"
#include "flow/ScanningState.h"
#include "flow/StateCallback.h"
#include "flow/records/ScanningStateData.h"
#include "group/GroupConnection.h"
#include "group/RunData.h"
#include "group/ServerNumbers.h"
#include "protocol/packets/Packets.h"
#include "protocol/packets/PlayerState.h"
#include "protocol/packets/PlayerStatePacket.h"
#include "screens/WaitingScreen.h"

#include <utility>

using NorvanePacketLibrary::Packets::Packets;
using NorvanePacketLibrary::Packets::PlayerState;
using NorvanePacketLibrary::Packets::PlayerStatePacket;

void WaitForScanningState::Enter(std::shared_ptr<WaitForScanningStateData> record) {
    stateData = std::move(record);
    scanning.reset();
    const auto& info = stateData ? stateData->GroupInformationPacket : nullptr;
    if (!info) {
        Engine::Debug::LogWarning("WaitForScanningState entered without the group information",
                                  this);
        return;
    }
    areaSize = {0.0F, 0.0F};
    if (!info->AreaSize) {
        // The server always sends one; without it the placement would have
        // nothing to lay out, but the waiting room still works.
        Engine::Debug::LogWarning("The group information has no area size", this);
    } else if (!ServerNumbers::IsMetres(info->AreaSize->X) ||
               !ServerNumbers::IsMetres(info->AreaSize->Y) || info->AreaSize->X < 0.0F ||
               info->AreaSize->Y < 0.0F) {
        Engine::Debug::LogWarning("Refused the group's area size: it is no size in metres", this);
    } else {
        areaSize = Common::VectorHelper::ToVector2(*info->AreaSize);
    }

    // Started in the lobby already when the information came: the model
    // kept up since then stays.
    GroupConnection::Instance().ContinueConnection(*info);

    Subscription().OnPacket<GroupMemberStatePacket>(
        Packets::GroupMemberState, [this](const std::shared_ptr<GroupMemberStatePacket>& packet) {
            OnPlayerStatePacketReceived(packet);
        });
    // A rejoin's information that shows this player scanning stands for the
    // echo that went with the old connection. Added before the request's
    // repeat, so that it runs first.
    Subscription().On(GroupFlow::Rejoins(), [this] {
        if (scanning && scanning->IsPending() &&
            GroupFlow::LocalPlayerState() == PlayerState::Scanning) {
            StartScanning();
        }
    });
    GroupFlow::GoHomeWhenRejoinRefused(*this);
    GroupFlow::ShowResultsWhenGroupFinishes(*this);

    if (WaitingScreen* screen = WaitingScreen::Instance()) {
        screen->Activate(
            StateCallback::WhileCurrent(
                *this, [](WaitForScanningState& state) { state.OnScanButtonPressed(); }),
            StateCallback::WhileCurrent(
                *this, [](WaitForScanningState& state) { LeaveGroupForHome(state); }));
    }
}

void WaitForScanningState::OnScanButtonPressed() {
    // One request however often the button fires.
    if (scanning && scanning->IsPending()) {
        return;
    }
    scanning = Subscription().Request(std::make_shared<PlayerStatePacket>(PlayerState::Scanning),
                                      "the scanning state", GroupFlow::Rejoins());
}

void WaitForScanningState::OnPlayerStatePacketReceived(
    const std::shared_ptr<GroupMemberStatePacket>& packet) {
    if (!scanning || !scanning->IsPending() || packet->State != PlayerState::Scanning ||
        packet->PlayerID != RunData::Instance().PlayerID) {
        return;
    }
    StartScanning();
}

void WaitForScanningState::StartScanning() {
    scanning->MarkAnswered();
    if (GameStateMachine* machine = stateMachine()) {
        machine->StartState<ScanningState>(std::make_shared<ScanningStateData>(areaSize), true);
    }
}

void WaitForScanningState::Exit() {
    scanning.reset();
}
