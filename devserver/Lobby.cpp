/*
 * Turns client requests and the passing of time into changes of groups. A request finds its group
 * by key or through groupOfConnection, is checked, changes the Group, and then goes to Advance,
 * which tries to start a run or ends the challenge and saves the result. `groups` owns the groups;
 * groupOfConnection holds the keys for connected members and must name only groups that exist, as
 * lookups use at(). Saving only queues a snapshot in the store, and only if it differs from the
 * last one. Tick does the same work for groups that have a deadline.
 */
#include "devserver/Lobby.h"

#include "devserver/EventRules.h"
#include "devserver/GroupName.h"
#include "protocol/packets/EnumNames.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace DevServer {

using namespace NorvanePacketLibrary::Packets;
using FailMessage = ServerFailMessagePacket::FailMessage;

namespace {

// Keys are shown and typed in capitals, sometimes with the "#" of the copied text.
std::string NormalizedKey(const std::optional<std::string>& key) {
    // "#ab3x" becomes "AB3X". One leading "#" goes, and only ASCII letters are raised, so the
    // locale plays no part. A missing key becomes an empty one.
    std::string text = key.value_or(std::string{});
    if (!text.empty() && text.front() == '#') {
        text.erase(0, 1);
    }
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

std::string ConnectionText(ConnectionId connection) {
    return "connection " + std::to_string(connection);
}

// The refusal's text for a name the server does not take, or nullopt.
std::optional<std::string> FindNameProblem(const std::string& what, const std::string& name) {
    // The limit counts bytes, not characters: an "é" in UTF-8 uses up two of them.
    if (name.size() > Lobby::MAX_NAME_BYTES) {
        return "The " + what + " has " + std::to_string(name.size()) + " bytes; at most " +
               std::to_string(Lobby::MAX_NAME_BYTES) + " are allowed";
    }
    return std::nullopt;
}

} // namespace

// Brings the stored groups back into memory. groupOfConnection stays empty, so restored members
// must come back through a request of their own. savedSnapshots stays empty too, so the first Save
// of a restored group always queues it.
Lobby::Lobby(IPacketSink& sink, EventStore& store, EventCache& events, const IClock& clock, Log log,
             std::uint32_t seed, bool isEachStateLogged)
    : sink{sink}
    , store{store}
    , events{events}
    , clock{clock}
    , log{std::move(log)}
    , random{seed}
    , isEachStateLogged{isEachStateLogged}
    , stateCountsSince{clock.UtcNow()} {
    const Support::DateTime now = clock.UtcNow();
    for (const auto& [key, state] : store.Groups()) {
        try {
            // this->log is the member; the plain name would be the parameter, which has already
            // been moved from.
            auto group = Group::Restore(key, state, sink, this->log, now);
            this->log(
                "group " + key + " " + Quoted(group->Name()) + " restored with " +
                std::to_string(group->Members().size()) + " members; their places are kept for " +
                std::to_string(
                    std::chrono::duration_cast<std::chrono::seconds>(SLOT_KEEP_TIME).count()) +
                " s");
            groups.emplace(key, std::move(group));
        } catch (const std::exception& error) {
            this->log("group " + key + " cannot be restored and is dropped: " + error.what());
            store.QueueGroupRemoval(key);
        }
    }
    // The removals above were only queued; this has the store write them before any request is
    // served.
    store.Write();
}

const Group* Lobby::FindGroup(const std::string& key) const {
    const auto found = groups.find(key);
    return found == groups.end() ? nullptr : found->second.get();
}

// Null for a connection without a group. The pointer holds until RemoveIfEmpty erases that group;
// adding other groups does not move it, as the map holds unique_ptrs.
Group* Lobby::GroupOf(ConnectionId connection) {
    const auto found = groupOfConnection.find(connection);
    if (found == groupOfConnection.end()) {
        return nullptr;
    }
    return groups.at(found->second).get();
}

// Checks the texts, then the event, then the groups in memory and last the names in the store. The
// player's current group is left only after all of them have passed, so a refused request does not
// cost the player a place.
void Lobby::CreateGroup(ConnectionId connection, const CreateGroupPacket& packet) {
    const std::string name = GroupName::Trimmed(packet.Name.value_or(std::string{}));
    if (name.empty()) {
        Fail(connection, FailMessage::InvalidRequest, "The group needs a name");
        return;
    }
    auto problem = FindNameProblem("group name", name);
    if (!problem) {
        problem = GroupName::FindProblem(name);
    }
    if (!problem) {
        problem = FindNameProblem("player name", packet.PlayerName.value_or(std::string{}));
    }
    if (problem) {
        Fail(connection, FailMessage::InvalidRequest, *problem);
        return;
    }
    const auto event = events.Find(packet.EventId);
    if (!event || !EventRules::IsCurrent(*event, clock.UtcNow())) {
        Fail(connection, FailMessage::InvalidRequest,
             "Event " + std::to_string(packet.EventId) + " is not running");
        return;
    }
    const std::string nameKey = GroupName::ComparisonKey(name);
    if (Group* current = GroupOf(connection)) {
        // A repeated request: the same answer again, not a second group.
        if (GroupName::ComparisonKey(current->Name()) == nameKey &&
            current->GetEvent().EventId == event->EventId) {
            current->SendInformation(*current->FindMember(connection));
            return;
        }
    }
    for (const auto& [key, group] : groups) {
        if (group->GetEvent().EventId == event->EventId &&
            GroupName::ComparisonKey(group->Name()) == nameKey) {
            // A client that lost its line before the answer came asks again on a new connection,
            // which has no group yet. It gets its place back here instead of being told that its
            // own group's name is taken.
            if (!GroupOf(connection) && TakeBackUnanswered(connection, *group, packet.PlayerName)) {
                return;
            }
            Fail(connection, FailMessage::DuplicateGroupName,
                 "The event already has a group called " + Quoted(name));
            return;
        }
    }
    if (IsNameOfAFinishedGroup(event->EventId, nameKey)) {
        // Its high scores would show two groups that look the same.
        Fail(connection, FailMessage::DuplicateGroupName,
             "The event already had a group called " + Quoted(name));
        return;
    }
    // May close and erase the player's former group, so no pointer obtained from GroupOf may be
    // used beyond this point.
    Leave(connection);

    const std::string key = NewKey();
    auto group = std::make_unique<Group>(key, name, *event, sink, log);
    const Member& creator =
        group->Join(connection, packet.PlayerName.value_or(std::string{}), random);
    log("group " + key + " " + Quoted(name) + " created for event " +
        std::to_string(event->EventId) + " by " + Quoted(creator.Name) + " (" +
        ConnectionText(connection) + ", member " + std::to_string(creator.Identifier) + ")");
    // Saving and logging come before the move into the map, which leaves `group` null.
    Save(*group);
    groups.emplace(key, std::move(group));
    groupOfConnection[connection] = key;
}

bool Lobby::JoinGroup(ConnectionId connection, const JoinGroupRequestPacket& packet) {
    const std::string key = NormalizedKey(packet.GroupKey);
    // Only keys that are too long are refused here; shorter ones simply fail the lookup. The reply
    // quotes at most 16 bytes of the key.
    if (key.size() > KEY_LENGTH) {
        Fail(connection, FailMessage::InvalidKey,
             "A group key has " + std::to_string(KEY_LENGTH) + " characters, not " +
                 std::to_string(key.size()) + " as in " + Quoted(key, 16));
        return false;
    }
    const auto found = groups.find(key);
    if (found == groups.end()) {
        Fail(connection, FailMessage::InvalidKey, "No group has the key " + Quoted(key));
        return false;
    }
    Group& group = *found->second;
    // Only a member of this very group is answered here. A member of another group goes on and
    // leaves that one further down.
    if (const Member* member = group.FindMember(connection)) {
        group.SendInformation(*member); // a repeated request
        return true;
    }

    // A nonzero identifier asks for a place held before. This comes ahead of the checks for a
    // finished or full group, since a returning member takes no new place and may still come back
    // after the game.
    if (packet.PlayerIdentifier != 0) {
        std::optional<ConnectionId> replaced;
        if (!group.Rejoin(packet.PlayerIdentifier, packet.PlayerName.value_or(std::string{}),
                          connection, &replaced)) {
            Fail(connection, FailMessage::InvalidRequest,
                 "Group " + key + " keeps no place for member " +
                     std::to_string(packet.PlayerIdentifier) + " called " +
                     Quoted(packet.PlayerName.value_or(std::string{})));
            return false;
        }
        if (replaced) {
            // The member came back while its old line still looked alive:
            // that line is dead or about to be, and the member is here.
            groupOfConnection.erase(*replaced);
            // With the old line's entry already erased, the Disconnect that follows this close
            // finds no group and cannot mark the returned member as lost again.
            sink.Close(*replaced, "member " + std::to_string(packet.PlayerIdentifier) +
                                      " of group " + key + " rejoined on " +
                                      ConnectionText(connection));
        }
        // The entry still names this connection's former group, if it has one. Were the new key
        // stored first, Leave would take the member out of the group it has just rejoined.
        Leave(connection);
        groupOfConnection[connection] = key;
        log("member " + std::to_string(packet.PlayerIdentifier) + " rejoined group " + key + " (" +
            ConnectionText(connection) + ")");
        Advance(group);
        return true;
    }

    if (const auto problem =
            FindNameProblem("player name", packet.PlayerName.value_or(std::string{}))) {
        Fail(connection, FailMessage::InvalidRequest, *problem);
        return false;
    }
    if (group.IsFinished()) {
        Fail(connection, FailMessage::InvalidRequest, "Group " + key + " has finished its game");
        return false;
    }
    // Has to come before the test for a full group: the unanswered place already counts as taken,
    // so a repeated request for the last place would otherwise be refused.
    if (!GroupOf(connection) && TakeBackUnanswered(connection, group, packet.PlayerName)) {
        return true;
    }
    if (group.IsFull()) {
        Fail(connection, FailMessage::GroupIsFull, "Group " + key + " is full");
        return false;
    }
    Leave(connection);
    const Member& member =
        group.Join(connection, packet.PlayerName.value_or(std::string{}), random);
    groupOfConnection[connection] = key;
    Save(group);
    log(Quoted(member.Name) + " joined group " + key + " (" + ConnectionText(connection) +
        ", member " + std::to_string(member.Identifier) + ", " +
        std::to_string(group.Members().size()) + " members)");
    return true;
}

// Compares by key, so case and width make no difference. The stored names are folded anew on each
// call, and the work grows with the number of names of the event.
bool Lobby::IsNameOfAFinishedGroup(std::int32_t eventId, const std::string& nameKey) {
    std::vector<std::string> names;
    try {
        names = store.GroupNames(eventId);
    } catch (const StoreError& error) {
        // A name taken twice is a lesser harm than no group at all.
        log("cannot read the group names of event " + std::to_string(eventId) + ": " +
            error.what());
        return false;
    }
    // Rows of older servers may hold the spaces around a name.
    return std::any_of(names.begin(), names.end(), [&](const std::string& stored) {
        return GroupName::ComparisonKey(GroupName::Trimmed(stored)) == nameKey;
    });
}

// Gives the connection a place held under this name whose answer was never heard, and returns
// false if there is none. The connection must be without a group: its entry is overwritten without
// a Leave, and both callers check this first.
bool Lobby::TakeBackUnanswered(ConnectionId connection, Group& group,
                               const std::optional<std::string>& playerName) {
    const auto identifier =
        group.TakeUnansweredPlace(playerName.value_or(std::string{}), connection);
    if (!identifier) {
        return false;
    }
    groupOfConnection[connection] = group.Key();
    log("group " + group.Key() + ": " + Quoted(playerName.value_or(std::string{})) +
        " asked again for the place whose answer it missed (" + ConnectionText(connection) +
        ", member " + std::to_string(*identifier) + ")");
    Advance(group);
    return true;
}

void Lobby::ChangeState(ConnectionId connection, PlayerState state) {
    Group* group = GroupOf(connection);
    if (group == nullptr) {
        Fail(connection, FailMessage::InvalidRequest, "Not a member of a group");
        return;
    }
    // Running is the server's to give, with a run.
    if (state != PlayerState::Idle && state != PlayerState::Scanning &&
        state != PlayerState::Ready) {
        Fail(connection, FailMessage::InvalidRequest,
             "State " + ToString(state) + " cannot be chosen");
        return;
    }
    if (isEachStateLogged) {
        // Not tested for null: a connection with an entry in groupOfConnection must also be a
        // member of that group.
        const Member* member = group->FindMember(connection);
        log("group " + group->Key() + ": " + Quoted(member->Name) + " is " + ToString(state));
    } else {
        // The state's number is the index. LogStateCounts reads 0 as Idle, 1 as Scanning and 2 as
        // Ready, and the check above lets no other state through.
        ++stateChanges[static_cast<std::size_t>(state)];
    }
    group->ChangeState(connection, state);
    Advance(*group);
}

void Lobby::FinishRun(ConnectionId connection, const RunFinishPacket& packet) {
    if (!std::isfinite(packet.Time)) {
        // Counting it as the whole limit would reward a client for sending it.
        Fail(connection, FailMessage::InvalidRequest,
             "The run's time " + std::to_string(packet.Time) + " is not a finite number");
        return;
    }
    Group* group = GroupOf(connection);
    if (group == nullptr ||
        !group->FinishRun(connection, packet.Time, packet.RemovedTargets, clock.UtcNow())) {
        Fail(connection, FailMessage::InvalidRequest, "No run of this player is under way");
        return;
    }
    Advance(*group);
}

// Zero without a group or once the game is finished. Otherwise a GroupTimeLimit of 600 gives 600 s
// plus RUN_REPORT_GRACE, in milliseconds.
std::chrono::milliseconds Lobby::IdleAllowance(ConnectionId connection) const {
    const auto found = groupOfConnection.find(connection);
    if (found == groupOfConnection.end()) {
        return std::chrono::milliseconds{0};
    }
    const Group& group = *groups.at(found->second);
    if (group.IsFinished()) {
        return std::chrono::milliseconds{0};
    }
    // The others' runs may fill the group's whole time while this member waits.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::seconds{group.GetEvent().GroupTimeLimit} + RUN_REPORT_GRACE);
}

void Lobby::Notify(ConnectionId connection, NotificationPacket::Notification reason) {
    if (reason == NotificationPacket::Notification::LeaveGroupAfterFinish) {
        Leave(connection);
    }
    // Playing again with the same group is not offered; the notification is ignored.
}

void Lobby::Leave(ConnectionId connection) {
    Group* group = GroupOf(connection);
    if (group == nullptr) {
        return;
    }
    // A copy, because the member is taken out of the group before the log line below uses its
    // name.
    const Member member = *group->FindMember(connection);
    groupOfConnection.erase(connection);
    group->Leave(member.Identifier, clock.UtcNow());
    log(Quoted(member.Name) + " left group " + group->Key() + " (" + ConnectionText(connection) +
        ")");
    // Copied while the group exists, since RemoveIfEmpty still needs the key after destroying it.
    // For the same reason Advance, which uses the group, must come first.
    const std::string key = group->Key();
    Advance(*group);
    RemoveIfEmpty(key);
}

// Unlike Leave, this keeps the member in the group and only ends the link to the connection. The
// place is then taken back by a rejoin or given up in Tick once it has expired.
void Lobby::Disconnect(ConnectionId connection, std::chrono::milliseconds silentFor) {
    Group* group = GroupOf(connection);
    if (group == nullptr) {
        return;
    }
    groupOfConnection.erase(connection);
    log("group " + group->Key() + ": " + Quoted(group->FindMember(connection)->Name) +
        " lost the connection; the place is kept for " +
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(SLOT_KEEP_TIME).count()) +
        " s");
    group->Lose(connection, clock.UtcNow(), silentFor);
    Advance(*group);
}

void Lobby::LogStateCounts(Support::DateTime now) {
    if (now - stateCountsSince < STATE_COUNT_INTERVAL) {
        return;
    }
    const std::uint64_t total = stateChanges[0] + stateChanges[1] + stateChanges[2];
    // The counts stay at zero while each state is logged by itself, so no summary appears then.
    if (total > 0) {
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(now - stateCountsSince).count();
        log("member states in the last " + std::to_string(seconds) +
            " s: " + std::to_string(total) + " changes (Idle " + std::to_string(stateChanges[0]) +
            ", Scanning " + std::to_string(stateChanges[1]) + ", Ready " +
            std::to_string(stateChanges[2]) + ")");
    }
    // The period starts afresh even when nothing was logged, so the seconds in the next line match
    // its counts.
    stateChanges = {};
    stateCountsSince = now;
}

void Lobby::Tick() {
    const Support::DateTime now = clock.UtcNow();
    LogStateCounts(now);
    // Every other group is as its last change left it, and that change already
    // advanced it; with hundreds of groups the tick stays a short pause.
    std::vector<std::string> keys;
    // Keys are gathered first because RemoveIfEmpty erases from `groups`, which would invalidate
    // the iterator of a loop running over it.
    for (const auto& [key, group] : groups) {
        if (group->HasDeadline()) {
            keys.push_back(key);
        }
    }
    for (const std::string& key : keys) {
        Group& group = *groups.at(key);
        // Overdue runs and expired places are settled before Advance, so that its decision about
        // the next run rests on the members who remain.
        group.EndOverdueRun(now, RUN_REPORT_GRACE);
        for (const std::uint16_t identifier :
             group.ExpiredSlots(now, SLOT_KEEP_TIME, UNANSWERED_SLOT_KEEP_TIME)) {
            log("group " + key + ": the place of member " + std::to_string(identifier) +
                " expired");
            group.Leave(identifier, now);
        }
        Advance(group);
        RemoveIfEmpty(key);
    }
}

// A finished group is only saved. While the challenge goes on, a run is started if the group
// allows it. When the challenge is over, the result is recorded and the group finished; the first
// test then keeps later calls from recording it again.
void Lobby::Advance(Group& group) {
    if (group.IsFinished()) {
        Save(group);
        return;
    }
    if (!group.IsChallengeOver()) {
        group.TryStartRun(clock.UtcNow(), random);
        Save(group);
        return;
    }
    // The record also says whether the target count was reached: with a GroupTargetCount of 40, 40
    // removed targets are enough and 39 are not.
    const Objects::Event& event = group.GetEvent();
    auto highScores = std::make_shared<List<Objects::GroupResult>>();
    // Queued, the result counts in the high scores and is written in one
    // transaction with the finished group: a restart finds both or neither.
    store.QueueGroupResult(
        GroupResultRecord{event.EventId, group.Name(), group.RunningTime(), group.RemovedTargets(),
                          group.RemovedTargets() >= event.GroupTargetCount, clock.UtcNow()});
    // HighScores is called once, before the first entry is added, so if it throws the list is
    // still empty.
    try {
        for (auto& result : store.HighScores(event.EventId, HIGH_SCORE_COUNT)) {
            highScores->push_back(std::make_shared<Objects::GroupResult>(std::move(result)));
        }
    } catch (const StoreError& error) {
        // The players still get their own result, only without the list.
        log("cannot read the high scores for group " + group.Key() + ": " + error.what());
    }
    // Finishing comes before saving, so the snapshot queued with the result shows the group as
    // finished.
    group.Finish(std::move(highScores));
    Save(group);
}

void Lobby::Save(const Group& group) {
    // The tick advances every group with a deadline twice a second, mostly
    // without a change.
    auto snapshot = group.Snapshot();
    // A key seen for the first time gets an empty entry here. A snapshot has at least its format
    // byte, so it differs from that and the first save always goes through.
    auto& saved = savedSnapshots[group.Key()];
    if (snapshot == saved) {
        return;
    }
    // Copied first, as the next line moves the snapshot away.
    saved = snapshot;
    store.QueueGroup(group.Key(), std::move(snapshot));
}

void Lobby::RemoveIfEmpty(const std::string& key) {
    const auto found = groups.find(key);
    if (found != groups.end() && found->second->IsEmpty()) {
        log("group " + key + " closed");
        groups.erase(found);
        // Forgotten along with the group: a later group given the same key must not be compared
        // with this one's last snapshot. `key` is used here after the group is gone, so it must
        // not refer to a string inside it.
        savedSnapshots.erase(key);
        store.QueueGroupRemoval(key);
    }
}

std::string Lobby::NewKey() {
    // Both bounds are included, hence the minus 1: an alphabet of 32 characters would need 0 to
    // 31.
    std::uniform_int_distribution<std::size_t> pick{0, KEY_ALPHABET.size() - 1};
    while (true) {
        std::string key;
        for (std::size_t i = 0; i < KEY_LENGTH; ++i) {
            key += KEY_ALPHABET[pick(random)];
        }
        // Only the keys of present groups are ruled out, so that of a closed group can be drawn
        // again.
        if (!groups.contains(key)) {
            return key;
        }
    }
}

// The same text goes to the log and to the client, so callers must pass anything a client wrote
// through Quoted first. The connection stays open.
void Lobby::Fail(ConnectionId connection, FailMessage message, const std::string& text) {
    log("refused for " + ConnectionText(connection) + ": " + ToString(message) + ", " + text);
    sink.Send(connection, ServerFailMessagePacket{message, text});
}

} // namespace DevServer
