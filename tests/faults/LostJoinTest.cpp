// A four-player game in which one player's line is cut while its join, or
// the creator's creation, is on the wire: the request dropped or delivered,
// or the group's answer dropped or delivered, before the line goes. The
// player asks again once connected, and the server gives it the place it
// had given, not a second one: every player wins the game in one group of
// four, and no place is left to a ghost.

#include "faults/FaultProxy.h"
#include "protocol/packets/Packets.h"
#include "testkit/AutoplayGroup.h"
#include "testkit/DevServer.h"
#include "testkit/Files.h"
#include "testkit/WonGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace FaultTests {
namespace {

using namespace std::chrono_literals;
using NorvanePacketLibrary::Packets::Packets;
using Testkit::AutoplayGroup;

constexpr auto GAME_TIMEOUT = 180s;
// Games at once, each of five processes.
constexpr unsigned PARALLEL_GAMES = 4;
// The creator, and the last joiner.
constexpr int CREATOR = 0;
constexpr int JOINER = AutoplayGroup::SIZE - 1;

struct GameResult {
    bool isCut{false};
    std::vector<std::uint16_t> idsToServer; // of the player behind the proxy
    std::vector<std::uint16_t> idsToClient;
    std::string failure; // empty when every player won in one whole group
};

// The group's game with player `cutPlayer` behind a proxy that cuts as told.
GameResult PlayGroupGame(const std::filesystem::path& folder, int cutPlayer,
                         std::optional<FrameCut> cut) {
    GameResult result;
    std::filesystem::create_directories(folder);
    Testkit::DevServer server(folder);
    if (server.Address().empty()) {
        result.failure = "the server did not start: " + server.Errors();
        return result;
    }
    FaultProxy proxy("127.0.0.1", static_cast<std::uint16_t>(server.Port()),
                     FaultPlan::CutOnly(cut));
    std::vector<std::string> addresses(AutoplayGroup::SIZE, server.Address());
    addresses[static_cast<std::size_t>(cutPlayer)] = proxy.Address();
    AutoplayGroup group(addresses, "Cut team", folder);
    group.Create();
    if (!group.Join(60s)) {
        result.failure = "the creator showed no key";
    }
    const auto statuses = group.WaitForAll(GAME_TIMEOUT);
    result.isCut = proxy.HasCutAtFrame();
    result.idsToServer = proxy.FrameIds(Direction::ToServer);
    result.idsToClient = proxy.FrameIds(Direction::ToClient);

    std::optional<Testkit::WonGame> first;
    for (std::size_t i = 0; i < group.Clients().size(); ++i) {
        const Testkit::WonGame game = Testkit::ReadWonGame(group.Clients()[i]->OutputFile());
        std::string problem = game.Problem;
        // The player had nothing to do again: no refusal, no second try.
        for (const std::string& line :
             Testkit::LinesStartingWith(group.Clients()[i]->OutputFile(), "autoplay: ")) {
            if (line.find("refused") != std::string::npos) {
                problem += " " + line;
            }
        }
        if (statuses[i] != 0) {
            problem += " exit " + (statuses[i] ? std::to_string(*statuses[i]) : "none");
        }
        if (!first) {
            first = game;
        } else if (game.Key != first->Key || game.GroupTime != first->GroupTime ||
                   game.HighScores != first->HighScores) {
            problem += " results unlike the creator's";
        }
        if (!problem.empty()) {
            result.failure += "player " + std::to_string(i + 1) + ":" + problem + "; ";
        }
    }
    // One group, four places given once each and never freed: no ghost held one.
    const std::string log = Testkit::ReadFile(server.Process().OutputFile());
    const auto count = [&](const std::string& text) {
        std::size_t found = 0;
        for (std::size_t at = 0; (at = log.find(text, at)) != std::string::npos; ++at) {
            ++found;
        }
        return found;
    };
    const std::size_t groups = count(" created for event ");
    const std::size_t joins = count(" joined group ");
    if (groups != 1 || joins != AutoplayGroup::SIZE - 1 || count(" expired") != 0) {
        result.failure += "the server's log holds " + std::to_string(groups) + " groups, " +
                          std::to_string(joins) + " joins, " + std::to_string(count(" expired")) +
                          " expired places; ";
    }
    if (!result.failure.empty()) {
        result.failure += "(" + folder.string() + ")";
    }
    return result;
}

std::optional<int> IndexOf(const std::vector<std::uint16_t>& ids, Packets id) {
    const auto found = std::find(ids.begin(), ids.end(), static_cast<std::uint16_t>(id));
    return found == ids.end() ? std::nullopt
                              : std::optional<int>(static_cast<int>(found - ids.begin()));
}

struct CutPoint {
    int Player;
    FrameCut Cut;
    std::string Name;
};

TEST(LostJoin, APlayerCutWhileItsJoinOrCreationIsOnTheWireEndsInTheGroupOnce) {
    const Testkit::ScratchFolder folder("lost-join");
    std::vector<CutPoint> points;
    for (const int player : {CREATOR, JOINER}) {
        const GameResult reference =
            PlayGroupGame(folder / ("reference-" + std::to_string(player)), player, std::nullopt);
        ASSERT_EQ(reference.failure, "");
        const auto request =
            IndexOf(reference.idsToServer,
                    player == CREATOR ? Packets::CreateGroupPacket : Packets::JoinGroup);
        const auto answer = IndexOf(reference.idsToClient, Packets::GroupInformation);
        ASSERT_TRUE(request && answer);
        const std::string who = player == CREATOR ? "the creation" : "the join";
        for (const bool isDelivered : {false, true}) {
            const std::string how = isDelivered ? " delivered, then cut" : " dropped with the cut";
            points.push_back({player, FrameCut{Direction::ToServer, *request, isDelivered},
                              who + " request" + how});
            points.push_back({player, FrameCut{Direction::ToClient, *answer, isDelivered},
                              who + "'s answer" + how});
        }
    }

    std::vector<GameResult> results(points.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> games;
    for (unsigned i = 0; i < std::min<std::size_t>(PARALLEL_GAMES, points.size()); ++i) {
        games.emplace_back([&] {
            for (std::size_t at; (at = next.fetch_add(1)) < points.size();) {
                results[at] = PlayGroupGame(folder / ("cut-" + std::to_string(at)),
                                            points[at].Player, points[at].Cut);
            }
        });
    }
    for (std::thread& game : games) {
        game.join();
    }
    int won = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!results[i].isCut) {
            ADD_FAILURE() << points[i].Name << ": never reached";
        } else if (!results[i].failure.empty()) {
            ADD_FAILURE() << points[i].Name << ": " << results[i].failure;
        } else {
            ++won;
        }
    }
    std::cout << points.size() << " cut points, " << won << " games won\n";
}

} // namespace
} // namespace FaultTests
