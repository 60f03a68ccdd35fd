// A group game of four autoplay clients, each through its own fault-injecting
// proxy to the development server: their connections are split, delayed and
// cut in the lobby, in the waiting room and during runs, and every client
// still comes back by itself, rejoins its group and wins the game with it.

#include "faults/FaultProxy.h"
#include "testkit/DevServer.h"
#include "testkit/Files.h"
#include "testkit/WonGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace FaultTests {
namespace {

using namespace std::chrono_literals;
using Testkit::ChildProcess;
using Testkit::LinesStartingWith;
using Testkit::ReadFile;
using Clock = std::chrono::steady_clock;

constexpr int CLIENTS = 4;
constexpr auto GAME_TIMEOUT = 150s;
// A cut that finds the client between connections waits this long for it.
constexpr auto RETRY_CUT_FOR = 5000ms;

// A phase of the game, entered when a client shows its screen; the cut falls
// at a random moment of the window after that. The waiting room comes back
// after each run; a run cuts the runner and the next client, which waits in
// the room meanwhile.
struct Phase {
    const char* Name;
    const char* Screen;
    std::chrono::milliseconds LatestCut;
    bool isEveryTime; // false: the first time only
    int ClientOffset; // 0: the client itself, 1: the next one
};

const std::vector<Phase> PHASES = {
    {"lobby", "HomeScreen", 300ms, false, 0},
    {"waiting room", "WaitingScreen", 300ms, true, 0},
    {"run", "GameplayScreen", 300ms, true, 0},
    {"run", "GameplayScreen", 300ms, true, 1},
};

std::unique_ptr<ChildProcess> StartClient(int index, const std::string& server,
                                          const std::vector<std::string>& options,
                                          const std::filesystem::path& folder) {
    std::vector<std::string> arguments{
        (Testkit::BinaryDir() / "apps" / "norvane" / "norvane").string(),
        "--autoplay",
        "--name",
        "Cut player " + std::to_string(index + 1),
        "--server",
        server};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const std::string file = "player-" + std::to_string(index + 1);
    return std::make_unique<ChildProcess>(
        ChildProcess::Options{.arguments = arguments,
                              .errorFile = folder / (file + ".err"),
                              .outputFile = folder / (file + ".out"),
                              .hasInput = false});
}

std::chrono::milliseconds Median(std::vector<std::chrono::milliseconds> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A cut that the test makes once a client has entered a phase.
struct PlannedCut {
    int Client;
    std::size_t PhaseIndex;
    Clock::time_point At;
};

TEST(FaultyGroupGame, FourClientsSurviveCutsInEveryPhaseAndShowTheSameResults) {
    const Testkit::ScratchFolder folder("faulty-group-game");
    Testkit::DevServer server(folder);
    ASSERT_FALSE(server.Address().empty()) << ReadFile(server.Process().ErrorFile());

    std::vector<std::unique_ptr<FaultProxy>> proxies;
    for (int i = 0; i < CLIENTS; ++i) {
        FaultPlan plan;
        plan.Seed = 1000U + static_cast<std::uint32_t>(i);
        // One cut of the proxy's own choosing each, anywhere in the game.
        plan.MaxRandomCuts = 1;
        plan.MinLifetime = 800ms;
        plan.MaxLifetime = 4000ms;
        proxies.push_back(std::make_unique<FaultProxy>(
            "127.0.0.1", static_cast<std::uint16_t>(server.Port()), plan));
    }

    std::vector<std::unique_ptr<ChildProcess>> clients;
    clients.push_back(StartClient(0, proxies[0]->Address(),
                                  {"--create", "Cut team", "--wait-for", std::to_string(CLIENTS)},
                                  folder));
    std::mt19937 random{20240611U};
    std::vector<PlannedCut> planned;
    std::map<std::pair<int, std::size_t>, std::size_t> timesSeen;
    std::map<std::string, int> cutsByPhase;
    std::vector<std::string> missedCuts; // planned, but the client never came back to take them
    std::string key;
    const auto deadline = Clock::now() + GAME_TIMEOUT;

    // Watches the clients' screens, starts the joiners once the key is out and
    // makes the cuts when their moment has come, until every client has ended.
    while (Clock::now() < deadline) {
        if (key.empty()) {
            const auto lines = LinesStartingWith(clients[0]->OutputFile(), "autoplay: group \"");
            if (!lines.empty()) {
                key = lines.front().substr(lines.front().rfind(" key ") + 5);
                for (int i = 1; i < CLIENTS; ++i) {
                    clients.push_back(
                        StartClient(i, proxies[i]->Address(), {"--group-key", key}, folder));
                }
            }
        }
        bool isEveryoneDone = clients.size() == CLIENTS;
        for (int i = 0; i < static_cast<int>(clients.size()); ++i) {
            isEveryoneDone = clients[i]->HasExited() && isEveryoneDone;
            const auto screens = LinesStartingWith(clients[i]->OutputFile(), "autoplay: ");
            for (std::size_t p = 0; p < PHASES.size(); ++p) {
                const auto seen = static_cast<std::size_t>(
                    std::count(screens.begin(), screens.end(), PHASES[p].Screen));
                std::size_t& noticed = timesSeen[{i, p}];
                for (; noticed < seen; ++noticed) {
                    if (noticed > 0 && !PHASES[p].isEveryTime) {
                        continue;
                    }
                    std::uniform_int_distribution<long> moment{0, PHASES[p].LatestCut.count()};
                    planned.push_back(
                        PlannedCut{(i + PHASES[p].ClientOffset) % CLIENTS, p,
                                   Clock::now() + std::chrono::milliseconds{moment(random)}});
                }
            }
        }
        if (isEveryoneDone) {
            break;
        }
        for (auto cut = planned.begin(); cut != planned.end();) {
            if (Clock::now() < cut->At) {
                ++cut;
                continue;
            }
            const auto& client = clients[static_cast<std::size_t>(cut->Client)];
            if (!LinesStartingWith(client->OutputFile(), "autoplay: group time: ").empty()) {
                // After the results a client quits and never comes back.
                cut = planned.erase(cut);
                continue;
            }
            if (proxies[static_cast<std::size_t>(cut->Client)]->Cut()) {
                ++cutsByPhase[PHASES[cut->PhaseIndex].Name];
            } else if (Clock::now() < cut->At + RETRY_CUT_FOR) {
                ++cut; // the client is coming back from an earlier cut
                continue;
            } else {
                missedCuts.push_back("player " + std::to_string(cut->Client + 1) + ", " +
                                     PHASES[cut->PhaseIndex].Name);
            }
            cut = planned.erase(cut);
        }
        std::this_thread::sleep_for(10ms);
    }

    // Every player won in the one group of the game, with the same totals
    // and high scores as the others.
    std::optional<Testkit::WonGame> first;
    for (int i = 0; i < static_cast<int>(clients.size()); ++i) {
        ChildProcess& client = *clients[static_cast<std::size_t>(i)];
        SCOPED_TRACE("player " + std::to_string(i + 1) + ":\n" + ReadFile(client.OutputFile()) +
                     ReadFile(client.ErrorFile()));
        EXPECT_EQ(client.WaitForExit(0ms), 0);
        const Testkit::WonGame game = Testkit::ReadWonGame(client.OutputFile());
        EXPECT_EQ(game.Problem, "");
        if (!first) {
            first = game;
        }
        EXPECT_EQ(game.Key, key);
        EXPECT_EQ(game.GroupTime, first->GroupTime);
        EXPECT_EQ(game.HighScores, first->HighScores);
        EXPECT_TRUE(LinesStartingWith(client.ErrorFile(), "[error]").empty());
    }
    EXPECT_EQ(clients.size(), static_cast<std::size_t>(CLIENTS));
    for (const std::string& missed : missedCuts) {
        ADD_FAILURE() << "a cut found no connection: " << missed;
    }

    int cuts = 0; // followed by a reconnect
    int madeCuts = 0;
    std::vector<std::chrono::milliseconds> delays;
    for (int i = 0; i < CLIENTS; ++i) {
        const FaultProxy& proxy = *proxies[static_cast<std::size_t>(i)];
        const auto own = proxy.ReconnectDelays();
        // Every cut was followed by the client's own reconnect, but for a
        // last one that can fall between the results' arrival and the quit.
        EXPECT_LE(proxy.CutCount() - static_cast<int>(own.size()), 1) << "player " << i + 1;
        EXPECT_GE(own.size(), 2U) << "player " << i + 1;
        cuts += static_cast<int>(own.size());
        madeCuts += proxy.CutCount();
        delays.insert(delays.end(), own.begin(), own.end());
    }
    EXPECT_GE(cuts, 10);
    for (const Phase& phase : PHASES) {
        EXPECT_GE(cutsByPhase[phase.Name], 1) << phase.Name;
    }
    ASSERT_FALSE(delays.empty());
    const auto median = Median(delays);
    // The client waits one second after a loss before it connects again.
    EXPECT_GE(median, 1000ms);
    EXPECT_LE(median, 2000ms);

    std::cout << "cuts: " << madeCuts << ", " << cuts << " followed by a reconnect (lobby "
              << cutsByPhase["lobby"] << ", waiting room " << cutsByPhase["waiting room"]
              << ", run " << cutsByPhase["run"] << ", at random "
              << madeCuts - cutsByPhase["lobby"] - cutsByPhase["waiting room"] - cutsByPhase["run"]
              << "); reconnect delay median " << median.count() << " ms, min "
              << std::min_element(delays.begin(), delays.end())->count() << " ms, max "
              << std::max_element(delays.begin(), delays.end())->count() << " ms\n";
    ::testing::Test::RecordProperty("cuts", cuts);
    ::testing::Test::RecordProperty("reconnect_median_ms", static_cast<int>(median.count()));
}

} // namespace
} // namespace FaultTests
