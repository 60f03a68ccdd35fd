// A group game of four autoplay clients while the development server is
// killed (SIGKILL) at one moment of the game and started again at once on the
// same port and database: every client comes back by itself, rejoins the same
// group, and the group wins. One game per moment, side by side, each with a
// server and a database of its own.

#include "testkit/AutoplayGroup.h"
#include "testkit/DevServer.h"
#include "testkit/Files.h"
#include "testkit/WonGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace FaultTests {
namespace {

using namespace std::chrono_literals;
using Testkit::AutoplayGroup;
using Testkit::LinesStartingWith;
using Testkit::ReadFile;
using Clock = std::chrono::steady_clock;
using Screens = std::vector<std::vector<std::string>>; // per client, in order

constexpr auto GAME_TIMEOUT = 300s;

bool Shows(const std::vector<std::string>& screens, const std::string& screen) {
    return std::find(screens.begin(), screens.end(), screen) != screens.end();
}

// Every client has been in the waiting room: all four are members. A kill
// before that may fall on a join on its way, whose answer is lost with the
// connection: another test's matter.
bool IsEveryoneIn(const Screens& screens) {
    return screens.size() == AutoplayGroup::SIZE &&
           std::all_of(screens.begin(), screens.end(),
                       [](const auto& s) { return Shows(s, "WaitingScreen"); });
}

// A moment of the game once everyone is in, seen in the screens the clients
// have shown so far.
struct KillPoint {
    const char* Name;
    std::function<bool(const Screens&)> IsDue;
};

const std::vector<KillPoint> KILL_POINTS = {
    {"waiting room, all four in", [](const Screens&) { return true; }},
    {"scanning",
     [](const Screens& screens) {
         return std::any_of(screens.begin(), screens.end(),
                            [](const auto& s) { return Shows(s, "CheckCornerScreen"); });
     }},
    {"a run",
     [](const Screens& screens) {
         return std::any_of(screens.begin(), screens.end(),
                            [](const auto& s) { return Shows(s, "GameplayScreen"); });
     }},
    {"between runs",
     [](const Screens& screens) {
         return std::any_of(screens.begin(), screens.end(), [](const auto& s) {
             const auto run = std::find(s.begin(), s.end(), "GameplayScreen");
             return run != s.end() && std::find(run, s.end(), "WaitingScreen") != s.end();
         });
     }},
    {"the second run",
     [](const Screens& screens) {
         return std::count_if(screens.begin(), screens.end(),
                              [](const auto& s) { return Shows(s, "GameplayScreen"); }) >= 2;
     }},
    {"the results on one client",
     [](const Screens& screens) {
         return std::any_of(screens.begin(), screens.end(),
                            [](const auto& s) { return Shows(s, "ChallengeFinishedScreen"); });
     }},
};

struct Outcome {
    int kills{0};
    bool hasWon{false};
    std::string failure;
};

// The game, with the server killed and started again at each of `points` in turn.
Outcome PlayKilledAt(const std::vector<KillPoint>& points, const std::filesystem::path& folder,
                     const std::string& groupName) {
    Outcome outcome;
    const auto serverFolder = [&] {
        auto path = folder / ("server-" + std::to_string(outcome.kills + 1));
        std::filesystem::create_directories(path);
        return path;
    };
    const std::string database = (folder / "devserver.db").string();
    auto server = std::make_unique<Testkit::DevServer>(
        serverFolder(), Testkit::DevServer::Options{.database = database});
    if (server->Address().empty()) {
        outcome.failure = "the server did not start: " + server->Errors();
        return outcome;
    }
    const int port = server->Port();
    AutoplayGroup group(server->Address(), groupName, folder);
    group.Create();
    if (!group.Join(60s)) {
        outcome.failure = "no group key: " + ReadFile(group.Clients().front()->OutputFile());
        return outcome;
    }

    const auto deadline = Clock::now() + GAME_TIMEOUT;
    const auto kills = static_cast<int>(points.size());
    while (outcome.kills < kills && Clock::now() < deadline) {
        Screens screens;
        bool hasAnyEnded = false;
        for (const auto& client : group.Clients()) {
            screens.push_back(LinesStartingWith(client->OutputFile(), "autoplay: "));
            hasAnyEnded = hasAnyEnded || client->HasExited();
        }
        if (IsEveryoneIn(screens) &&
            points[static_cast<std::size_t>(outcome.kills)].IsDue(screens)) {
            server->Process().Signal(SIGKILL);
            server.reset();
            ++outcome.kills;
            server = std::make_unique<Testkit::DevServer>(
                serverFolder(), Testkit::DevServer::Options{.port = port, .database = database});
            if (server->Address().empty()) {
                outcome.failure = "the server did not start again: " + server->Errors();
                return outcome;
            }
        } else if (hasAnyEnded) {
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    if (outcome.kills < kills) {
        outcome.failure = "the game never reached " +
                          std::string{points[static_cast<std::size_t>(outcome.kills)].Name};
        return outcome;
    }

    const auto statuses = group.WaitForAll(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::max(deadline - Clock::now(), Clock::duration{1s})));
    std::optional<Testkit::WonGame> first;
    for (std::size_t i = 0; i < group.Clients().size(); ++i) {
        const auto& file = group.Clients()[i]->OutputFile();
        const Testkit::WonGame game = Testkit::ReadWonGame(file);
        std::string problem = game.Problem;
        if (statuses[i] != 0) {
            problem += " exit " + (statuses[i] ? std::to_string(*statuses[i]) : "none");
        }
        if (game.Key != group.Key()) {
            problem += " another group than " + group.Key();
        }
        if (!first) {
            first = game;
        } else if (game.GroupTime != first->GroupTime || game.HighScores != first->HighScores) {
            problem += " results unlike the creator's";
        }
        if (!problem.empty()) {
            outcome.failure += "player " + std::to_string(i + 1) + ":" + problem + " (" +
                               file.string() + "):\n" + ReadFile(file);
        }
    }
    outcome.hasWon = outcome.failure.empty();
    return outcome;
}

TEST(ServerRestart, AGroupKilledWithTheServerAtAnyMomentStillWins) {
    const Testkit::ScratchFolder folder("server-restart");
    // One game for each moment, and one game killed at all of them in turn.
    std::vector<std::vector<KillPoint>> games;
    for (const KillPoint& point : KILL_POINTS) {
        games.push_back({point});
    }
    games.push_back(KILL_POINTS);
    std::vector<Outcome> outcomes(games.size());
    std::vector<std::thread> players;
    for (std::size_t i = 0; i < games.size(); ++i) {
        players.emplace_back([&, i] {
            outcomes[i] = PlayKilledAt(games[i], folder / ("game-" + std::to_string(i + 1)),
                                       "Restart team " + std::to_string(i + 1));
        });
    }
    for (std::thread& player : players) {
        player.join();
    }
    int won = 0;
    int kills = 0;
    for (std::size_t i = 0; i < games.size(); ++i) {
        won += outcomes[i].hasWon ? 1 : 0;
        kills += outcomes[i].kills;
        std::string names;
        for (const KillPoint& point : games[i]) {
            names += (names.empty() ? "" : ", ") + std::string{point.Name};
        }
        EXPECT_TRUE(outcomes[i].hasWon) << "killed at " << names << ": " << outcomes[i].failure;
    }
    std::cout << games.size() << " games, " << kills << " kills at " << KILL_POINTS.size()
              << " moments, " << won << " games won\n";
}

} // namespace
} // namespace FaultTests
