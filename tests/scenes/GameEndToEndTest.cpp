// The client and the development server as child processes: a player types
// a name, connects, creates a group for the server's demo event and
// continues into the waiting room, all through the automation on the
// client's standard input and output; a restarted client still has the name.

#include "scenes/GameScene.h"
#include "testkit/Automation.h"
#include "testkit/DevServer.h"
#include "testkit/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace SceneTests {
namespace {

using Json = nlohmann::json;
using Testkit::AutomationClient;
using Testkit::BinaryDir;
using Testkit::ChildProcess;
using Testkit::Click;
using Testkit::Get;

constexpr const char* NAME_INPUT = "Canvas/SettingsScreen/NameInput";

// Builds the request that enters text into the field at the path. Its reply's value is the field's
// text afterwards, which the first test compares with what it typed.
Json Type(const std::string& path, const std::string& text) {
    return {{"cmd", "type"}, {"path", path}, {"text", text}};
}

const Json SCREEN{{"cmd", "screen"}};
const Json STATE{{"cmd", "state"}};

// Each test gets its own scratch folder, which holds the clients' settings and error files and is
// handed to the server. Clients are locals of the test bodies, so they are gone before the server
// and the folder are torn down.
class GameEndToEndTest : public ::testing::Test {
protected:
    // The dev server with a demo event; the port it listens on, or 0.
    int StartServer() {
        server = std::make_unique<Testkit::DevServer>(folder);
        // Non-fatal, because a fatal gtest assertion cannot be used in a function that returns a
        // value. The tests therefore assert on the returned port themselves before they start a
        // client.
        EXPECT_NE(server->Port(), 0) << server->Errors();
        return server->Port();
    }

    // The settings file is chosen through the environment. Clients that use the same settingsName
    // share their saved settings, which makes a restart testable; players who run side by side
    // need different names.
    std::unique_ptr<ChildProcess> StartClient(int port, const std::string& errorName,
                                              const std::string& settingsName = "settings.json") {
        return std::make_unique<ChildProcess>(ChildProcess::Options{
            .arguments = {(BinaryDir() / "apps/norvane/norvane").string(), "--headless",
                          "--automation", "stdio", "--server", "127.0.0.1:" + std::to_string(port)},
            .extraEnvironment = {"NORVANE_SETTINGS_FILE=" + (folder / settingsName).string()},
            .errorFile = folder / errorName});
    }

    void Quit(AutomationClient& automation, ChildProcess& client) {
        automation.Request({{"cmd", "quit"}});
        // The exit code shows that the client ended by itself and in order, rather than being
        // killed when the object is destroyed.
        EXPECT_EQ(client.WaitForExit(), 0);
    }

    // Declared before the server, so destroyed after it: the server was given this folder and must
    // not outlive it.
    Testkit::ScratchFolder folder{"game-e2e"};
    std::unique_ptr<Testkit::DevServer> server;
};

TEST_F(GameEndToEndTest, FromTheNameToTheWaitingRoomAndTheNameSurvivesARestart) {
    const int port = StartServer();
    ASSERT_NE(port, 0);
    {
        auto client = StartClient(port, "client1.err");
        AutomationClient automation(*client);
        // One frame has to pass before the first questions about screen and state.
        automation.Request({{"cmd", "step"}});
        EXPECT_EQ(automation.Value(SCREEN), "SettingsScreen");
        EXPECT_EQ(automation.Value(STATE), "SettingsState");

        EXPECT_EQ(automation.Value(Type(NAME_INPUT, "Ada Lovelace")), "Ada Lovelace");
        // Fatal, because the later steps depend on this click; the texts around it use EXPECT so
        // that one wrong caption does not hide the rest.
        ASSERT_EQ(automation.Request(Click("Canvas/SettingsScreen/ConfirmButton"))["ok"], true);
        // Read straight after the click, without waiting, since the connecting text gives way once
        // the connection is made.
        EXPECT_EQ(automation.Value(Get("Canvas/SettingsScreen/ConnectionInfoText")),
                  GameScene::CONNECTING_TEXT);
        // The connection needs real time and the server's answer, so the state is polled instead
        // of read once.
        ASSERT_TRUE(automation.WaitForValue(STATE, "GroupConnectionState"));

        EXPECT_EQ(automation.Value(SCREEN), "HomeScreen");
        EXPECT_EQ(automation.Value(Get("Canvas/HomeScreen/NameText")), "Ada Lovelace");
        // The placeholder is the unwanted value here: the wait ends as soon as the server's event
        // data replaces it.
        const Json info = automation.WaitForChange(Get("Canvas/HomeScreen/ChallengeInfoText"),
                                                   "Loading event data...");
        EXPECT_NE(info.get<std::string>().find(GameScene::EVENT_NAME_COLOR_CODE), std::string::npos)
            << info;

        ASSERT_EQ(automation.Request(Click("Canvas/HomeScreen/CreateGroupButton"))["ok"], true);
        EXPECT_EQ(automation.Value(SCREEN), "CreateGroupScreen");
        // The dropdown starts with an empty list and is filled by the server's answer, so the wait
        // is for anything other than an empty array.
        const Json options = automation.WaitForChange(
            Get("Canvas/CreateGroupScreen/EventDropdown", "options"), Json::array());
        // Guards the access to the first option, as a wait that timed out may still hand back the
        // empty array.
        ASSERT_FALSE(options.empty());
        // A search backwards from position 0 can match only at the start, so this tests for the
        // prefix "Active - ".
        EXPECT_EQ(options[0].get<std::string>().rfind("Active - ", 0), 0U) << options;

        automation.Value(Type("Canvas/CreateGroupScreen/GroupNameInput", "Analytical Engines"));
        ASSERT_EQ(automation.Request(Click("Canvas/CreateGroupScreen/CreateButton"))["ok"], true);
        ASSERT_TRUE(automation.WaitForValue(SCREEN, "GameInfoScreen"));
        EXPECT_EQ(automation.Value(Get("Canvas/GameInfoScreen/InfoText")),
                  GameScene::GAME_INFO_TEXT);

        ASSERT_EQ(automation.Request(Click("Canvas/GameInfoScreen/ContinueButton"))["ok"], true);
        EXPECT_TRUE(automation.WaitForValue(STATE, "WaitForScanningState"));
        // The first client must have ended before the second starts, as both use the same settings
        // file.
        Quit(automation, *client);
    }
    {
        // Same server and same default settings file as the first client; only the error file
        // differs, so the first client's log is kept.
        auto client = StartClient(port, "client2.err");
        AutomationClient automation(*client);
        automation.Request({{"cmd", "step"}});
        // Nothing was typed into this client, so the name can only have come from the settings
        // file.
        EXPECT_EQ(automation.Value(Get(NAME_INPUT)), "Ada Lovelace");
        Quit(automation, *client);
    }
}

// The console action that a script uses to play on a phone without AR: the
// scan says so, and its button leads out of the group to the home screen.
TEST_F(GameEndToEndTest, OnADeviceWithoutARTheScanSaysSoAndLeadsHome) {
    const int port = StartServer();
    ASSERT_NE(port, 0);
    auto client = StartClient(port, "client.err");
    AutomationClient automation(*client);
    automation.Request({{"cmd", "step"}});
    // Filled in by the helper, so that a failure names the step at which the walk through the
    // screens stopped.
    std::string failedStep;
    ASSERT_TRUE(
        Testkit::CreateGroupThroughTheScreens(automation, "Grace", "Grace's group", failedStep))
        << failedStep;
    // Has to come before the scan is prepared, so that the device already counts as one without AR
    // when the scanning screen opens.
    ASSERT_EQ(automation.Request({{"cmd", "console"}, {"action", "AR: device without AR"}})["ok"],
              true);

    ASSERT_EQ(automation.Request(Click("Canvas/WaitingScreen/PrepareButton"))["ok"], true);
    ASSERT_TRUE(automation.WaitForValue(SCREEN, "ARWarningScreen"));
    ASSERT_EQ(automation.Request(Click("Canvas/ARWarningScreen/AgreeButton"))["ok"], true);
    ASSERT_TRUE(
        automation.WaitForValue(Get("Canvas/SelectAreaScreen/ARUnavailable", "active"), true));
    EXPECT_EQ(automation.Value(Get("Canvas/SelectAreaScreen/ARUnavailable/InfoText")),
              GameScene::AR_UNAVAILABLE_TEXT);
    // With no area to scan, confirming must not be offered; the back button is the way out.
    EXPECT_EQ(automation.Value(Get("Canvas/SelectAreaScreen/ConfirmButton", "active")), false);

    ASSERT_EQ(automation.Request(Click("Canvas/SelectAreaScreen/ARUnavailable/BackButton"))["ok"],
              true);
    EXPECT_TRUE(automation.WaitForValue(STATE, "GroupConnectionState"));
    EXPECT_EQ(automation.Value(SCREEN), "HomeScreen");
    Quit(automation, *client);
}

// Two players in a group; one leaves from the waiting room and is home, and
// the other's waiting room no longer lists the player.
TEST_F(GameEndToEndTest, APlayerLeavesTheWaitingRoomAndTheOtherSeesIt) {
    const int port = StartServer();
    ASSERT_NE(port, 0);
    // Ann and Ben run at the same time, so each has a settings file; with a shared one, Ben could
    // start with Ann's name.
    auto ann = StartClient(port, "ann.err", "ann.json");
    AutomationClient annAutomation(*ann);
    annAutomation.Request({{"cmd", "step"}});
    std::string failedStep;
    ASSERT_TRUE(Testkit::CreateGroupThroughTheScreens(annAutomation, "Ann", "Leavers", failedStep))
        << failedStep;
    // The key is known only at run time, so it is read from Ann's waiting room and typed into
    // Ben's client below.
    const std::string key =
        annAutomation.Value(Get("Canvas/WaitingScreen/GroupKeyText")).get<std::string>();

    auto ben = StartClient(port, "ben.err", "ben.json");
    AutomationClient benAutomation(*ben);
    benAutomation.Request({{"cmd", "step"}});
    benAutomation.Value(Type(NAME_INPUT, "Ben"));
    ASSERT_EQ(benAutomation.Request(Click("Canvas/SettingsScreen/ConfirmButton"))["ok"], true);
    ASSERT_TRUE(benAutomation.WaitForValue(STATE, "GroupConnectionState"));
    ASSERT_EQ(benAutomation.Request(Click("Canvas/HomeScreen/JoinGroupButton"))["ok"], true);
    benAutomation.Value(Type("Canvas/JoinGroupScreen/GroupKeyInput", key));
    ASSERT_EQ(benAutomation.Request(Click("Canvas/JoinGroupScreen/JoinButton"))["ok"], true);
    ASSERT_TRUE(benAutomation.WaitForValue(SCREEN, "GameInfoScreen"));
    ASSERT_EQ(benAutomation.Request(Click("Canvas/GameInfoScreen/ContinueButton"))["ok"], true);
    ASSERT_TRUE(benAutomation.WaitForValue(STATE, "WaitForScanningState"));
    // Ben's arrival reaches Ann through the server, hence the wait. It also ensures that the later
    // "1/4" is a change caused by his leaving and not the count from before he joined.
    ASSERT_TRUE(annAutomation.WaitForValue(Get("Canvas/WaitingScreen/PlayerCountText"), "2/4"));

    ASSERT_EQ(benAutomation.Request(Click("Canvas/WaitingScreen/LeaveButton"))["ok"], true);
    EXPECT_TRUE(benAutomation.WaitForValue(STATE, "GroupConnectionState"));
    EXPECT_EQ(benAutomation.Value(SCREEN), "HomeScreen");
    // Ben being home proves only his own side; this wait proves that the server told the remaining
    // member.
    EXPECT_TRUE(annAutomation.WaitForValue(Get("Canvas/WaitingScreen/PlayerCountText"), "1/4"));
    Quit(benAutomation, *ben);
    Quit(annAutomation, *ann);
}

} // namespace
} // namespace SceneTests
