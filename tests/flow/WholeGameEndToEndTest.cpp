// One player's whole game, client and development server as child
// processes: name, connect, create a group for the demo event, scan the play
// area on the simulated floor, walk its corners by moving the AR camera,
// run to every flag the server places until the group's goal is reached,
// the results, and home, which leaves the group on the server.

#include "testkit/Automation.h"
#include "testkit/DevServer.h"
#include "testkit/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace FlowTests {
namespace {

using Testkit::AutomationClient;
using Testkit::BinaryDir;
using Testkit::ChildProcess;
using Testkit::Click;
using Testkit::Get;
using Testkit::NewestFlag;
using Testkit::Pose;
using Testkit::Step;
using Json = nlohmann::json;

const Json SCREEN{{"cmd", "screen"}};
const Json STATE{{"cmd", "state"}};

// Both pose paths: the AR camera (simulated) and the desktop player with its
// floor raycast.
class WholeGameEndToEndTest : public ::testing::TestWithParam<const char*> {
protected:
    int StartServer() {
        server = std::make_unique<Testkit::DevServer>(folder);
        EXPECT_NE(server->Port(), 0) << server->Errors();
        return server->Port();
    }

    std::unique_ptr<ChildProcess> StartClient(int port) {
        return std::make_unique<ChildProcess>(ChildProcess::Options{
            .arguments = {(BinaryDir() / "apps/norvane/norvane").string(), "--headless",
                          "--platform", GetParam(), "--automation", "stdio", "--server",
                          "127.0.0.1:" + std::to_string(port)},
            .extraEnvironment = {"NORVANE_SETTINGS_FILE=" + (folder / "settings.json").string()},
            .errorFile = folder / "client.err"});
    }

    // Whether the server logs a line containing `text` (reading on from the
    // last line found) within a few seconds.
    bool ServerLogs(const std::string& text) {
        return server->Process().WaitForText(text, std::chrono::seconds(5));
    }

    Testkit::ScratchFolder folder{"whole-game"};
    std::unique_ptr<Testkit::DevServer> server;
};

TEST_P(WholeGameEndToEndTest, OnePlayerPlaysFromTheNameToTheResultsAndBackToTheLobby) {
    const int port = StartServer();
    ASSERT_NE(port, 0);
    auto client = StartClient(port);
    AutomationClient automation(*client);

    // The lobby, a new group for the demo event (12 flags, 4 a run, 3 m × 3 m).
    std::string failedStep;
    ASSERT_TRUE(Testkit::CreateGroupThroughTheScreens(automation, "Ada", "Runners", failedStep))
        << failedStep;
    ASSERT_TRUE(automation.WaitForValue(SCREEN, "WaitingScreen"));

    // Scanning: the warning, the area where a camera 8 m back aims (2 m
    // ahead of the start, so it spans x −1.5 … 1.5 and z 0.5 … 3.5; from there
    // the desktop too sees it whole), its four corners.
    ASSERT_EQ(automation.Request(Click("Canvas/WaitingScreen/PrepareButton"))["ok"], true);
    ASSERT_TRUE(automation.WaitForValue(SCREEN, "ARWarningScreen"));
    ASSERT_EQ(automation.Request(Click("Canvas/ARWarningScreen/AgreeButton"))["ok"], true);
    ASSERT_TRUE(
        automation.WaitForValue(Get("Canvas/SelectAreaScreen/ConfirmButton", "active"), true));
    ASSERT_EQ(automation.Request({{"cmd", "pose"},
                                  {"position", {0.0F, 1.4F, -6.0F}},
                                  {"forward", {0.0F, -1.4F, 8.0F}}})["ok"],
              true);
    automation.Request(Step(2));
    ASSERT_EQ(automation.Request(Click("Canvas/SelectAreaScreen/ConfirmButton"))["ok"], true);
    EXPECT_EQ(automation.Value(SCREEN), "CheckCornerScreen");
    for (const auto& [x, z] : {std::pair{-1.5F, 0.5F}, std::pair{-1.5F, 3.5F},
                               std::pair{1.5F, 0.5F}, std::pair{1.5F, 3.5F}}) {
        ASSERT_EQ(automation.Request(Pose(x, 1.2F, z))["ok"], true);
        automation.Request(Step(2));
    }
    ASSERT_TRUE(automation.WaitForValue(SCREEN, "ConfirmAreaScreen"));
    ASSERT_EQ(automation.Request(Click("Canvas/ConfirmAreaScreen/ConfirmButton"))["ok"], true);
    ASSERT_TRUE(automation.WaitForValue(STATE, "WaitForGameStartState"));

    // Runs of 4 flags until the group's 12 are gone: hold the camera at each
    // flag's top until the next one shows.
    int runs = 0;
    while (runs < 5) {
        const Json state = automation.WaitForChange(STATE, "WaitForGameStartState");
        if (state != "GameplayState") {
            break;
        }
        ++runs;
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (const auto flag = NewestFlag(automation.Request({{"cmd", "log"}})["lines"])) {
                automation.Request(Pose((*flag)[0], (*flag)[1], (*flag)[2]));
            }
            automation.Request(Step(16));
            if (automation.Value(STATE) != "GameplayState") {
                break;
            }
        }
        ASSERT_NE(automation.Value(STATE), "GameplayState") << "run " << runs << " did not end";
    }
    EXPECT_EQ(runs, 3);
    ASSERT_EQ(automation.Value(STATE), "ChallengeFinishedState");
    EXPECT_EQ(automation.Value(SCREEN), "ChallengeFinishedScreen");
    EXPECT_EQ(automation.Value(Get("Canvas/ChallengeFinishedScreen/Success", "active")), true);
    const std::string time =
        automation.Value(Get("Canvas/ChallengeFinishedScreen/Success/SuccessText"));
    EXPECT_TRUE(std::regex_match(time, std::regex(R"(\d\d:\d\d\.\d\d)"))) << time;
    EXPECT_EQ(automation.Value(Get(
                  "Canvas/ChallengeFinishedScreen/Highscores/GroupResultWidget1/GroupNameText")),
              "Runners");

    // Home: the lobby (its event request first), and the server hears that
    // the player left the group.
    ASSERT_EQ(automation.Request(Click("Canvas/ChallengeFinishedScreen/HomeButton"))["ok"], true);
    EXPECT_EQ(automation.Value(STATE), "GroupConnectionState");
    EXPECT_EQ(automation.Value(SCREEN), "HomeScreen");
    automation.Request(Step(30));
    // The server's log is read in order: the group's end, then the lobby's
    // event request, then the leave.
    EXPECT_TRUE(ServerLogs("'Runners' finished: 12/12 targets"));
    EXPECT_TRUE(ServerLogs("events for 2 filters"));
    EXPECT_TRUE(ServerLogs("'Ada' left group")) << server->Errors();

    automation.Request({{"cmd", "quit"}});
    EXPECT_EQ(client->WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(PosePaths, WholeGameEndToEndTest, ::testing::Values("mobile", "desktop"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

} // namespace
} // namespace FlowTests
