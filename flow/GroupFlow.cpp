/*
 * Gives the states of a group their common reactions and their view of the group. It keeps no data
 * of its own: handlers are registered on the calling state's subscription, and the values are read
 * from GroupConnection and RunData at each call.
 */
#include "flow/GroupFlow.h"

#include "engine/Debug.h"
#include "flow/ChallengeFinishedState.h"
#include "flow/GameState.h"
#include "flow/GameStateMachine.h"
#include "flow/GroupConnectionState.h"
#include "group/GroupConnection.h"
#include "group/RunData.h"
#include "group/ServerNumbers.h"
#include "screens/WarningOverlay.h"

#include <algorithm>

// GameplayState::Report uses this trigger, while the lobby repeats its requests on
// ConnectionStarts, as it has no place in a group to regain first.
ConnectionSubscription::Trigger GroupFlow::Rejoins() {
    GroupConnection& group = GroupConnection::Instance();
    return ConnectionSubscription::Trigger{&group, &group.OnRejoined};
}

void GroupFlow::GoHomeWhenRejoinRefused(GameState& state) {
    GroupConnection& group = GroupConnection::Instance();
    state.Subscription().On({&group, &group.OnRejoinRefused}, [&state] {
        Engine::Debug::Log("The group is lost; back to the lobby", &state);
        if (GameStateMachine* machine = state.stateMachine()) {
            machine->StartState<GroupConnectionState>(true);
        }
        // Comes after the state change because GroupConnectionState::Exit hides the overlay: if
        // the lobby itself is being restarted, a warning shown earlier would be lost.
        WarningOverlay::Instance().ShowWarning(WarningOverlay::Warning::GroupLost);
    });
}

// For states that need nothing more than the results. The lobby and GameplayState subscribe
// themselves and call ShowResults, since the one checks for membership first and the other logs.
void GroupFlow::ShowResultsWhenGroupFinishes(GameState& state) {
    using NorvanePacketLibrary::Packets::GroupFinishedPacket;
    state.Subscription().OnPacket<GroupFinishedPacket>(
        NorvanePacketLibrary::Packets::Packets::GroupFinishedPacket,
        [&state](const std::shared_ptr<GroupFinishedPacket>& packet) {
            ShowResults(state, packet);
        });
}

void GroupFlow::ShowResults(
    GameState& state,
    const std::shared_ptr<NorvanePacketLibrary::Packets::GroupFinishedPacket>& packet) {
    if (GameStateMachine* machine = state.stateMachine()) {
        machine->StartState<ChallengeFinishedState>(
            std::make_shared<ChallengeFinishedState::ChallengeFinishedStateStateData>(packet),
            true);
    }
}

std::optional<std::uint16_t> GroupFlow::LocalPlayerIdentifier() {
    const std::shared_ptr<Group>& group = GroupConnection::Instance().Group();
    if (!group || !group->LocalPlayer) {
        return std::nullopt;
    }
    return group->LocalPlayer->Identifier;
}

std::optional<NorvanePacketLibrary::Packets::PlayerState> GroupFlow::LocalPlayerState() {
    const std::shared_ptr<Group>& group = GroupConnection::Instance().Group();
    if (!group || !group->LocalPlayer) {
        return std::nullopt;
    }
    return group->LocalPlayer->State;
}

std::optional<float> GroupFlow::GroupTimeLeft() {
    const std::shared_ptr<Group>& group = GroupConnection::Instance().Group();
    const float limit = RunData::Instance().TimeLimit;
    if (!group || !ServerNumbers::IsSeconds(limit) || limit <= 0.0F) {
        return std::nullopt;
    }
    // With a limit of 600 and 450 seconds used, 150 are left; with 620 used the result is 0, not
    // minus 20. GameplayState::Enter shortens a run only for a value above 0.
    return std::max(limit - group->TotalRunTime, 0.0F);
}
