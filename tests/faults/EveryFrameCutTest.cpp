// A one-player game against the development server, with the line cut once at
// every frame of the conversation in turn, both ways and in both manners: the
// frame lost with the line, or delivered and the line cut right after it.
// Whatever frame the loss hits, the player comes back by itself and wins the
// game in the one group it created: every flag, a group time, the group in
// the high scores. A game without cuts first gives the conversation's
// length; the games with a cut run in parallel, each against a server of
// its own, and every cut point must be reached.

#include "faults/FaultProxy.h"
#include "protocol/packets/EnumNames.h"
#include "testkit/DevServer.h"
#include "testkit/Files.h"
#include "testkit/WonGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace FaultTests {
namespace {

using namespace std::chrono_literals;
using Testkit::ChildProcess;
using Testkit::LinesStartingWith;
using Testkit::ReadFile;

// Far beyond a game's few seconds and the second a reconnect waits; a game
// that is still going then is stranded.
constexpr auto GAME_TIMEOUT = 45s;
// Game seconds after which the bot gives up; the wall-clock timeout above
// stays the last word.
constexpr const char* BOT_TIME_LIMIT = "300";
// Games at once: they wait on the server and the clock far more than they compute.
constexpr unsigned PARALLEL_GAMES = 12;

std::string Describe(const FrameCut& cut, const std::vector<std::uint16_t>& ids) {
    const auto index = static_cast<std::size_t>(cut.FrameIndex);
    const std::string name =
        index < ids.size() ? NorvanePacketLibrary::Packets::ToString(
                                 static_cast<NorvanePacketLibrary::Packets::Packets>(ids[index]))
                           : "?";
    return std::string(cut.Way == Direction::ToServer ? "client-to-server" : "server-to-client") +
           " frame " + std::to_string(cut.FrameIndex) + " (" + name + ")" +
           (cut.IsDelivered ? " delivered, then cut" : " dropped with the cut");
}

struct GameResult {
    bool hasWon{false};
    bool wasCut{false};
    std::vector<std::uint16_t> idsToServer;
    std::vector<std::uint16_t> idsToClient;
    std::string failure; // why the game was not won, and what the player saw last
};

// One game of one player through a proxy with the given cut.
GameResult PlayOneGame(const std::filesystem::path& folder, const std::string& name,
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
    ChildProcess client(ChildProcess::Options{
        .arguments = {(Testkit::BinaryDir() / "apps" / "norvane" / "norvane").string(),
                      "--autoplay", "--name", name, "--create", name + "'s team", "--wait-for", "1",
                      "--time-limit", BOT_TIME_LIMIT, "--server", proxy.Address()},
        .errorFile = folder / "client.err",
        .outputFile = folder / "client.out",
        .hasInput = false});
    const std::optional<int> status = client.WaitForExit(GAME_TIMEOUT);
    result.wasCut = proxy.HasCutAtFrame();
    result.idsToServer = proxy.FrameIds(Direction::ToServer);
    result.idsToClient = proxy.FrameIds(Direction::ToClient);
    const Testkit::WonGame game = Testkit::ReadWonGame(client.OutputFile());
    result.hasWon = status == 0 && game.Problem.empty();
    if (!result.hasWon) {
        const auto screens = LinesStartingWith(client.OutputFile(), "autoplay: ");
        std::string last;
        for (std::size_t i = screens.size() > 3 ? screens.size() - 3 : 0; i < screens.size(); ++i) {
            last += (last.empty() ? "" : " > ") + screens[i];
        }
        result.failure = (status ? "exit " + std::to_string(*status) : std::string("no exit")) +
                         ", " + game.Problem + ", after " + last + " (" + folder.string() + ")";
    }
    return result;
}

TEST(EveryFrameCut, APlayerCutAtAnyFrameStillWinsTheGame) {
    const Testkit::ScratchFolder folder("every-frame-cut");
    const GameResult reference = PlayOneGame(folder / "reference", "Uncut", std::nullopt);
    ASSERT_TRUE(reference.hasWon) << reference.failure;
    ASSERT_FALSE(reference.idsToServer.empty());
    ASSERT_FALSE(reference.idsToClient.empty());

    std::vector<FrameCut> cuts;
    for (const Direction way : {Direction::ToServer, Direction::ToClient}) {
        const auto frames =
            static_cast<int>(way == Direction::ToServer ? reference.idsToServer.size()
                                                        : reference.idsToClient.size());
        for (int frame = 0; frame < frames; ++frame) {
            for (const bool isDelivered : {false, true}) {
                cuts.push_back(FrameCut{way, frame, isDelivered});
            }
        }
    }

    std::vector<GameResult> results(cuts.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> players;
    for (unsigned i = 0; i < std::min<std::size_t>(PARALLEL_GAMES, cuts.size()); ++i) {
        players.emplace_back([&] {
            for (std::size_t at; (at = next.fetch_add(1)) < cuts.size();) {
                results[at] = PlayOneGame(folder / ("cut-" + std::to_string(at)),
                                          "Cut " + std::to_string(at), cuts[at]);
            }
        });
    }
    for (std::thread& player : players) {
        player.join();
    }

    std::vector<std::string> failures;
    int won = 0;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        const auto& ids =
            cuts[i].Way == Direction::ToServer ? reference.idsToServer : reference.idsToClient;
        if (!results[i].wasCut) {
            failures.push_back(Describe(cuts[i], ids) + ": never reached");
        } else if (!results[i].hasWon) {
            failures.push_back(Describe(cuts[i], ids) + ": " + results[i].failure);
        } else {
            ++won;
        }
    }
    std::cout << cuts.size() << " cut points (" << reference.idsToServer.size()
              << " frames to the server, " << reference.idsToClient.size() << " to the client), "
              << won << " games won\n";
    for (const std::string& line : failures) {
        ADD_FAILURE() << line;
    }
}

} // namespace
} // namespace FaultTests
