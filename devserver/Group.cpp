/*
 * Runs one event for a small group whose connected members take turns at runs. TryStartRun picks
 * the next runner and sends the start. FinishRun, EndOverdueRun and Leave all end a run through
 * EndRun, which adds to the group's target and time totals. The group does not move on by itself:
 * the caller calls TryStartRun after a change that could allow a run, and Finish once the
 * challenge is over. Start, finish and result packets are kept after sending, so that Reattach can
 * replay them to a member who comes back on a new connection.
 */
#include "devserver/Group.h"

#include "protocol/objects/Target.h"
#include "protocol/packets/EnumNames.h"
#include "protocol/packets/GroupInformationPacket.h"
#include "protocol/packets/GroupMemberFinishedPacket.h"
#include "protocol/packets/GroupMemberStatePacket.h"
#include "protocol/packets/RunStartPacket.h"
#include "protocol/packets/UpdateGroupSizePacket.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace DevServer {

using namespace NorvanePacketLibrary::Packets;
using Objects::GroupResult;
using Objects::PlayerRunResult;
using Objects::Target;

namespace {

// Negative when `to` lies before `from`; the callers that book the result as run time clamp it
// first.
float SecondsBetween(Support::DateTime from, Support::DateTime to) {
    return std::chrono::duration<float>(to - from).count();
}

// A coordinate within [margin, size - margin], or the middle of an area too
// narrow for the margins.
float InsideArea(float size, std::mt19937& random) {
    // A side of 1.0 gives 0.2 to 0.8, and a side of 0.3 gives its middle, 0.15. Without the check
    // the narrow side would hand the distribution a lower bound above its upper one, which it does
    // not allow.
    const float margin = Group::TARGET_EDGE_MARGIN;
    if (size <= 2.0F * margin) {
        return size / 2.0F;
    }
    return std::uniform_real_distribution<float>{margin, size - margin}(random);
}

// Scales a draw from 0 to 1 instead of passing the bounds to the distribution, so equal or even
// swapped bounds still give a value between them.
float Between(float low, float high, std::mt19937& random) {
    return low + (high - low) * std::uniform_real_distribution<float>{0.0F, 1.0F}(random);
}

} // namespace

// The sink is held by reference and must outlive the group.
Group::Group(std::string key, std::string name, Objects::Event event, IPacketSink& sink, Log log)
    : key{std::move(key)}
    , name{std::move(name)}
    , event{std::move(event)}
    , sink{sink}
    , log{std::move(log)} {}

// The time can pass its limit, because a run gets its full length however little group time is
// left: with a limit of 600 s and 590 s used, a 60 s run may end at 650 s. The targets cannot,
// since TryStartRun hands out no more than are missing.
bool Group::IsChallengeOver() const {
    return removedTargets >= event.GroupTargetCount ||
           runningTime >= static_cast<float>(event.GroupTimeLimit);
}

bool Group::HasDeadline() const {
    return run.has_value() || std::any_of(members.begin(), members.end(),
                                          [](const Member& m) { return !m.Connection; });
}

// A lost member holds no connection and so matches none. The pointer leads into the member list
// and is good only until the next Join or Leave.
const Member* Group::FindMember(ConnectionId connection) const {
    const auto found = std::find_if(members.begin(), members.end(),
                                    [&](const Member& m) { return m.Connection == connection; });
    return found == members.end() ? nullptr : &*found;
}

// With two such members of the same name, the one who joined first is found.
const Member* Group::FindUnanswered(const std::string& playerName) const {
    const auto found = std::find_if(members.begin(), members.end(), [&](const Member& m) {
        return !m.Connection && !m.HasHeardAnswer && m.Name == playerName;
    });
    return found == members.end() ? nullptr : &*found;
}

// The cast takes off only the const that as_const put on for sharing the search.
Member* Group::FindByConnection(ConnectionId connection) {
    return const_cast<Member*>(std::as_const(*this).FindMember(connection));
}

// Finds lost members too, unlike the search by connection.
Member* Group::FindByIdentifier(std::uint16_t identifier) {
    const auto found = std::find_if(members.begin(), members.end(),
                                    [&](const Member& m) { return m.Identifier == identifier; });
    return found == members.end() ? nullptr : &*found;
}

std::uint16_t Group::NewIdentifier(std::mt19937& random) const {
    // 0 means "first join" in a join request, so it is never handed out; of
    // 65535 values at most MAX_MEMBERS are taken, so a draw rarely repeats.
    std::uniform_int_distribution<std::uint16_t> pick{1, 65535};
    while (true) {
        const std::uint16_t identifier = pick(random);
        if (std::none_of(members.begin(), members.end(),
                         [&](const Member& m) { return m.Identifier == identifier; })) {
            return identifier;
        }
    }
}

const Member& Group::Join(ConnectionId connection, std::string playerName, std::mt19937& random) {
    Member member;
    member.Identifier = NewIdentifier(random);
    // Leave closes gaps in the numbering, so the count plus one is always free and keeps the list
    // in start order.
    member.StartIndex = static_cast<std::uint16_t>(members.size() + 1);
    member.Name = std::move(playerName);
    member.Connection = connection;
    // Built from member.Name, because playerName has been moved from by now.
    member.Results = std::make_shared<PlayerRunResult>(member.Name);
    members.push_back(std::move(member));
    // Taken after push_back, which may move the whole list and leave earlier pointers to members
    // dangling.
    const Member& joined = members.back();

    // The newcomer is already in the list it receives here, so the size update below leaves it
    // out.
    SendInformation(joined);
    Broadcast(UpdateGroupSizePacket{joined.Name, joined.Identifier, joined.StartIndex, false},
              &joined);
    return joined;
}

bool Group::Rejoin(std::uint16_t identifier, const std::string& playerName, ConnectionId connection,
                   std::optional<ConnectionId>* replaced) {
    // The key, the identifier and the name are all a rejoin shows: members
    // see each other's identifiers, so one of them can still take another
    // member's place. Closing that needs a secret handed out with the place,
    // which the packets do not carry.
    Member* member = FindByIdentifier(identifier);
    if (member == nullptr || member->Name != playerName) {
        return false;
    }
    // Has to happen before Reattach overwrites the old connection. For a member who was already
    // lost this stores nullopt, so the caller has nothing to close.
    if (replaced != nullptr && member->Connection != connection) {
        *replaced = member->Connection;
    }
    member->HasHeardAnswer = true; // it knows its identifier
    Reattach(*member, connection);
    return true;
}

std::optional<std::uint16_t> Group::TakeUnansweredPlace(const std::string& playerName,
                                                        ConnectionId connection) {
    const Member* unanswered = FindUnanswered(playerName);
    if (unanswered == nullptr) {
        return std::nullopt;
    }
    Member& member = *FindByIdentifier(unanswered->Identifier);
    // HasHeardAnswer stays false: if this connection is lost as well before the member speaks,
    // another repeat still finds the place.
    Reattach(member, connection);
    return member.Identifier;
}

void Group::Reattach(Member& member, ConnectionId connection) {
    // The run's own LostAt is not cleared here, since FinishRun still needs the moment of the
    // first loss.
    member.Connection = connection;
    SendInformation(member);
    // The group goes out first, so the client knows the members before a packet refers to one by
    // identifier. The finish is matched by pointer: EndRun stores the same packet in both places,
    // so equality means that this member did the latest run. TryStartRun clears latestFinish,
    // which keeps an old finish from being replayed during someone else's run.
    if (run && run->RunnerIdentifier == member.Identifier) {
        sink.Send(connection, *run->Start);
    } else if (latestFinish && latestFinish == member.LastFinish) {
        sink.Send(connection, *latestFinish);
    }
    if (finishedPacket) {
        sink.Send(connection, *finishedPacket);
    }
}

void Group::SendInformation(const Member& member) {
    if (!member.Connection) {
        return;
    }
    std::vector<std::shared_ptr<GroupInformationPacket::PlayerModel>> players;
    for (const Member& m : members) {
        players.push_back(std::make_shared<GroupInformationPacket::PlayerModel>(
            m.Name, m.Identifier, m.StartIndex, m.State));
    }
    // Carries the receiver's own identifier, so it is built for one member at a time and cannot be
    // broadcast.
    const GroupInformationPacket information{name,
                                             key,
                                             event.GroupTargetCount,
                                             static_cast<float>(event.GroupTimeLimit),
                                             players,
                                             removedTargets,
                                             runningTime,
                                             member.Identifier,
                                             std::make_shared<Objects::Vector2>(*event.AreaSize)};
    sink.Send(*member.Connection, information);
}

void Group::Lose(ConnectionId connection, Support::DateTime now) {
    // When a rejoin has moved the member to a new connection, the late loss of the old one finds
    // nobody here and leaves the place alone.
    Member* member = FindByConnection(connection);
    if (member == nullptr) {
        return;
    }
    member->Connection.reset();
    member->LostAt = now;
    // Only the first loss counts. If the runner drops at 10 s, returns and drops again at 40 s,
    // the run may have ended as early as 10 s, and a later mark would force too long a time on its
    // report.
    if (run && run->RunnerIdentifier == member->Identifier && !run->LostAt) {
        run->LostAt = now;
    }
    // A run goes on without its connection: the player is still running and
    // the client reconnects by itself, rejoins and reports. A runner who does
    // not come back is ended by the report's deadline or the slot's expiry.
}

void Group::Leave(std::uint16_t identifier, Support::DateTime now) {
    const auto found = std::find_if(members.begin(), members.end(),
                                    [&](const Member& m) { return m.Identifier == identifier; });
    if (found == members.end()) {
        return;
    }
    // The run ends while the member is still in the list, because EndRun looks it up to credit the
    // time to its results. The time so far counts against the group, with no targets removed.
    if (run && run->RunnerIdentifier == identifier) {
        log("run of " + Quoted(found->Name) + " in group " + key + " ended: member left");
        EndRun(std::clamp(SecondsBetween(run->StartedAt, now), 0.0F, run->TimeLimit), 0);
    }
    // A copy, since the erase below invalidates `found` while the leaver's index and name are
    // still needed.
    const Member leaver = *found;
    if (leaver.Results->RunCount > 0) {
        departedResults.push_back(leaver.Results);
        if (departedResults.size() > MAX_DEPARTED_RESULTS) {
            departedResults.erase(departedResults.begin());
        }
    }
    members.erase(found);
    // When member 2 of 4 leaves, 3 and 4 become 2 and 3.
    for (Member& m : members) {
        if (m.StartIndex > leaver.StartIndex) {
            --m.StartIndex;
        }
    }
    // Keeps the turn order: whoever followed the last runner still goes next.
    if (leaver.StartIndex <= lastRunnerStartIndex && lastRunnerStartIndex > 0) {
        // If 2 ran last and 1 leaves, the mark drops to 1 and the former 3, now 2, is next. The
        // same holds if 2 itself leaves.
        --lastRunnerStartIndex;
    }
    Broadcast(UpdateGroupSizePacket{leaver.Name, leaver.Identifier, leaver.StartIndex, true});
}

// Only names the slots; the caller passes each to Leave, which erases from the list walked here.
std::vector<std::uint16_t> Group::ExpiredSlots(Support::DateTime now, Support::TimeSpan keepTime,
                                               Support::TimeSpan unansweredKeepTime) const {
    std::vector<std::uint16_t> expired;
    for (const Member& m : members) {
        if (!m.Connection && now - m.LostAt >= (m.HasHeardAnswer ? keepTime : unansweredKeepTime)) {
            expired.push_back(m.Identifier);
        }
    }
    return expired;
}

void Group::ChangeState(ConnectionId connection, PlayerState state) {
    Member* member = FindByConnection(connection);
    if (member == nullptr) {
        return;
    }
    member->HasHeardAnswer = true;
    // Stored as sent, even from a runner: whether a run is under way depends on `run`, not on this
    // state.
    member->State = state;
    Broadcast(GroupMemberStatePacket{state, member->Identifier});
}

bool Group::FinishRun(ConnectionId connection, float time, std::uint8_t removed,
                      Support::DateTime now) {
    Member* member = FindByConnection(connection);
    // A NaN would pass through the clamp below and spoil the group's running time for good.
    if (member == nullptr || !std::isfinite(time)) {
        return false;
    }
    member->HasHeardAnswer = true;
    if (!run || run->RunnerIdentifier != member->Identifier) {
        // A report repeated after a reconnect, whose answer may have gone with
        // the old connection: the same answer again, not a second run.
        if (member->LastFinish) {
            sink.Send(connection, *member->LastFinish);
            // The results, which the rejoin sent before the client was
            // back in the waiting room to take them.
            if (finishedPacket) {
                sink.Send(connection, *finishedPacket);
            }
            return true;
        }
        return false;
    }
    // For a runner who lost its connection the clock stops at that loss, even if it has rejoined
    // since.
    const float seen = SecondsBetween(run->StartedAt, run->LostAt.value_or(now));
    // A report 45 s after the start counts as at least 45 - 3 - 2 = 40 s, so a claimed 12 s
    // becomes 40 s and a claimed 42 s stands. The floor is itself held to the limit, because the
    // clamp below needs its lower bound no higher than its upper one.
    const float floor =
        std::clamp(seen - COUNTDOWN_SECONDS - REPORT_TOLERANCE_SECONDS, 0.0F, run->TimeLimit);
    EndRun(std::clamp(time, floor, run->TimeLimit), std::min(removed, run->TargetCount));
    return true;
}

// StartedAt lies before the client's countdown, so the grace has to cover those seconds too. With
// a 60 s limit and 10 s of grace the run ends 70 s after its start, but is booked as 60 s.
bool Group::EndOverdueRun(Support::DateTime now, Support::TimeSpan grace) {
    if (!run || SecondsBetween(run->StartedAt, now) <
                    run->TimeLimit + std::chrono::duration<float>(grace).count()) {
        return false;
    }
    log("run in group " + key + " ended: no report within its time limit");
    EndRun(run->TimeLimit, 0);
    return true;
}

// Needs a run under way. The time comes by value, as callers take it from the run that is reset
// here.
void Group::EndRun(float time, std::uint8_t removed) {
    // Copied out before the reset, for the lookup and the packet.
    const std::uint16_t runner = run->RunnerIdentifier;
    const auto finish = std::make_shared<GroupMemberFinishedPacket>(runner, removed, time);
    run.reset();
    latestFinish = finish;
    removedTargets = static_cast<std::uint16_t>(removedTargets + removed);
    runningTime += time;
    if (Member* member = FindByIdentifier(runner)) {
        member->LastFinish = finish;
        member->Results->AddRunTime(time);
        // Back in the waiting room; clients do not repeat Ready after a run.
        if (member->State == PlayerState::Running) {
            // Without this TryStartRun would wait for a Ready that does not come. Another state,
            // sent during the run, is kept.
            member->State = PlayerState::Ready;
        }
    }
    Broadcast(*finish);
    log("run finished in group " + key + ": member " + std::to_string(runner) + " removed " +
        std::to_string(removed) + " in " + std::to_string(time) + " s; group " +
        std::to_string(removedTargets) + "/" + std::to_string(event.GroupTargetCount) +
        " targets, " + std::to_string(runningTime) + "/" + std::to_string(event.GroupTimeLimit) +
        " s");
}

// The caller may try after any change; each condition that is not met returns before anything is
// altered.
bool Group::TryStartRun(Support::DateTime now, std::mt19937& random) {
    if (IsFinished() || run || IsChallengeOver()) {
        return false;
    }
    const Member* next = nullptr;
    bool hasConnected = false;
    for (const Member& m : members) {
        // Lost members neither hold up the others nor get a turn, while one connected member who
        // is not ready stops the start.
        if (!m.Connection) {
            continue;
        }
        if (m.State != PlayerState::Ready) {
            return false;
        }
        hasConnected = true;
        // Members are ordered by StartIndex: the first after the last runner,
        // else the first of all.
        if (next == nullptr ||
            (next->StartIndex <= lastRunnerStartIndex && m.StartIndex > lastRunnerStartIndex)) {
            // With 2 as the last runner and 1, 3 and 4 connected, 1 is taken first, 3 replaces it,
            // and 4 does not replace 3. With 4 as the last runner, 1 stays and the turns begin
            // again.
            next = &m;
        }
    }
    if (!hasConnected) {
        return false;
    }
    Member* runner = FindByIdentifier(next->Identifier);

    // Above zero, since IsChallengeOver was false. With 4 missing and a run limit of 10, the run
    // gets 4 flags.
    const auto missing = static_cast<std::uint16_t>(event.GroupTargetCount - removedTargets);
    const auto count =
        static_cast<std::uint8_t>(std::min<std::uint16_t>(event.RunTargetLimit, missing));
    std::vector<std::shared_ptr<Target>> targets;
    for (std::uint8_t i = 0; i < count; ++i) {
        // Positions count from the area's corner 0: x across the width, z along
        // the length, y the height above the floor.
        const float x = InsideArea(event.AreaSize->X, random);
        const float z = InsideArea(event.AreaSize->Y, random);
        // Drawn after z though passed before it; changing the order of the draws changes the
        // positions a given seed yields.
        const float y = Between(event.MinTargetHeight, event.MaxTargetHeight, random);
        targets.push_back(std::make_shared<Target>(x, y, z));
    }
    const auto start = std::make_shared<RunStartPacket>(static_cast<float>(event.RunTimeLimit),
                                                        runner->Identifier, targets);
    run = Run{runner->Identifier, count, start->MaxCompletionTime, now, std::nullopt, start};
    // Each member's LastFinish stays, so FinishRun can still answer a repeated report from an
    // earlier runner.
    latestFinish.reset();
    lastRunnerStartIndex = runner->StartIndex;
    // Set without a state packet; the start packet names the runner.
    runner->State = PlayerState::Running;
    Broadcast(*start);
    log("run started in group " + key + ": " + Quoted(runner->Name) + " (member " +
        std::to_string(runner->Identifier) + "), " + std::to_string(count) + " targets, " +
        std::to_string(event.RunTimeLimit) + " s");
    return true;
}

void Group::Finish(ListPtr<GroupResult> highScores) {
    auto results = std::make_shared<List<PlayerRunResult>>();
    // Lost members are included, as their places are still kept.
    for (const Member& m : members) {
        results->push_back(m.Results);
    }
    results->insert(results->end(), departedResults.begin(), departedResults.end());
    // Storing the packet is also what makes IsFinished true, which bars further runs.
    finishedPacket = std::make_shared<GroupFinishedPacket>(
        std::move(results), std::move(highScores), runningTime, removedTargets);
    Broadcast(*finishedPacket);
    log("group " + key + " " + Quoted(name) + " finished: " + std::to_string(removedTargets) + "/" +
        std::to_string(event.GroupTargetCount) + " targets in " + std::to_string(runningTime) +
        " s");
}

// `except` is compared by address, so it must point into the member list and not to a copy.
void Group::Broadcast(const BasePacket& packet, const Member* except) {
    // Join keeps a group within MAX_MEMBERS; should that ever change, the
    // packet still reaches everyone, in more than one call.
    std::array<ConnectionId, MAX_MEMBERS> connections{};
    std::size_t count = 0;
    for (const Member& m : members) {
        if (m.Connection && &m != except) {
            connections[count++] = *m.Connection;
            if (count == connections.size()) {
                sink.Broadcast(connections, packet);
                count = 0;
            }
        }
    }
    // Skips the call when nobody is connected or the last full batch has already gone out.
    if (count > 0) {
        sink.Broadcast(std::span{connections}.first(count), packet);
    }
}

} // namespace DevServer
