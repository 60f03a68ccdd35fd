// A one-player game whose line goes silent, as when a phone moves to another
// network: at one frame of the game the kernel drops every packet of the
// client's connection, both ways, so neither end ever sees a close or a reset.
// The player notices within seconds, reconnects (its new connection has
// another port, which the rule lets through), rejoins and wins the game.
//
// Each case runs in a private network namespace of its own (its loopback
// device and its nft rules are nobody else's), so the cases run side by side.
// That needs root; elsewhere the cases are skipped.

#include "protocol/packets/Packets.h"
#include "support/DeadLine.h"
#include "testkit/DevServer.h"
#include "testkit/Files.h"
#include "testkit/WonGame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace FaultTests {
namespace {

using namespace std::chrono_literals;
using Testkit::ChildProcess;
using Testkit::LinesStartingWith;
using Testkit::ReadFile;
using Clock = std::chrono::steady_clock;
using NorvanePacketLibrary::Packets::Packets;

// The detection, a reconnect wait and the rest of a game that takes a few
// seconds, with room for a loaded machine.
constexpr auto GAME_TIMEOUT = 120s;
// The bot's own limit, in game seconds: the headless clock runs faster than the
// wall clock, so the seconds of the detection count many times over.
constexpr const char* BOT_TIME_LIMIT = "3000";
// From the cut to the new connection: the dead line given up, then the
// client's one-second reconnect wait, with slack for a loaded machine.
constexpr auto RECONNECT_BOUND = Support::DeadLine::DETECTION_TIME + 10s;

// Moves the test's thread, and so every process it starts, into a network
// namespace of its own with its loopback device up; back to the first one at
// the end. Empty `Problem()` when ready.
class PrivateNetwork {
public:
    PrivateNetwork() {
        original = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        if (original < 0 || ::unshare(CLONE_NEWNET) != 0) {
            problem = "cannot make a network namespace (needs CAP_SYS_ADMIN)";
            return;
        }
        isMoved = true;
        if (std::system("ip link set lo up") != 0) {
            problem = "'ip link set lo up' failed in the new namespace";
        }
    }
    ~PrivateNetwork() {
        if (isMoved) {
            ::setns(original, CLONE_NEWNET);
        }
        if (original >= 0) {
            ::close(original);
        }
    }
    PrivateNetwork(const PrivateNetwork&) = delete;
    PrivateNetwork& operator=(const PrivateNetwork&) = delete;

    const std::string& Problem() const { return problem; }

private:
    int original{-1};
    bool isMoved{false};
    std::string problem;
};

bool HasCommand(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The moment of the cut: the first frame with packet id `Id` that goes the
// given way, dropped or delivered. From then on every packet of that
// connection, both ways, is dropped without an answer.
struct CutPoint {
    const char* Name;
    bool IsToServer;
    Packets Id;
    bool IsDelivered;
};

std::string CaseName(const testing::TestParamInfo<CutPoint>& info) {
    return info.param.Name;
}

// The kernel makes the cut: a rule that looks at the id of the frame at the
// start of each segment puts the client's port into the set of dead ports,
// once, and every packet to or from a dead port is dropped. The client's new
// connection has another port and goes through.
bool ArmCut(const std::filesystem::path& folder, int serverPort, const CutPoint& cut) {
    const auto rules = folder / "silent.nft";
    const std::string serverPortField = cut.IsToServer ? "dport" : "sport";
    const std::string clientPortField = cut.IsToServer ? "sport" : "dport";
    char id[16];
    // Little-endian on the wire; every id is below 256.
    std::snprintf(id, sizeof id, "0x%02x00", static_cast<unsigned>(cut.Id));
    std::ofstream(rules) << "table inet silent {\n"
                            "    set dead { type inet_service; flags dynamic; }\n"
                            "    set fired { type inet_proto; flags dynamic; }\n"
                            "    chain out {\n"
                            "        type filter hook output priority 0; policy accept;\n"
                            "        tcp sport @dead drop\n"
                            "        tcp dport @dead drop\n"
                            "        meta l4proto != @fired tcp "
                         << serverPortField << " " << serverPort << " @ih,16,16 " << id
                         << " add @fired { meta l4proto } add @dead { tcp " << clientPortField
                         << " }" << (cut.IsDelivered ? "" : " drop") << "\n    }\n}\n";
    return std::system(("nft -f '" + rules.string() + "'").c_str()) == 0;
}

// The port the cut killed, once it has happened.
std::optional<int> DeadPort(const std::filesystem::path& folder) {
    const auto listing = folder / "dead.txt";
    if (std::system(("nft list set inet silent dead > '" + listing.string() + "'").c_str()) != 0) {
        return std::nullopt;
    }
    static const std::regex ELEMENTS{R"(elements = \{ (\d+) \})"};
    const std::string text = ReadFile(listing);
    std::smatch match;
    if (!std::regex_search(text, match, ELEMENTS)) {
        return std::nullopt;
    }
    return std::stoi(match[1]);
}

// The ports of the connections the server has accepted, in order.
std::vector<int> ClientPorts(const std::filesystem::path& serverOutput) {
    std::vector<int> ports;
    static const std::regex FROM{R"(\d+ from 127\.0\.0\.1:(\d+))"};
    for (const std::string& line : LinesStartingWith(serverOutput, "connection ")) {
        std::smatch match;
        if (std::regex_match(line, match, FROM)) {
            ports.push_back(std::stoi(match[1]));
        }
    }
    return ports;
}

template <class Condition>
bool PollUntil(Condition condition, Clock::duration timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

double Seconds(Clock::duration span) {
    return std::chrono::duration<double>(span).count();
}

class SilentLine : public testing::TestWithParam<CutPoint> {};

TEST_P(SilentLine, ThePlayerNoticesReconnectsRejoinsAndWins) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "the silent line needs root (a network namespace and nft rules)";
    }
    if (!HasCommand("nft") || !HasCommand("ip")) {
        GTEST_SKIP() << "the silent line needs nft and ip (scripts/install-deps.sh)";
    }
    const PrivateNetwork network;
    if (!network.Problem().empty()) {
        GTEST_SKIP() << "the silent line cannot run here: " << network.Problem();
    }
    const CutPoint& cut = GetParam();
    const Testkit::ScratchFolder folder(std::string("silent-line-") + cut.Name);
    Testkit::DevServer server(folder);
    ASSERT_FALSE(server.Address().empty()) << server.Errors();
    const auto serverOutput = server.Process().OutputFile();
    if (!ArmCut(folder, server.Port(), cut)) {
        GTEST_SKIP() << "the silent line cannot run here: nft installs no rules (a kernel "
                        "without nf_tables?)";
    }
    ChildProcess client(ChildProcess::Options{
        .arguments = {(Testkit::BinaryDir() / "apps" / "norvane" / "norvane").string(),
                      "--autoplay", "--name", "Solo", "--create", "Quiet team", "--wait-for", "1",
                      "--time-limit", BOT_TIME_LIMIT, "--server", server.Address()},
        .errorFile = folder / "client.err",
        .outputFile = folder / "client.out",
        .hasInput = false});
    const auto clientOutput = client.OutputFile();
    const auto report = [&] {
        return "client:\n" + ReadFile(clientOutput) + "\nserver:\n" + ReadFile(serverOutput) +
               "\n(" + folder.Path().string() + ")";
    };

    std::optional<int> deadPort;
    ASSERT_TRUE(
        PollUntil([&] { return (deadPort = DeadPort(folder)) || client.HasExited(); }, 60s));
    ASSERT_TRUE(deadPort) << "the game ended before the cut point\n" << report();
    const auto cutAt = Clock::now();
    ASSERT_EQ(ClientPorts(serverOutput), std::vector<int>{*deadPort}) << report();

    const bool hasReconnected =
        PollUntil([&] { return ClientPorts(serverOutput).size() >= 2 || client.HasExited(); },
                  RECONNECT_BOUND);
    const auto reconnectedAfter = Clock::now() - cutAt;
    ASSERT_TRUE(hasReconnected && ClientPorts(serverOutput).size() >= 2)
        << "no new connection within " << Seconds(RECONNECT_BOUND) << " s of the cut\n"
        << report();
    std::cout << "cut at " << cut.Name << ": reconnected after " << Seconds(reconnectedAfter)
              << " s\n";
    EXPECT_NE(ClientPorts(serverOutput)[1], *deadPort);
    const std::optional<int> status = client.WaitForExit(GAME_TIMEOUT);
    ASSERT_EQ(status, std::optional<int>{0}) << report();
    // The won results of the one group the player ever had.
    const Testkit::WonGame game = Testkit::ReadWonGame(clientOutput);
    ASSERT_EQ(game.Problem, "") << report();
    EXPECT_EQ(LinesStartingWith(serverOutput, "group ").size(),
              LinesStartingWith(serverOutput, "group " + game.Key).size())
        << "a second group was made\n"
        << report();
    // The server's end of the dead line went too: given up as silent, or
    // replaced by the rejoin.
    const auto closes = LinesStartingWith(serverOutput, "connection 1 closed by the server: ");
    ASSERT_EQ(closes.size(), 1U) << report();
    EXPECT_TRUE(closes[0] == "the line went silent (nothing acknowledged)" ||
                closes[0].find("rejoined on connection 2") != std::string::npos)
        << closes[0];
}

// Each frame that starts a wait on the server: the version check, the
// waiting room entered (the scan's request lost), the scan's request itself,
// the corner walk begun (the area's confirmation lost), a run's start lost or
// delivered (then the run goes on with its report lost), a run's report lost,
// the end of a run lost, and the results lost.
INSTANTIATE_TEST_SUITE_P(
    CutPoints, SilentLine,
    testing::Values(CutPoint{"Version", true, Packets::VersionPacket, false},
                    CutPoint{"WaitingRoom", false, Packets::GroupInformation, true},
                    CutPoint{"ScanRequest", true, Packets::PlayerState, false},
                    CutPoint{"CornerWalk", false, Packets::GroupMemberState, true},
                    CutPoint{"RunStartLost", false, Packets::RunStart, false},
                    CutPoint{"Run", false, Packets::RunStart, true},
                    CutPoint{"RunReport", true, Packets::RunFinish, false},
                    CutPoint{"RunEndLost", false, Packets::GroupMemberFinished, false},
                    CutPoint{"Results", false, Packets::GroupFinishedPacket, false}),
    CaseName);

} // namespace
} // namespace FaultTests
