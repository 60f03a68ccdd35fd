/*
 * Waits between the scan and a run, and turns the server's run start into a countdown and then
 * into gameplay. An entry with a record stores it and sends Ready as a request, which is closed
 * once the group model counts the player ready or running, or once the run start arrives. The run
 * start packet travels inside the countdown's callback to OnCountdownFinished, which filters its
 * targets and joins them to the stored record. That record survives Exit, so an entry without one
 * still has the area of the last scan.
 */
#include "flow/WaitForGameStartState.h"

#include "common/Audio.h"
#include "common/VectorHelper.h"
#include "connection/ClientConnection.h"
#include "engine/Debug.h"
#include "flow/GameStateMachine.h"
#include "flow/GameplayState.h"
#include "flow/GroupFlow.h"
#include "flow/LeaveGroup.h"
#include "flow/StateCallback.h"
#include "group/ServerNumbers.h"
#include "protocol/packets/GroupMemberStatePacket.h"
#include "protocol/packets/Packets.h"
#include "protocol/packets/PlayerStatePacket.h"
#include "screens/CountdownPopUp.h"
#include "screens/WaitingScreen.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

using NorvanePacketLibrary::Packets::GroupMemberStatePacket;
using NorvanePacketLibrary::Packets::Packets;
using NorvanePacketLibrary::Packets::PlayerState;
using NorvanePacketLibrary::Packets::PlayerStatePacket;

void WaitForGameStartState::Enter(std::shared_ptr<WaitForGameStartStateData> data) {
    // Registered before the Ready goes out, so the run start that may follow it finds its
    // listener.
    Subscription().OnPacket<RunStartPacket>(Packets::RunStart,
                                            [this](const std::shared_ptr<RunStartPacket>& packet) {
                                                OnRunStartPacketReceived(packet);
                                            });
    Subscription().OnPacket<GroupFinishedPacket>(
        Packets::GroupFinishedPacket, [this](const std::shared_ptr<GroupFinishedPacket>& packet) {
            OnGroupFinishedPacketReceived(packet);
        });
    GroupFlow::GoHomeWhenRejoinRefused(*this);
    if (WaitingScreen* screen = WaitingScreen::Instance()) {
        // The empty first callback is the place where WaitForScanningState passes its scan button
        // handler; this state has no scan step to offer.
        screen->Activate({}, StateCallback::WhileCurrent(*this, [](WaitForGameStartState& state) {
                             // The own run is about to start: its countdown
                             // runs to the end.
                             if (!CountdownPopUp::Instance().IsCounting()) {
                                 LeaveGroupForHome(state);
                             }
                         }));
    }
    // After a run the server counts the runner ready itself.
    if (data) {
        // Replaced only by a new record. An entry with nullptr keeps the previous one and sends no
        // Ready.
        stateData = std::move(data);
        // The group connection hears the member's state first, so the model
        // already shows the news here.
        Subscription().OnPacket<GroupMemberStatePacket>(
            Packets::GroupMemberState, [this](const std::shared_ptr<GroupMemberStatePacket>&) {
                // The packet itself is not read, as it may concern another member. The model is
                // asked about this player instead.
                if (ready && IsReadyCounted()) {
                    ready->MarkAnswered();
                }
            });
        // The request is asked again on each rejoin, and IsReadyCounted goes along as the test for
        // whether that is still needed.
        ready = Subscription().Request(std::make_shared<PlayerStatePacket>(PlayerState::Ready),
                                       "the ready state", GroupFlow::Rejoins(), &IsReadyCounted);
    }
    Common::Audio::Instance().PlayMusic(Common::Audio::Music::Menu);
}

bool WaitForGameStartState::IsReadyCounted() {
    // A repeat while the server counts this player running would undo its run.
    const auto state = GroupFlow::LocalPlayerState();
    return state == PlayerState::Ready || state == PlayerState::Running;
}

void WaitForGameStartState::Exit() {
    ready.reset();
    // Takes down a countdown that is still running, for example when the group finishes first, so
    // that it does not stay over the next screen.
    CountdownPopUp::Instance().Deactivate();
}

void WaitForGameStartState::OnRunStartPacketReceived(
    const std::shared_ptr<RunStartPacket>& packet) {
    // Run starts of other members arrive here too and must not start a countdown for this player.
    if (packet->PlayerID != GroupFlow::LocalPlayerIdentifier()) {
        return;
    }
    // A run start for this player shows that the server has taken the Ready, even if no member
    // state said so before. This comes ahead of the countdown check, so that a repeated run start
    // closes the request as well.
    if (ready) {
        ready->MarkAnswered();
    }
    // The server repeats the run start after a rejoin: one countdown.
    if (CountdownPopUp::Instance().IsCounting()) {
        return;
    }
    // The callback holds the shared packet, which keeps the targets alive until the countdown
    // ends.
    CountdownPopUp::Instance().Activate(
        COUNT_DOWN, StateCallback::WhileCurrent(*this, [packet](WaitForGameStartState& state) {
            state.OnCountdownFinished(*packet);
        }));
}

void WaitForGameStartState::OnCountdownFinished(const RunStartPacket& packet) {
    std::vector<Engine::Vector3> targets;
    // A run start without a target list still leads to a run, with an empty list.
    if (packet.Targets) {
        targets.reserve(packet.Targets->size());
        for (const auto& target : *packet.Targets) {
            // The try block sits inside the loop, so a bad target costs only itself. Of five
            // targets where the second has no position and the fourth has a coordinate that fails
            // IsMetres, the first, third and fifth go on in their order.
            try {
                const Engine::Vector3 position = Common::VectorHelper::ToVector3(target);
                if (!ServerNumbers::IsMetres(position.x) || !ServerNumbers::IsMetres(position.y) ||
                    !ServerNumbers::IsMetres(position.z)) {
                    Engine::Debug::LogWarning("Refused a target of the run start: its position is "
                                              "no place in the area",
                                              this);
                    continue;
                }
                targets.push_back(position);
            } catch (const std::exception& failure) {
                // The run goes on over the targets that have a place.
                Engine::Debug::LogWarning(
                    std::string("A target of the run start has no position: ") + failure.what(),
                    this);
            }
        }
    }
    // Empty only if no entry has carried a record yet. The state then stays in the waiting room,
    // since gameplay needs the area and the player from it.
    if (!stateData) {
        Engine::Debug::LogWarning("A run started before the play area was scanned", this);
        return;
    }
    if (GameStateMachine* machine = stateMachine()) {
        // The targets are moved because they belong to this run alone. The area and the player are
        // read from the stored record, which stays for the next wait.
        machine->StartState<GameplayState>(std::make_shared<GameplayState::GameplayStateData>(
                                               stateData->ChallengeArea,
                                               stateData->PlayerController, std::move(targets),
                                               packet.MaxCompletionTime),
                                           true);
    }
}

void WaitForGameStartState::OnGroupFinishedPacketReceived(
    const std::shared_ptr<GroupFinishedPacket>& packet) {
    // Does not look at the countdown: the end of the whole group takes precedence over a run that
    // is about to start.
    GroupFlow::ShowResults(*this, packet);
}
