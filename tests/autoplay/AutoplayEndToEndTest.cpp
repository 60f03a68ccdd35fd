// Four autoplay clients and the development server as child processes: one
// creates a group for the demo event, three join by its key, and all four
// play the whole game to the results.

#include "testkit/AutoplayGroup.h"
#include "testkit/DevServer.h"
#include "testkit/Files.h"
#include "testkit/WonGame.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace AutoplayTests {
namespace {

using namespace std::chrono_literals;
using namespace Testkit; // the suites' child processes, scratch folders and server

// The screens of one player's road from the start to the results, in order
// (others, repeated ones included, may come between them).
const std::vector<std::string> ROAD = {"SettingsScreen",    "HomeScreen",
                                       "GameInfoScreen",    "WaitingScreen",
                                       "ARWarningScreen",   "SelectAreaScreen",
                                       "CheckCornerScreen", "ConfirmAreaScreen",
                                       "WaitingScreen",     "ChallengeFinishedScreen"};

bool FollowsRoad(const std::vector<std::string>& screens) {
    std::size_t next = 0;
    for (const std::string& screen : screens) {
        if (next < ROAD.size() && screen == ROAD[next]) {
            ++next;
        }
    }
    return next == ROAD.size();
}

// Every player of `group` ended well and shows the won results, the same
// for all: one group, a group time as MM:SS.hh, every flag removed and the
// same high scores. The group time.
std::optional<std::string> ExpectEveryPlayerWon(const AutoplayGroup& group,
                                                const std::vector<std::optional<int>>& statuses) {
    std::optional<WonGame> first;
    for (std::size_t i = 0; i < group.Clients().size(); ++i) {
        const ChildProcess& client = *group.Clients()[i];
        const std::string output = ReadFile(client.OutputFile());
        SCOPED_TRACE("player " + std::to_string(i + 1) + ":\n" + output);
        EXPECT_EQ(statuses[i], 0);
        EXPECT_TRUE(FollowsRoad(LinesStartingWith(client.OutputFile(), "autoplay: ")));
        EXPECT_TRUE(LinesStartingWith(client.ErrorFile(), "[error]").empty())
            << ReadFile(client.ErrorFile());
        const WonGame game = ReadWonGame(client.OutputFile());
        EXPECT_EQ(game.Problem, "");
        if (!first) {
            first = game;
        }
        EXPECT_EQ(game.Key, first->Key);
        EXPECT_EQ(game.GroupTime, first->GroupTime);
        EXPECT_EQ(game.HighScores, first->HighScores);
    }
    if (!first || first->GroupTime.empty()) {
        return std::nullopt;
    }
    return first->GroupTime;
}

TEST(AutoplayEndToEnd, FourClientsFinishAGroupGameAndShowTheSameResults) {
    const ScratchFolder folder("end-to-end");
    DevServer server(folder);
    ASSERT_FALSE(server.Address().empty()) << ReadFile(server.Process().ErrorFile());

    AutoplayGroup group(server.Address(), "Blue team", folder);
    group.Create();
    ASSERT_TRUE(group.Join(60s)) << ReadFile(group.Clients().front()->OutputFile());
    const auto statuses = group.WaitForAll(600s);

    const std::optional<std::string> groupTime = ExpectEveryPlayerWon(group, statuses);
    ASSERT_TRUE(groupTime);
    std::size_t removedFlags = 0;
    for (const auto& client : group.Clients()) {
        removedFlags += LinesStartingWith(client->OutputFile(), "autoplay: flag removed").size();
        // The only group of the event ranks first, with the same time.
        const auto scores = LinesStartingWith(client->OutputFile(), "autoplay: high scores: ");
        ASSERT_EQ(scores.size(), 1u);
        EXPECT_EQ(scores[0].rfind("1. Blue team " + *groupTime, 0), 0u) << scores[0];
    }
    // Every flag was taken by walking to it: 12 targets, 4 per run.
    EXPECT_EQ(removedFlags, 12u);
}

// Every member waits in the waiting room until the group is whole: the
// joins that reach a member on the game information screen must count.
TEST(AutoplayEndToEnd, FourClientsThatAllWaitForTheWholeGroupFinish) {
    const ScratchFolder folder("all-wait");
    DevServer server(folder);
    ASSERT_FALSE(server.Address().empty()) << ReadFile(server.Process().ErrorFile());

    AutoplayGroup group(server.Address(), "Patient team", folder);
    group.Create();
    ASSERT_TRUE(group.Join(60s, {"--wait-for", std::to_string(AutoplayGroup::SIZE)}))
        << ReadFile(group.Clients().front()->OutputFile());
    const auto statuses = group.WaitForAll(600s);
    EXPECT_TRUE(ExpectEveryPlayerWon(group, statuses));
}

} // namespace
} // namespace AutoplayTests
