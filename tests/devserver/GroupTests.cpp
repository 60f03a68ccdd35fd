/*
 * Drives a Group through joining, runs, lost connections, rejoining, results and restoring, and
 * checks both its state and the packets it sends. The group is given a RecordingSink, from which
 * the tests take the packets of one connection at a time; what is taken is gone, so tests empty
 * the sink before the step they examine. Time passes only when a test hands the group a later
 * moment, and random choices come from generators with fixed seeds. A member is known by a drawn
 * identifier that outlives its connection, while most calls name the connection, so the fixture
 * keeps identifiers and names by order of joining.
 */
#include "TestSupport.h"
#include "devserver/Group.h"
#include "protocol/packets/EnumNames.h"
#include "protocol/packets/GroupInformationPacket.h"
#include "protocol/packets/GroupMemberFinishedPacket.h"
#include "protocol/packets/GroupMemberStatePacket.h"
#include "protocol/packets/Packets.h"
#include "protocol/packets/RunStartPacket.h"
#include "protocol/packets/UpdateGroupSizePacket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace DevServerTests {
namespace {

using namespace NorvanePacketLibrary::Packets;
using DevServer::Group;

// A group of the test event. Member n joined n-th, on connection n; Id(n) is
// the identifier the group drew for it.
class GroupTest : public ::testing::Test {
protected:
    // Members must join in the order of their numbers, since the position in the two lists is the
    // member number.
    void Join(DevServer::ConnectionId connection, const std::string& name) {
        identifiers.push_back(group.Join(connection, name, random).Identifier);
        names.push_back(name);
    }
    std::uint16_t Id(int member) const { return identifiers.at(static_cast<std::size_t>(member)); }
    // Uses the name given at joining, because the group wants identifier and name to match. It
    // does not lose the old connection first; tests that need that call Lose themselves.
    bool Rejoin(int member, DevServer::ConnectionId connection) {
        return group.Rejoin(Id(member), names.at(static_cast<std::size_t>(member)), connection);
    }

    // Members P1 … P<count>, ready.
    void AddReadyMembers(int count) {
        for (int i = 1; i <= count; ++i) {
            Join(static_cast<DevServer::ConnectionId>(i), "P" + std::to_string(i));
        }
        // A separate loop, so that everyone has joined before the first member is ready.
        for (int i = 1; i <= count; ++i) {
            group.ChangeState(static_cast<DevServer::ConnectionId>(i), PlayerState::Ready);
        }
        // Throws away the packets caused by joining and getting ready, so that later checks count
        // only what the test itself sets off.
        for (int i = 1; i <= count; ++i) {
            sink.Take(static_cast<DevServer::ConnectionId>(i));
        }
    }

    // Starts the next run and returns its runner's member number (0 if none started).
    int StartRun() {
        if (!group.TryStartRun(now, random)) {
            return 0;
        }
        // The group names its runner by identifier, and the position in the list turns that back
        // into a member number. No drawn identifier is 0, so the placeholder at position 0 cannot
        // be mistaken for a runner.
        const auto found =
            std::find(identifiers.begin(), identifiers.end(), group.CurrentRun()->RunnerIdentifier);
        return static_cast<int>(found - identifiers.begin());
    }

    // Declared before group, because members are initialised in order of declaration and the group
    // is given this sink at construction.
    RecordingSink sink;
    // Stands still unless a test moves it, so a run normally starts and finishes at the same
    // moment.
    Support::DateTime now{StartTime()};
    std::mt19937 random{7};
    Group group{"ABCDEF", "Runners", MakeEvent("Test", -1, 1), sink, [](const std::string&) {}};
    // Position 0 is a filler in both lists, so that member n is found at position n and 0 is free
    // to mean that no run started.
    std::vector<std::uint16_t> identifiers{0};
    std::vector<std::string> names{""};
};

TEST_F(GroupTest, JoinersGetTheGroupAndTheOthersHearOfThem) {
    Join(1, "Ann");
    const auto annInfo = sink.TakeOf<GroupInformationPacket>(1);
    ASSERT_EQ(annInfo.size(), 1U);
    EXPECT_EQ(annInfo[0]->LocalPlayerIdentifier, Id(1));

    Join(2, "Bob");
    const auto bobInfo = sink.TakeOf<GroupInformationPacket>(2);
    ASSERT_EQ(bobInfo.size(), 1U);
    const GroupInformationPacket& info = *bobInfo[0];
    EXPECT_EQ(info.DisplayName, "Runners");
    EXPECT_EQ(info.GroupKey, "ABCDEF");
    EXPECT_EQ(info.TargetCount, 6);
    EXPECT_EQ(info.TimeLimit, 300.0F);
    EXPECT_EQ(info.LocalPlayerIdentifier, Id(2));
    EXPECT_EQ(info.AreaSize->X, 3.0F);
    EXPECT_EQ(info.AreaSize->Y, 2.0F);
    ASSERT_EQ(info.PlayerData->size(), 2U);
    EXPECT_EQ((*info.PlayerData)[0]->Name, "Ann");
    // Places count from 1, so the second to join has StartIndex 2 at position 1 of the list.
    EXPECT_EQ((*info.PlayerData)[1]->StartIndex, 2);

    const auto joined = sink.TakeOf<UpdateGroupSizePacket>(1);
    // Exactly one: Ann hears of Bob, but got no such packet for her own joining.
    ASSERT_EQ(joined.size(), 1U);
    EXPECT_EQ(joined[0]->Name, "Bob");
    EXPECT_EQ(joined[0]->Identifier, Id(2));
    EXPECT_EQ(joined[0]->JoinOrLeft, UpdateGroupSizePacket::JoinOrLeftGroup::Joined);
    EXPECT_TRUE(sink.Take(2).empty()); // nothing about itself
}

// A rejoin names the identifier: a stranger must not guess it as 1, 2, 3.
TEST(GroupIdentifierTest, IdentifiersAreDrawnAtRandomAmongTheFreeOnes) {
    RecordingSink sink;
    // Shared by all the groups, so each draws on from where the last one stopped. A generator made
    // anew inside the loop would give every group the same first identifier.
    std::mt19937 random{11};
    std::set<std::uint16_t> firsts;
    for (int g = 0; g < 200; ++g) {
        Group group{"ABCDEF", "Runners", MakeEvent("Test", -1, 1), sink, [](const std::string&) {}};
        std::set<std::uint16_t> drawn;
        for (DevServer::ConnectionId c = 1; c <= Group::MAX_MEMBERS; ++c) {
            const std::uint16_t identifier = group.Join(c, "P", random).Identifier;
            EXPECT_NE(identifier, 0);
            drawn.insert(identifier);
        }
        // A set drops duplicates, so the full size shows that no two members of a group share an
        // identifier.
        EXPECT_EQ(drawn.size(), Group::MAX_MEMBERS);
        firsts.insert(group.Members()[0].Identifier);
    }
    // Identifiers handed out in sequence would leave a single value here. A few repeats among 200
    // groups are allowed, since separate groups may draw the same number by chance.
    EXPECT_GT(firsts.size(), 190U);
}

TEST_F(GroupTest, RunsGoInStartOrderAndALeaveKeepsTheTurn) {
    AddReadyMembers(3);
    EXPECT_EQ(StartRun(), 1);
    EXPECT_EQ(StartRun(), 0); // one run at a time
    ASSERT_TRUE(group.FinishRun(1, 10.0F, 1, now));
    EXPECT_EQ(StartRun(), 2);
    ASSERT_TRUE(group.FinishRun(2, 10.0F, 1, now));

    // Member 1 leaves: member 3 moves up to place 2 and is still next.
    group.Leave(Id(1), now);
    // The turn had reached place 3 when member 1 left. Member 3 now stands at place 2, so the turn
    // has to move down with it; otherwise the next run would miss member 3.
    EXPECT_EQ(group.Members()[1].Identifier, Id(3));
    EXPECT_EQ(group.Members()[1].StartIndex, 2);
    const auto left = sink.TakeOf<UpdateGroupSizePacket>(3);
    ASSERT_EQ(left.size(), 1U);
    EXPECT_EQ(left[0]->JoinOrLeft, UpdateGroupSizePacket::JoinOrLeftGroup::Left);
    EXPECT_EQ(left[0]->Identifier, Id(1));
    EXPECT_EQ(StartRun(), 3);
    ASSERT_TRUE(group.FinishRun(3, 10.0F, 1, now));
    // After the last place the turn wraps round to the first, which member 2 now holds. The three
    // runs so far removed 3 of 6 targets, so the challenge is still open.
    EXPECT_EQ(StartRun(), 2);
}

TEST_F(GroupTest, ARunWaitsForEveryConnectedMemberButNotForLostOnes) {
    Join(1, "Ann");
    Join(2, "Bob");
    group.ChangeState(1, PlayerState::Ready);
    EXPECT_EQ(StartRun(), 0);
    group.ChangeState(2, PlayerState::Scanning);
    EXPECT_EQ(StartRun(), 0);
    // Bob keeps his place but no longer holds up the others, although his last state was not
    // Ready.
    group.Lose(2, now);
    EXPECT_EQ(StartRun(), 1);
}

TEST_F(GroupTest, StateChangesAreEchoedToEveryMemberWithTheSender) {
    Join(1, "Ann");
    Join(2, "Bob");
    sink.Take(1);
    sink.Take(2);
    // The sender is among the receivers, and the packet names it by identifier, not by connection.
    group.ChangeState(2, PlayerState::Scanning);
    for (const DevServer::ConnectionId connection : {1U, 2U}) {
        const auto states = sink.TakeOf<GroupMemberStatePacket>(connection);
        ASSERT_EQ(states.size(), 1U) << "connection " << connection;
        EXPECT_EQ(states[0]->PlayerID, Id(2));
        EXPECT_EQ(states[0]->State, PlayerState::Scanning);
    }
}

TEST_F(GroupTest, TargetsStandInsideTheAreaWithinTheHeights) {
    AddReadyMembers(1);
    // Positions are random, so many runs are tried. Each takes 1 s and removes nothing, so after
    // 50 runs the group is at 50 of 300 s and 0 of 6 targets, and the challenge never ends early.
    for (int run = 0; run < 50; ++run) {
        ASSERT_EQ(StartRun(), 1);
        const auto starts = sink.TakeOf<RunStartPacket>(1);
        ASSERT_EQ(starts.size(), 1U);
        EXPECT_EQ(starts[0]->MaxCompletionTime, 60.0F);
        ASSERT_EQ(starts[0]->Targets->size(), 4U);
        for (const auto& target : *starts[0]->Targets) {
            // Counted from corner 0 of the 3 x 2 m area.
            EXPECT_GE(target->Position->X, 0.2F);
            // Targets keep 0.2 m from the edges: 3 - 0.2 = 2.8 along X and 2 - 0.2 = 1.8 along Z.
            // Y is the height, so the area's Y size bounds the target's Z.
            EXPECT_LE(target->Position->X, 2.8F);
            EXPECT_GE(target->Position->Z, 0.2F);
            EXPECT_LE(target->Position->Z, 1.8F);
            EXPECT_GE(target->Position->Y, 0.8F);
            EXPECT_LE(target->Position->Y, 1.6F);
        }
        ASSERT_TRUE(group.FinishRun(1, 1.0F, 0, now));
    }
}

TEST_F(GroupTest, ALastRunGetsOnlyTheMissingTargets) {
    AddReadyMembers(1);
    StartRun();
    ASSERT_TRUE(group.FinishRun(1, 10.0F, 4, now));
    StartRun();
    const auto starts = sink.TakeOf<RunStartPacket>(1);
    ASSERT_EQ(starts.size(), 2U);
    // A run gets the smaller of its own limit and what the group still lacks: 4 of 6 in the first
    // run, then 2.
    EXPECT_EQ(starts[1]->Targets->size(), 2U); // 6 - 4
}

TEST(GroupReportTest, ReportsAreHeldWithinTheRunsLimitsAndTheTimeTheServerSaw) {
    RecordingSink sink;
    std::mt19937 random{7};
    auto event = MakeEvent("Long", -1, 1);
    event.GroupTargetCount = 100; // so that every run gets 4 targets
    event.GroupTimeLimit = 1000;
    Group group{"ABCDEF", "Runners", event, sink, [](const std::string&) {}};
    const std::uint16_t ann = group.Join(1, "Ann", random).Identifier;
    group.Join(2, "Bob", random);
    group.ChangeState(1, PlayerState::Ready);
    group.ChangeState(2, PlayerState::Ready);
    struct Case {
        // What the runner claims; the Held fields are what the group should count instead.
        float Time;
        std::uint8_t Removed;
        int SecondsAfterStart; // when the report arrives
        float HeldTime;
        std::uint8_t HeldRemoved;
    };
    // The held time is at least the time since the start less 5 s, and stays between 0 and the run
    // limit of 60 s. In the first case 46 - 5 = 41, so 42.5 stands; after 30 s a claim of 0
    // becomes 25; after 500 s the bound of 495 is itself cut to 60. Removed targets are cut to the
    // 4 that were handed out, so 200 becomes 4.
    const std::vector<Case> cases{
        {42.5F, 3, 46, 42.5F, 3},
        {1000.0F, 200, 70, 60.0F, 4},
        {-5.0F, 0, 0, 0.0F, 0},
        // Every flag in no time, 30 s after the start: the countdown (3 s) and
        // the tolerance (2 s) are all that the report may leave out.
        {0.0F, 4, 30, 25.0F, 4},
        {-100.0F, 4, 30, 25.0F, 4},
        {0.0F, 4, 500, 60.0F, 4},
    };
    Support::DateTime now = StartTime();
    for (const Case& c : cases) {
        ASSERT_TRUE(group.TryStartRun(now, random));
        const std::uint16_t runner = group.CurrentRun()->RunnerIdentifier;
        const DevServer::ConnectionId runnerConnection = runner == ann ? 1 : 2;
        // The total grows from case to case, so the check is on the difference. All the held times
        // are multiples of a half, which floats add and subtract exactly.
        const float before = group.RunningTime();
        now = now + std::chrono::seconds{c.SecondsAfterStart};
        // Only the runner's report counts (the last runner's gets its own finish again).
        group.FinishRun(3 - runnerConnection, 1.0F, 1, now);
        // With connections 1 and 2, 3 - runnerConnection is the other member. The result of its
        // call is not checked, because it depends on whether that member has an earlier finish to
        // be sent again.
        EXPECT_TRUE(group.CurrentRun());
        EXPECT_EQ(group.RunningTime(), before);
        ASSERT_TRUE(group.FinishRun(runnerConnection, c.Time, c.Removed, now));
        const auto finished = sink.TakeOf<GroupMemberFinishedPacket>(1);
        ASSERT_FALSE(finished.empty());
        EXPECT_EQ(finished.back()->PlayerID, runner);
        // The last packet is the one that counts: if connection 1 made the stray report, its
        // repeated earlier finish may come before this one.
        EXPECT_EQ(finished.back()->Time, c.HeldTime) << c.Time << " after " << c.SecondsAfterStart;
        EXPECT_EQ(finished.back()->RemovedTargets, c.HeldRemoved);
        EXPECT_EQ(group.RunningTime() - before, c.HeldTime);
    }

    // Not finite: refused, and the run goes on for a proper report.
    ASSERT_TRUE(group.TryStartRun(now, random));
    const std::uint16_t runner = group.CurrentRun()->RunnerIdentifier;
    const DevServer::ConnectionId runnerConnection = runner == ann ? 1 : 2;
    // Infinite times are refused too, not cut to the limits as -100 and 1000 are.
    for (const float time : {std::nanf(""), INFINITY, -INFINITY}) {
        EXPECT_FALSE(group.FinishRun(runnerConnection, time, 1, now)) << time;
        EXPECT_TRUE(group.CurrentRun());
    }

    // A runner whose connection was lost may have finished any time after:
    // the server's measure stops there.
    group.Lose(runnerConnection, now + std::chrono::seconds{10});
    ASSERT_TRUE(group.Rejoin(runner, runner == ann ? "Ann" : "Bob", 9));
    ASSERT_TRUE(group.FinishRun(9, 1.0F, 1, now + std::chrono::seconds{50}));
    const auto finished = sink.TakeOf<GroupMemberFinishedPacket>(9);
    ASSERT_FALSE(finished.empty());
    EXPECT_EQ(finished.back()->Time, 5.0F);
}

TEST_F(GroupTest, ALostRunnerRunsOnRejoinsAndReportsAndARepeatedReportGetsTheSameFinish) {
    AddReadyMembers(2);
    ASSERT_EQ(StartRun(), 1);
    now = now + std::chrono::seconds{20};
    group.Lose(1, now);
    // Losing the runner does not end its run, so the others are told of no finish.
    EXPECT_TRUE(sink.TakeOf<GroupMemberFinishedPacket>(2).empty());
    EXPECT_TRUE(group.CurrentRun());
    EXPECT_EQ(StartRun(), 0); // the others wait for the lost runner

    ASSERT_TRUE(Rejoin(1, 7));
    // The run belongs to the member, so the report counts though it comes on another connection
    // than the one that started it. The group saw 20 s, so 25 s is above the lower bound and
    // stands.
    ASSERT_TRUE(group.FinishRun(7, 25.0F, 3, now));
    const auto finished = sink.TakeOf<GroupMemberFinishedPacket>(2);
    ASSERT_EQ(finished.size(), 1U);
    EXPECT_EQ(finished[0]->PlayerID, Id(1));
    EXPECT_EQ(finished[0]->RemovedTargets, 3);
    EXPECT_EQ(group.RemovedTargets(), 3);

    // The runner's answer was lost with its connection; it reports again.
    sink.Take(7);
    group.Lose(7, now);
    ASSERT_TRUE(Rejoin(1, 8));
    // The rejoin already sends the last finish. Taking it here leaves only the answer to the
    // repeated report for the next check.
    EXPECT_EQ(sink.TakeOf<GroupMemberFinishedPacket>(8).size(), 1U); // with the rejoin
    // With no run of its own under way, the member gets its stored finish again and the call
    // succeeds. Nothing is added to the totals, and the others hear nothing.
    ASSERT_TRUE(group.FinishRun(8, 25.0F, 3, now));
    const auto again = sink.TakeOf<GroupMemberFinishedPacket>(8);
    ASSERT_EQ(again.size(), 1U);
    EXPECT_EQ(again[0]->RemovedTargets, 3);
    EXPECT_EQ(group.RemovedTargets(), 3); // counted once
    EXPECT_TRUE(sink.TakeOf<GroupMemberFinishedPacket>(2).empty());
    // Member 2 has no run under way and no earlier finish to repeat, so its report is refused.
    EXPECT_FALSE(group.FinishRun(2, 1.0F, 1, now)); // never ran
    EXPECT_EQ(StartRun(), 2);

    // Another member's run since then does not change whose finish it gets.
    ASSERT_TRUE(group.FinishRun(2, 10.0F, 1, now));
    sink.Take(8);
    ASSERT_TRUE(group.FinishRun(8, 25.0F, 3, now));
    const auto own = sink.TakeOf<GroupMemberFinishedPacket>(8);
    ASSERT_EQ(own.size(), 1U);
    EXPECT_EQ(own[0]->PlayerID, Id(1));
    // 3 from member 1 and 1 from member 2; the repeated reports added nothing.
    EXPECT_EQ(group.RemovedTargets(), 4);

    // Once the group has finished, the results follow the repeated finish.
    group.Finish(std::make_shared<List<Objects::GroupResult>>());
    // Removes what Finish itself sent, so that the two packets below are the answer to the report
    // alone.
    sink.Take(8);
    ASSERT_TRUE(group.FinishRun(8, 25.0F, 3, now));
    const auto packets = sink.Take(8);
    ASSERT_EQ(packets.size(), 2U);
    EXPECT_NE(std::dynamic_pointer_cast<GroupMemberFinishedPacket>(packets[0]), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<GroupFinishedPacket>(packets[1]), nullptr);
}

// Whatever moment the connection was lost at, the rejoin brings the member up
// to date: the group, then what the group's state asks for.
TEST_F(GroupTest, ARejoinSendsWhatTheMemberMayHaveMissed) {
    AddReadyMembers(2); // runs start only when the test starts them
    // Moves member 1 from one connection to another and returns the names of the packets it then
    // gets, in order. Each call needs a connection number not used before, or older packets would
    // mix with the new ones, and its from must be the to of the call before.
    const auto rejoin = [&](DevServer::ConnectionId from, DevServer::ConnectionId to) {
        group.Lose(from, now);
        sink.Take(from);
        EXPECT_TRUE(Rejoin(1, to));
        std::vector<std::string> kinds;
        for (const auto& packet : sink.Take(to)) {
            kinds.push_back(ToString(static_cast<Packets>(packet->Id)));
        }
        return kinds;
    };
    using Kinds = std::vector<std::string>;
    EXPECT_EQ(rejoin(1, 11), (Kinds{"GroupInformation"})); // waiting

    ASSERT_EQ(StartRun(), 1);
    const auto started = sink.TakeOf<RunStartPacket>(11);
    ASSERT_EQ(started.size(), 1U);
    EXPECT_EQ(rejoin(11, 12), (Kinds{"GroupInformation", "RunStart"})); // its run
    ASSERT_TRUE(group.FinishRun(12, 10.0F, 1, now));
    EXPECT_EQ(rejoin(12, 13), (Kinds{"GroupInformation", "GroupMemberFinished"})); // reported

    ASSERT_EQ(StartRun(), 2);
    // Member 1 has an earlier finish, but it is not sent while another member's run is under way.
    EXPECT_EQ(rejoin(13, 14), (Kinds{"GroupInformation"})); // another member runs
    ASSERT_TRUE(group.FinishRun(2, 10.0F, 1, now));
    // Two targets are removed by now, so the group still lacks some and the turn can come back to
    // member 1.
    ASSERT_EQ(StartRun(), 1);
    ASSERT_TRUE(group.FinishRun(14, 10.0F, 1, now));
    group.Finish(std::make_shared<List<Objects::GroupResult>>());
    EXPECT_EQ(rejoin(14, 15),
              (Kinds{"GroupInformation", "GroupMemberFinished", "GroupFinishedPacket"}));
}

TEST_F(GroupTest, ARunWithoutReportEndsOnceOverdue) {
    AddReadyMembers(1);
    ASSERT_EQ(StartRun(), 1);
    // A run is overdue at its limit plus the grace time, 60 + 30 = 90 s, and that moment itself
    // counts: 89 s is too early, 90 s is enough.
    EXPECT_FALSE(group.EndOverdueRun(now + std::chrono::seconds{89}, std::chrono::seconds{30}));
    EXPECT_TRUE(group.EndOverdueRun(now + std::chrono::seconds{90}, std::chrono::seconds{30}));
    EXPECT_FALSE(group.CurrentRun());
    // The run is charged at its full limit of 60 s, without the 30 s of grace.
    EXPECT_EQ(group.RunningTime(), 60.0F);
    EXPECT_EQ(StartRun(), 1); // the member is ready again
}

TEST_F(GroupTest, TheChallengeIsOverAtTheTargetCountOrTheTimeLimit) {
    AddReadyMembers(1);
    for (int run = 0; run < 4; ++run) {
        ASSERT_FALSE(group.IsChallengeOver());
        StartRun();
        group.FinishRun(1, 60.0F, 0, now);
    }
    EXPECT_FALSE(group.IsChallengeOver()); // 240 of 300 s
    StartRun();
    group.FinishRun(1, 60.0F, 0, now);
    // Reaching the limit is enough: 5 x 60 = 300 s. No target was removed, so the time alone ends
    // the challenge, and no further run starts.
    EXPECT_TRUE(group.IsChallengeOver());
    EXPECT_EQ(StartRun(), 0);
}

TEST_F(GroupTest, SlotsExpireAfterTheirKeepTimeAndRejoinNeedsAKnownMember) {
    AddReadyMembers(2);
    group.Lose(2, now);
    // The slot outlasts the 10 s given last, so it is the 60 s that applies to this member.
    EXPECT_TRUE(group
                    .ExpiredSlots(now + std::chrono::seconds{59}, std::chrono::seconds{60},
                                  std::chrono::seconds{10})
                    .empty());
    // The call only lists the slot and does not free it: the same member can still rejoin below.
    EXPECT_EQ(group.ExpiredSlots(now + std::chrono::seconds{60}, std::chrono::seconds{60},
                                 std::chrono::seconds{10}),
              std::vector<std::uint16_t>{Id(2)});
    EXPECT_FALSE(group.Rejoin(Id(2), "P1", 9)); // another's name
    // The right name with a wrong identifier is refused as well. The sum is an int, hence the cast
    // back to the identifier's type.
    EXPECT_FALSE(group.Rejoin(static_cast<std::uint16_t>(Id(2) + 1), "P2", 9));
    ASSERT_TRUE(Rejoin(2, 9));
    const auto info = sink.TakeOf<GroupInformationPacket>(9);
    ASSERT_EQ(info.size(), 1U);
    EXPECT_EQ(info[0]->LocalPlayerIdentifier, Id(2));
    // The state from before the loss is kept, so the member need not report ready again.
    EXPECT_EQ((*info[0]->PlayerData)[1]->State, PlayerState::Ready);
    EXPECT_TRUE(sink.Take(1).empty()); // the others see no change
}

// A line that died without a close still holds its member when the member
// comes back on a new one: the new connection takes the place.
TEST_F(GroupTest, ARejoinWhileTheOldConnectionIsHeldMovesTheMemberAndNamesTheOld) {
    AddReadyMembers(2);
    const std::uint16_t second = group.FindMember(2)->Identifier;
    // Receives the connection that the member was moved from, so that the caller can learn which
    // one no longer holds it.
    std::optional<DevServer::ConnectionId> replaced;
    ASSERT_TRUE(group.Rejoin(second, "P2", 9, &replaced));
    EXPECT_EQ(replaced, std::optional<DevServer::ConnectionId>{2});
    EXPECT_EQ(group.FindMember(2), nullptr);
    ASSERT_NE(group.FindMember(9), nullptr);
    EXPECT_EQ(group.FindMember(9)->Identifier, second);
    EXPECT_EQ(sink.TakeOf<GroupInformationPacket>(9).size(), 1U);
    EXPECT_TRUE(sink.Take(1).empty()); // the others see no change

    // Cleared so that the 2 from the first call cannot be taken for an answer of the second.
    // Rejoining on the connection already held replaces nothing.
    replaced.reset();
    ASSERT_TRUE(group.Rejoin(second, "P2", 9, &replaced)); // a repeat on the same connection
    EXPECT_EQ(replaced, std::nullopt);
}

TEST_F(GroupTest, ResultsIncludeMembersWhoLeftAndReachLaterRejoiners) {
    AddReadyMembers(2);
    StartRun();
    group.FinishRun(1, 12.5F, 2, now);
    group.Leave(Id(1), now);
    // Member 2 is away when the group finishes, so the results can reach it only through the
    // rejoin.
    group.Lose(2, now);
    group.Finish(std::make_shared<List<Objects::GroupResult>>());
    ASSERT_TRUE(Rejoin(2, 5));
    const auto packets = sink.Take(5);
    ASSERT_EQ(packets.size(), 2U);
    const auto finished = std::dynamic_pointer_cast<GroupFinishedPacket>(packets[1]);
    ASSERT_NE(finished, nullptr);
    ASSERT_EQ(finished->PlayerRunResults->size(), 2U);
    // Members still in the group come first, then those who left, although P1 joined earlier. What
    // P1 removed still counts for the group.
    EXPECT_EQ((*finished->PlayerRunResults)[0]->PlayerName, "P2");
    EXPECT_EQ((*finished->PlayerRunResults)[1]->PlayerName, "P1");
    EXPECT_EQ((*finished->PlayerRunResults)[1]->TotalRunTime, 12.5F);
    EXPECT_EQ(finished->RemovedTargets, 2);
}

// A server that restarts finds the group as it was: members, states, totals,
// the run under way and the turn, every member lost and its place kept.
TEST_F(GroupTest, ASnapshotRestoresTheGroupWithEveryPlaceKept) {
    AddReadyMembers(3);
    ASSERT_EQ(StartRun(), 1);
    ASSERT_TRUE(group.FinishRun(1, 20.0F, 3, now));
    group.Leave(Id(3), now);
    ASSERT_EQ(StartRun(), 2);
    // Taken while member 2 is running, after one finished run and one departure, so that all of
    // these have to survive.
    const auto snapshot = group.Snapshot();

    const DevServer::Log quiet = [](const std::string&) {};
    const Support::DateTime restart = now + std::chrono::seconds{5};
    const auto restored = Group::Restore("ABCDEF", snapshot, sink, quiet, restart);
    EXPECT_EQ(restored->Name(), "Runners");
    EXPECT_EQ(restored->RemovedTargets(), 3);
    EXPECT_EQ(restored->RunningTime(), 20.0F);
    ASSERT_EQ(restored->Members().size(), 2U);
    EXPECT_EQ(restored->Members()[1].Identifier, Id(2));
    EXPECT_EQ(restored->Members()[1].State, PlayerState::Running);
    // Nobody had been lost when the snapshot was taken. Both slots are listed because restoring
    // marks every member as lost.
    EXPECT_EQ(restored
                  ->ExpiredSlots(restart + std::chrono::seconds{60}, std::chrono::seconds{60},
                                 std::chrono::seconds{60})
                  .size(),
              2U);

    // The runner comes back to its run; the first member to its last finish.
    ASSERT_TRUE(restored->Rejoin(Id(2), "P2", 21));
    const auto runnerPackets = sink.Take(21);
    // The group information, then the start of the run that was under way.
    ASSERT_EQ(runnerPackets.size(), 2U);
    EXPECT_EQ(std::dynamic_pointer_cast<RunStartPacket>(runnerPackets[1])->PlayerID, Id(2));
    ASSERT_TRUE(restored->Rejoin(Id(1), "P1", 22));
    // Member 1 had removed 3 of 6, so this run was given the remaining 3 and may report them all.
    // The total reaches 6, which ends the challenge by targets with far less than 300 s used.
    ASSERT_TRUE(restored->FinishRun(21, 15.0F, 3, restart));
    EXPECT_EQ(restored->RemovedTargets(), 6);
    EXPECT_TRUE(restored->IsChallengeOver());

    // Bytes that are not a whole snapshot restore nothing.
    for (const std::size_t cut :
         {std::size_t{0}, std::size_t{1}, snapshot.size() / 2, snapshot.size() - 1}) {
        EXPECT_ANY_THROW(Group::Restore("ABCDEF", std::span{snapshot}.first(cut), sink, quiet, now))
            << cut;
    }
    auto longer = snapshot;
    // One extra byte must fail too: a snapshot has to be used up exactly, not merely be long
    // enough.
    longer.push_back(0);
    EXPECT_ANY_THROW(Group::Restore("ABCDEF", longer, sink, quiet, now));
}

} // namespace
} // namespace DevServerTests
