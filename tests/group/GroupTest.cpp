/*
 * Checks the group model alone, without scene or connection: a Group is built from an information
 * packet and then changed by calling its update methods directly. Nearly all tests start from the
 * same four members with 5 targets removed in 30.5 s, so expected totals are sums on top of these.
 * Membership is compared through a flat list of members, while states and run values are read from
 * the player objects.
 */
#include "group/Group.h"

#include "engine/Debug.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace GroupTests {
namespace {

using NorvanePacketLibrary::Packets::GroupInformationPacket;
using NorvanePacketLibrary::Packets::GroupMemberFinishedPacket;
using NorvanePacketLibrary::Packets::PlayerState;
using NorvanePacketLibrary::Packets::UpdateGroupSizePacket;
using PlayerModel = GroupInformationPacket::PlayerModel;

// identifier → (name, start index), in list order.
struct Member {
    std::uint16_t identifier;
    std::string name;
    std::uint16_t startIndex;
    // Lets whole lists be compared with EXPECT_EQ, which covers order and length as well.
    bool operator==(const Member&) const = default;
};

// States are not copied, so a test that cares about them must look at the players. Each entry is
// dereferenced, which relies on the group holding no null players.
std::vector<Member> Members(const Group& group) {
    std::vector<Member> members;
    for (const auto& player : group.Players()) {
        members.push_back({player->Identifier, player->Name, player->StartIndex});
    }
    return members;
}

// Four members: ids 10..13 named A..D with start numbers 1..4; the local one is 11.
GroupInformationPacket FourMembers(std::uint16_t localPlayer = 11) {
    // Four different states, so a state lost or mixed up while building can show. D is Running,
    // which lets a test report D's finish without starting a run first.
    std::vector<std::shared_ptr<PlayerModel>> models{
        std::make_shared<PlayerModel>("A", 10, 1, PlayerState::Idle),
        std::make_shared<PlayerModel>("B", 11, 2, PlayerState::Scanning),
        std::make_shared<PlayerModel>("C", 12, 3, PlayerState::Ready),
        std::make_shared<PlayerModel>("D", 13, 4, PlayerState::Running)};
    return GroupInformationPacket("Runners", "KEY42", 20, 120.0F, models, 5, 30.5F, localPlayer,
                                  nullptr);
}

TEST(GroupTest, BuiltFromTheGroupInformation) {
    const Group group(FourMembers());
    EXPECT_EQ(group.GroupName, "Runners");
    EXPECT_EQ(group.GroupKey, "KEY42");
    EXPECT_EQ(group.RemovedTargets, 5);
    EXPECT_FLOAT_EQ(group.TotalRunTime, 30.5F);
    EXPECT_EQ(group.PlayerCount(), 4);
    EXPECT_EQ(Members(group),
              (std::vector<Member>{{10, "A", 1}, {11, "B", 2}, {12, "C", 3}, {13, "D", 4}}));
    EXPECT_EQ(group.Players()[3]->State, PlayerState::Running);
    ASSERT_TRUE(group.LocalPlayer);
    // The same object as in the list, so a change to the member is seen through both.
    EXPECT_EQ(group.LocalPlayer, group.GetPlayer(11));
    // The packet's member entries carry no run values; these begin at zero.
    EXPECT_EQ(group.LocalPlayer->LastRunTime, 0.0F);
    EXPECT_EQ(group.LocalPlayer->RunTargetLimit, 0);
}

TEST(GroupTest, AbsentPartsOfThePacketGiveEmptyValues) {
    // No member has identifier 99, so there is no local player, but the members are all kept.
    const Group withoutLocal(FourMembers(99));
    EXPECT_EQ(withoutLocal.LocalPlayer, nullptr);
    EXPECT_EQ(withoutLocal.PlayerCount(), 4);

    GroupInformationPacket bare; // no texts, no member list
    const Group empty(bare);
    EXPECT_EQ(empty.GroupName, "");
    EXPECT_EQ(empty.GroupKey, "");
    EXPECT_EQ(empty.PlayerCount(), 0);
    EXPECT_EQ(empty.LocalPlayer, nullptr);

    // A null entry is skipped, while a member without a name is kept with an empty one. Two
    // entries therefore give one player, {0, "", 0}, and as the packet's local identifier is 0
    // too, that player is the local one.
    bare.PlayerData = std::make_shared<std::vector<std::shared_ptr<PlayerModel>>>();
    bare.PlayerData->push_back(nullptr);
    bare.PlayerData->push_back(std::make_shared<PlayerModel>());
    bare.PlayerData->back()->Name.reset();
    const Group holes(bare);
    EXPECT_EQ(Members(holes), (std::vector<Member>{{0, "", 0}}));
    EXPECT_EQ(holes.LocalPlayer, holes.GetPlayer(0));
}

TEST(GroupTest, GroupSizeUpdates) {
    // For a leaver the identifier alone decides, so the name and start index are left blank.
    const auto Left = [](std::uint16_t id) { return UpdateGroupSizePacket("", id, 0, true); };
    const struct {
        const char* name;
        std::vector<UpdateGroupSizePacket> packets;
        std::vector<Member> expected;
    } cases[] = {
        {"SecondLeavesAndTheLaterNumbersCloseUp",
         {Left(11)},
         {{10, "A", 1}, {12, "C", 2}, {13, "D", 3}}},
        {"LastLeaves", {Left(13)}, {{10, "A", 1}, {11, "B", 2}, {12, "C", 3}}},
        {"UnknownLeaverChangesNothing",
         {Left(77)},
         {{10, "A", 1}, {11, "B", 2}, {12, "C", 3}, {13, "D", 4}}},
        {"JoinerIsAppendedIdle",
         {Left(13), UpdateGroupSizePacket("E", 14, 4, false)},
         {{10, "A", 1}, {11, "B", 2}, {12, "C", 3}, {14, "E", 4}}},
        {"JoinOfAKnownIdentifierUpdatesItInPlace",
         {UpdateGroupSizePacket("B2", 11, 2, false)},
         {{10, "A", 1}, {11, "B2", 2}, {12, "C", 3}, {13, "D", 4}}},
        // A group shows at most its size, whatever the server claims.
        {"JoinIntoAFullGroupIsIgnored",
         {UpdateGroupSizePacket("E", 14, 5, false), UpdateGroupSizePacket("F", 15, 6, false)},
         {{10, "A", 1}, {11, "B", 2}, {12, "C", 3}, {13, "D", 4}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A fresh group for each row, so no case depends on the ones before it.
        Group group(FourMembers());
        for (const auto& packet : row.packets) {
            group.UpdateGroupSize(packet);
        }
        // When B (11) leaves, C moves from 3 to 2 and D from 4 to 3, with the identifiers
        // unchanged. When D leaves, nobody stands behind, so no number moves.
        EXPECT_EQ(Members(group), row.expected);
        EXPECT_EQ(group.PlayerCount(), static_cast<std::int32_t>(row.expected.size()));
        for (const auto& member : group.Players()) {
            // Picks out the joiner E and the renamed B2. B was Scanning before, so joining again
            // under a known identifier also sets the state back to Idle.
            if (member->Identifier >= 14 || member->Name == "B2") {
                EXPECT_EQ(member->State, PlayerState::Idle);
            }
        }
    }
}

TEST(GroupTest, LocalPlayerThatLeavesStaysReadable) {
    Group group(FourMembers());
    const std::shared_ptr<PlayerData> local = group.LocalPlayer;
    group.UpdateGroupSize(UpdateGroupSizePacket("", 11, 0, true));
    // The group keeps its own shared pointer to the local player. Leaving takes the player out of
    // the list, so the lookup by identifier gives null while this pointer still works.
    EXPECT_EQ(group.LocalPlayer, local);
    EXPECT_EQ(group.LocalPlayer->Name, "B");
    EXPECT_EQ(group.GetPlayer(11), nullptr);
}

TEST(GroupTest, UpdatePlayerInfoKeepsTheRunLimitWhenGivenZero) {
    Group group(FourMembers());
    auto member = group.UpdatePlayerInfo(12, PlayerState::Running, 7);
    ASSERT_EQ(member, group.GetPlayer(12));
    EXPECT_EQ(member->State, PlayerState::Running);
    EXPECT_EQ(member->RunTargetLimit, 7);

    // The limit is omitted here and defaults to 0, which means "leave as it is": the 7 stays while
    // the state changes.
    EXPECT_EQ(group.UpdatePlayerInfo(12, PlayerState::Ready), member);
    EXPECT_EQ(member->State, PlayerState::Ready);
    EXPECT_EQ(member->RunTargetLimit, 7);

    // An identifier that no member has, −1 included, gives null, so callers must check the result.
    EXPECT_EQ(group.UpdatePlayerInfo(99, PlayerState::Running, 3), nullptr);
    EXPECT_EQ(group.UpdatePlayerInfo(-1, PlayerState::Running, 3), nullptr);
}

TEST(GroupTest, AGroupInformationOfMoreThanFourKeepsTheFirstFour) {
    GroupInformationPacket packet = FourMembers();
    // Adds 1000 members with identifiers 20 to 1019, which makes 1004 in the packet. The limit
    // keeps the front of the list, so the original four remain in their order.
    for (std::uint16_t id = 20; id < 1020; ++id) {
        packet.PlayerData->push_back(std::make_shared<PlayerModel>("X", id, id, PlayerState::Idle));
    }
    const Group group(packet);
    EXPECT_EQ(group.PlayerCount(), static_cast<std::int32_t>(Group::MAX_PLAYERS));
    EXPECT_EQ(Members(group),
              (std::vector<Member>{{10, "A", 1}, {11, "B", 2}, {12, "C", 3}, {13, "D", 4}}));
}

// After a lost line the server may tell of a run's end again, after group
// information that holds the run already: each run counts once.
TEST(GroupTest, EachRunCountsOnceWhateverIsHeardAgain) {
    Group group(FourMembers()); // 5 flags in 30.5 s; D (13) is running
    ASSERT_NE(group.NotifyPlayerFinish(GroupMemberFinishedPacket(13, 3, 40.0F)), nullptr);
    const auto again = group.NotifyPlayerFinish(GroupMemberFinishedPacket(13, 3, 40.0F));
    // A repeated finish still returns the member; null is kept for identifiers the group does not
    // know. The totals stand at 5 + 3 = 8 targets and 30.5 + 40 = 70.5 s, counted once.
    ASSERT_EQ(again, group.GetPlayer(13));
    EXPECT_EQ(again->State, PlayerState::Ready);
    EXPECT_EQ(group.RemovedTargets, 8);
    EXPECT_FLOAT_EQ(group.TotalRunTime, 70.5F);
    // Nor does a member that the information names Ready, nor one never started.
    EXPECT_NE(group.NotifyPlayerFinish(GroupMemberFinishedPacket(10, 4, 10.0F)), nullptr);
    EXPECT_EQ(group.RemovedTargets, 8);

    // Being Running is what makes a finish count. The same packet that was ignored a moment ago
    // now adds 4 targets and 10 s: 8 + 4 = 12 and 70.5 + 10 = 80.5.
    group.UpdatePlayerInfo(10, PlayerState::Running, 4);
    group.NotifyPlayerFinish(GroupMemberFinishedPacket(10, 4, 10.0F));
    EXPECT_EQ(group.RemovedTargets, 12);
    EXPECT_FLOAT_EQ(group.TotalRunTime, 80.5F);
}

// Run times that are no durations count as 0 s, each with a log line.
TEST(GroupTest, RunTimesThatAreNoDurationsCountAsZero) {
    // The last value is finite, so a test for infinity and NaN alone would let it through. Two
    // such times would add up to 6.0e38, beyond the largest float of about 3.4e38, and turn the
    // total infinite.
    for (const float time :
         {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(),
          std::numeric_limits<float>::infinity(), -1.0F, 3.0e38F}) {
        SCOPED_TRACE(time);
        auto capture = std::make_shared<Engine::CaptureLogSink>();
        Engine::Debug::AddSink(capture);
        Group group(FourMembers());
        const auto member = group.NotifyPlayerFinish(GroupMemberFinishedPacket(13, 3, time));
        // Taken out before the assertions, because a failing ASSERT leaves the test at once and
        // the sink would stay registered.
        Engine::Debug::RemoveSink(capture);
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->LastRunTime, 0.0F);
        EXPECT_FLOAT_EQ(group.TotalRunTime, 30.5F);
        // Only the time is discarded. The 3 targets still count, 5 + 3 = 8.
        EXPECT_EQ(group.RemovedTargets, 8);
        EXPECT_EQ(capture->Entries().size(), 1U);
    }
}

TEST(GroupTest, FinishesOfKnownMembersAddToTheTotals) {
    auto capture = std::make_shared<Engine::CaptureLogSink>();
    Engine::Debug::AddSink(capture);
    Group group(FourMembers());
    group.UpdatePlayerInfo(13, PlayerState::Running, 4);

    const auto member = group.NotifyPlayerFinish(GroupMemberFinishedPacket(13, 3, 40.25F));
    ASSERT_EQ(member, group.GetPlayer(13));
    EXPECT_EQ(member->State, PlayerState::Ready);
    EXPECT_FLOAT_EQ(member->LastRunTime, 40.25F);
    // The member holds the count of this run, 3, while the group holds the sum, 5 + 3 = 8.
    EXPECT_EQ(member->RemovedTargets, 3);
    EXPECT_EQ(group.RemovedTargets, 8);
    EXPECT_FLOAT_EQ(group.TotalRunTime, 70.75F);

    // An unknown member's finish is none of the group's.
    EXPECT_EQ(group.NotifyPlayerFinish(GroupMemberFinishedPacket(500, 200, 10.0F)), nullptr);
    EXPECT_EQ(group.RemovedTargets, 8);
    EXPECT_FLOAT_EQ(group.TotalRunTime, 70.75F);
    Engine::Debug::RemoveSink(capture);

    const auto lines = capture->Entries();
    // The single line belongs to the unknown member 500; the finish of the known member logs
    // nothing.
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].level, Engine::LogLevel::Info);
    EXPECT_EQ(lines[0].text, "Player with id 500 is not available");
}

} // namespace
} // namespace GroupTests
