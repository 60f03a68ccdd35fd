#pragma once

#include "devserver/IPacketSink.h"
#include "protocol/objects/Event.h"
#include "protocol/objects/GroupResult.h"
#include "protocol/objects/PlayerRunResult.h"
#include "protocol/packets/GroupFinishedPacket.h"
#include "protocol/packets/GroupMemberFinishedPacket.h"
#include "protocol/packets/PlayerState.h"
#include "protocol/packets/RunStartPacket.h"
#include "support/DateTime.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace DevServer {

// One member of a group. Its slot outlives a lost connection until it rejoins
// or the slot expires.
struct Member {
    // Unique within the group, never 0, drawn at random: a rejoin names it,
    // so a stranger should not guess it as 1, 2, 3.
    std::uint16_t Identifier{0};
    std::uint16_t StartIndex{0}; // 1 … member count, in joining order
    std::string Name;
    NorvanePacketLibrary::Packets::PlayerState State{
        NorvanePacketLibrary::Packets::PlayerState::Idle};
    std::optional<ConnectionId> Connection; // nullopt while the connection is lost
    Support::DateTime LostAt;               // when Connection was lost
    // Whether the member has shown that the group's answer to its join or
    // creation reached it: it spoke in the group, or rejoined with its
    // identifier. Until then a repeat of that request stands for it.
    bool HasHeardAnswer{false};
    std::shared_ptr<NorvanePacketLibrary::Packets::Objects::PlayerRunResult> Results;
    // The end of its latest run, sent again for a repeated report.
    std::shared_ptr<NorvanePacketLibrary::Packets::GroupMemberFinishedPacket> LastFinish;
};

// The run under way: one member, a fixed number of flags, a time limit.
struct Run {
    std::uint16_t RunnerIdentifier{0};
    std::uint8_t TargetCount{0};
    float TimeLimit{0.0F}; // seconds
    Support::DateTime StartedAt;
    // When the runner's connection was first lost during the run: the run
    // may have ended at any moment after it.
    std::optional<Support::DateTime> LostAt;
    // Sent again to a runner who rejoins during its run.
    std::shared_ptr<NorvanePacketLibrary::Packets::RunStartPacket> Start;
};

// A group playing one event: its members, its runs and its totals. Pure game
// logic; every packet goes through the sink. Not thread-safe.
class Group {
public:
    static constexpr std::size_t MAX_MEMBERS = 4;
    // Flags stand at least this far inside the area's edges, in metres.
    static constexpr float TARGET_EDGE_MARGIN = 0.2F;
    // The client's 3-2-1 before a run, which its reported time leaves out,
    // and the slack allowed for clocks and networks on top of it.
    static constexpr float COUNTDOWN_SECONDS = 3.0F;
    static constexpr float REPORT_TOLERANCE_SECONDS = 2.0F;

    Group(std::string key, std::string name, NorvanePacketLibrary::Packets::Objects::Event event,
          IPacketSink& sink, Log log);

    // Everything of the group that a restart of the server must keep, but
    // the connections: the bytes for the store.
    std::vector<std::uint8_t> Snapshot() const;
    // The group of a snapshot, with every member lost at `now`, so each has
    // its place kept for a rejoin. Fails with a ProtocolError (or
    // std::out_of_range) for bytes that are not a snapshot.
    static std::unique_ptr<Group> Restore(std::string key, std::span<const std::uint8_t> snapshot,
                                          IPacketSink& sink, Log log, Support::DateTime now);

    const std::string& Key() const { return key; }
    const std::string& Name() const { return name; }
    const NorvanePacketLibrary::Packets::Objects::Event& GetEvent() const { return event; }
    const std::vector<Member>& Members() const { return members; }
    const std::optional<Run>& CurrentRun() const { return run; }
    std::uint16_t RemovedTargets() const { return removedTargets; }
    float RunningTime() const { return runningTime; } // seconds used by all runs
    bool IsFull() const { return members.size() >= MAX_MEMBERS; }
    bool IsEmpty() const { return members.empty(); }
    bool IsFinished() const { return finishedPacket != nullptr; }
    // The group removed its target count or used its time limit.
    bool IsChallengeOver() const;
    // A run under way or a lost member's kept place: something that time alone
    // can end. Without one, the lobby's tick has nothing to do for the group.
    bool HasDeadline() const;
    const Member* FindMember(ConnectionId connection) const;

    // Adds a member (the group must not be full), sends it the group and tells
    // the others.
    const Member& Join(ConnectionId connection, std::string playerName, std::mt19937& random);
    // Gives a lost member its slot back on a new connection and sends it what
    // it may have missed: the group, then its own run if it is running, the
    // end of its run if that is the group's latest news, and the results
    // when the group has finished. False when the group has no member with
    // this identifier and this name. A member still held by another
    // connection (a line that died without a close looks alive for a while)
    // moves to the new one, and `replaced` names the old one, which the
    // caller closes.
    bool Rejoin(std::uint16_t identifier, const std::string& playerName, ConnectionId connection,
                std::optional<ConnectionId>* replaced = nullptr);
    // A repeat of a join or creation whose answer went with a lost
    // connection: a lost member of that name that never showed it heard
    // its answer gets its place back on the new connection, as a rejoin
    // would. Its identifier, or nullopt when no member waits so.
    std::optional<std::uint16_t> TakeUnansweredPlace(const std::string& playerName,
                                                     ConnectionId connection);
    // Resends the group to a member, for a repeated request.
    void SendInformation(const Member& member);
    // The member's connection is gone; its slot stays, and so does a run it
    // is doing.
    void Lose(ConnectionId connection, Support::DateTime now);
    // The member leaves for good; the others are told and move up.
    void Leave(std::uint16_t identifier, Support::DateTime now);
    // Lost members whose slot has been kept for `keepTime` or longer, or for
    // `unansweredKeepTime` when the member never showed it heard its answer.
    std::vector<std::uint16_t> ExpiredSlots(Support::DateTime now, Support::TimeSpan keepTime,
                                            Support::TimeSpan unansweredKeepTime) const;

    // Stores the member's state and echoes it to every member, the sender too.
    void ChangeState(ConnectionId connection, NorvanePacketLibrary::Packets::PlayerState state);
    // The runner's report at `now`. The time is held within the run's limit,
    // and to at least the time the server saw pass since the run started
    // (until the runner's connection was lost, if it was) less the countdown
    // and a tolerance; the count within the flags it was given. False when
    // the connection is not running or the time is not finite. A report of a
    // member who is not running gets its latest run's finish again (true), so
    // a client that reconnected hears it.
    bool FinishRun(ConnectionId connection, float time, std::uint8_t removedTargets,
                   Support::DateTime now);
    // Ends a run whose report is `grace` overdue as if it used its whole limit
    // with nothing removed. Returns whether it did.
    bool EndOverdueRun(Support::DateTime now, Support::TimeSpan grace);
    // When every connected member is ready and nothing runs, starts the run of
    // the next connected member in start order. Returns whether it did.
    bool TryStartRun(Support::DateTime now, std::mt19937& random);
    // Sends every member the results; later rejoiners get them too.
    void Finish(
        NorvanePacketLibrary::Packets::ListPtr<NorvanePacketLibrary::Packets::Objects::GroupResult>
            highScores);

private:
    // A member of that name whose connection is lost before it showed it
    // heard the answer to its join or creation: the one a repeat of that
    // request from a new connection stands for. nullptr when none.
    const Member* FindUnanswered(const std::string& playerName) const;
    // The member's place on `connection`, with what it may have missed.
    void Reattach(Member& member, ConnectionId connection);
    Member* FindByConnection(ConnectionId connection);
    Member* FindByIdentifier(std::uint16_t identifier);
    std::uint16_t NewIdentifier(std::mt19937& random) const;
    void EndRun(float time, std::uint8_t removed);
    void Broadcast(const NorvanePacketLibrary::Packets::BasePacket& packet,
                   const Member* except = nullptr);

    std::string key;
    std::string name;
    NorvanePacketLibrary::Packets::Objects::Event event;
    IPacketSink& sink;
    Log log;
    std::vector<Member> members; // ordered by StartIndex
    // Results of members who ran and left before the end still belong to the
    // group's; the latest MAX_DEPARTED_RESULTS, so the results fit one frame.
    static constexpr std::size_t MAX_DEPARTED_RESULTS = 8;
    std::vector<std::shared_ptr<NorvanePacketLibrary::Packets::Objects::PlayerRunResult>>
        departedResults;
    std::uint16_t lastRunnerStartIndex{0}; // 0 before the first run
    std::uint16_t removedTargets{0};
    float runningTime{0.0F};
    std::optional<Run> run;
    std::shared_ptr<NorvanePacketLibrary::Packets::GroupFinishedPacket> finishedPacket;
    // The end of the latest run, until the next run starts.
    std::shared_ptr<NorvanePacketLibrary::Packets::GroupMemberFinishedPacket> latestFinish;
};

} // namespace DevServer
