// The client and the development server as child processes: the planner scene
// is filled and submitted through the automation on the client's standard
// input and output, and the server (which checks the signature) accepts it.

#include "planner/PlannerTestSupport.h"
#include "scenes/PlannerScene.h"
#include "testkit/Automation.h"
#include "testkit/ChildProcess.h"
#include "testkit/DevServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace PlannerTests {
namespace {

using Json = nlohmann::json;

using Testkit::AutomationClient;
using Testkit::BinaryDir;

// Pipes on standard input and output, standard error in a file; a failed write
// fails the test.
class ChildProcess : public Testkit::ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& extraEnv, const std::filesystem::path& errorFile)
        : Testkit::ChildProcess(Options{
              .arguments = arguments, .extraEnvironment = extraEnv, .errorFile = errorFile}) {}

    // A failed assertion here returns from this function only. The test is marked as failed, but
    // the caller carries on.
    void WriteLine(const std::string& line) { ASSERT_TRUE(Testkit::ChildProcess::WriteLine(line)); }
    // Holds what has been read from the client's standard output, so a search for leaked text
    // belongs after the client has exited.
    const std::string& Everything() const { return LinesRead(); }
};

TEST(PlannerEndToEnd, AnEventFilledThroughAutomationIsAcceptedByTheServer) {
    const Testkit::ScratchFolder folder("planner");
    const std::string password = "e2e-Pass word";
    // The server has to be up first, because the client needs its address on the command line. The
    // password travels in an environment variable, and the argument gives just the variable's
    // name.
    Testkit::DevServer server(
        folder, {.hasDemoEvent = false,
                 .extraArguments = {"--event-password-env", "NORVANE_TEST_EVENT_PASSWORD"},
                 .extraEnvironment = {"NORVANE_TEST_EVENT_PASSWORD=" + password}});
    ASSERT_FALSE(server.Address().empty()) << server.Errors();
    const std::string endpoint = server.Address();

    const std::filesystem::path settingsFile = folder.Path() / "settings.json";
    ChildProcess client({(BinaryDir() / "apps/norvane/norvane").string(), "--scene", "planner",
                         "--headless", "--automation", "stdio", "--server", endpoint},
                        {"NORVANE_SETTINGS_FILE=" + settingsFile.string()},
                        folder.Path() / "client.err");
    AutomationClient automation(client);
    // Submitting without a connection sends nothing, so the form is not touched before the status
    // reports one.
    ASSERT_TRUE(automation.WaitForText(PlannerScene::STATUS, "Connected"));

    // The start of 23:45 plus 0:30 crosses midnight, so the server must report an end of 00:15 on
    // the next day. The password contains a blank, which has to survive the automation, the
    // signing and the server's environment. Fields not listed keep their defaults.
    const std::pair<std::string_view, std::string> typed[] = {
        {PlannerScene::EVENT_NAME_INPUT, "Dockside Sprint"},
        {PlannerScene::RUN_TARGET_LIMIT_INPUT, "5"},
        {PlannerScene::WIDTH_INPUT, "4,5"},
        {PlannerScene::START_DATE_INPUT, "1/1/2021"},
        {PlannerScene::START_TIME_INPUT, "23:45"},
        {PlannerScene::DURATION_INPUT, "0:30"},
        {PlannerScene::PASSWORD_INPUT, password},
    };
    for (const auto& [path, text] : typed) {
        ASSERT_EQ(automation.Request({{"cmd", "type"}, {"path", path}, {"text", text}})["ok"], true)
            << path;
    }
    ASSERT_EQ(automation.Request({{"cmd", "click"}, {"path", PlannerScene::SUBMIT_BUTTON}})["ok"],
              true);
    // The answer arrives some time after the click, so this waits for the status instead of
    // reading it once.
    ASSERT_TRUE(automation.WaitForText(PlannerScene::STATUS, "accepted"));
    // Still in the form for the next submit, and read back only masked.
    EXPECT_EQ(automation.Request({{"cmd", "get"},
                                  {"path", PlannerScene::PASSWORD_INPUT},
                                  {"property", "text"}})["value"],
              std::string(password.size(), '*'));
    // The settings are stored when the client closes, so the quit and the exit must come before
    // the file is read below.
    EXPECT_EQ(automation.Request({{"cmd", "quit"}})["ok"], true);
    EXPECT_EQ(client.WaitForExit(), 0);

    // The server checked the signature with its own password before storing.
    EXPECT_TRUE(server.Process().WaitForText(
        "'Dockside Sprint' created from 2021-01-01T23:45:00.000Z to 2021-01-02T00:15:00.000Z"))
        << ReadFile(server.Process().OutputFile());
    // The server runs until it is told to stop; waiting for its exit keeps it from outliving the
    // test's folder.
    server.Process().Signal(SIGTERM);
    server.Process().WaitForExit();

    const std::string stored = ReadFile(settingsFile);
    const Json settings = Json::parse(stored);
    // Width was typed as "4,5" but is missing here, because the area is not among the seven
    // remembered fields.
    EXPECT_EQ(settings, Json::parse(R"({
        "EventNameInput": "Dockside Sprint", "GroupTargetCountInput": "40",
        "GroupTimeLimitInput": "300", "RunTargetLimitInput": "5", "StartDateInput": "1/1/2021",
        "StartTimeInput": "23:45", "DurationInput": "0:30"})"));
    // The password must not turn up in the settings, on the client's standard output or in its
    // error file. The last two searches cover the whole run, since the client has already exited.
    EXPECT_EQ(stored.find(password), std::string::npos);
    EXPECT_EQ(client.Everything().find(password), std::string::npos);
    EXPECT_EQ(ReadFile(folder.Path() / "client.err").find(password), std::string::npos);
}

TEST(PlannerEndToEnd, ATerminatedClientStillStoresTheForm) {
    const Testkit::ScratchFolder folder("planner");
    const Testkit::ClosedPort port;
    const std::filesystem::path settingsFile = folder.Path() / "settings.json";
    ChildProcess client(
        {(BinaryDir() / "apps/norvane/norvane").string(), "--scene", "planner", "--headless",
         "--automation", "stdio", "--server", "127.0.0.1:" + std::to_string(port.Port())},
        {"NORVANE_SETTINGS_FILE=" + settingsFile.string()}, folder.Path() / "client.err");
    // Until the client has installed its handler, SIGTERM would kill it at once and nothing would
    // be stored.
    ASSERT_TRUE(client.WaitUntilHandling(SIGTERM));
    // The planner's Start sets this status in the frame that fills the form.
    AutomationClient automation(client);
    // The shortened word matches "Connected" as well as "Not connected", so the wait does not
    // depend on which connection status appears first.
    ASSERT_TRUE(automation.WaitForText(PlannerScene::STATUS, "onnect"));
    client.Signal(SIGTERM);
    // A process killed by the signal would not exit with 0, so this shows that the client shut
    // down in its own way.
    EXPECT_EQ(client.WaitForExit(), 0);
    EXPECT_EQ(Json::parse(ReadFile(settingsFile)).size(), 7u);
}

TEST(PlannerEndToEnd, ABadArgumentOrAMissingSceneExitsWithUsageError) {
    const Testkit::ScratchFolder folder("planner");
    // Ports end at 65535, so 65536 is the first one refused. A sign or a trailing letter makes a
    // port invalid, and the server address must be numeric, which rules out "localhost".
    const std::vector<std::string> cases[] = {
        {"--scene", "planner", "--headless", "--server", "localhost:8088"},
        {"--scene", "planner", "--headless", "--server", "127.0.0.1:99999"},
        {"--scene", "nowhere", "--headless"},
        {"--scene", "planner", "--headless", "--automation", "65536"},
        {"--scene", "planner", "--headless", "--automation", "-1"},
        {"--scene", "planner", "--headless", "--automation", "8088x"},
        {"--scene", "planner", "--headless", "--automation", "+8088"},
        {"--scene", "planner", "--headless", "--no-such-option"},
    };
    for (const auto& arguments : cases) {
        // The program's path goes first, followed by the arguments of the case.
        std::vector<std::string> command{(BinaryDir() / "apps/norvane/norvane").string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        ChildProcess client(command, {}, folder.Path() / "client.err");
        // On failure this prints the last argument, which is enough to tell which case it was.
        EXPECT_EQ(client.WaitForExit(), 2) << arguments.back();
        EXPECT_NE(ReadFile(folder.Path() / "client.err").find("norvane: "), std::string::npos);
    }
}

} // namespace
} // namespace PlannerTests
