/*
 * Gives the states of a group shared access to the GroupConnection singleton: the trigger that
 * repeats requests, the way home when a rejoin is refused, and reads of the local player that
 * tolerate a missing group.
 */
#include "flow/GroupFlow.h"

#include "engine/Debug.h"
#include "flow/GameState.h"
#include "flow/GameStateMachine.h"
#include "flow/GroupConnectionState.h"
#include "group/GroupConnection.h"
#include "screens/WarningOverlay.h"

ConnectionSubscription::Trigger GroupFlow::Rejoins() {
    GroupConnection& group = GroupConnection::Instance();
    return ConnectionSubscription::Trigger{&group, &group.OnRejoined};
}

void GroupFlow::GoHomeWhenRejoinRefused(GameState& state) {
    GroupConnection& group = GroupConnection::Instance();
    state.Subscription().On({&group, &group.OnRejoinRefused}, [&state] {
        Engine::Debug::Log("The group is lost; back to the lobby", &state);
        // The warning below stands outside this check, so it shows even when the state has no
        // machine to switch.
        if (GameStateMachine* machine = state.stateMachine()) {
            machine->StartState<GroupConnectionState>(true);
        }
        WarningOverlay::Instance().ShowWarning(WarningOverlay::Warning::GroupLost);
    });
}

std::optional<std::uint16_t> GroupFlow::LocalPlayerIdentifier() {
    const std::shared_ptr<Group>& group = GroupConnection::Instance().Group();
    // A group may be missing, and a group may lack its local player, so both are tested before the
    // read.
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
