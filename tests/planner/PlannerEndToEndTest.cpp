// The client and the development server as child processes: the planner scene
// is filled and submitted through the automation on the client's standard
// input and output, and the server (which checks the signature) accepts it.

#include "planner/PlannerTestSupport.h"
#include "scenes/PlannerScene.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace PlannerTests {
namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

std::filesystem::path BinaryDir() {
    const char* dir = std::getenv("NORVANE_BINARY_DIR");
    return dir != nullptr ? std::filesystem::path(dir) : std::filesystem::current_path();
}

// A child process with pipes on its standard input and output; its standard
// error goes to a file. Killed and reaped with the object unless it exited.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& extraEnv, const std::filesystem::path& errorFile) {
        int input[2];
        int output[2];
        if (::pipe(input) != 0 || ::pipe(output) != 0) {
            throw std::runtime_error("pipe failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addclose(&actions, input[1]);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        std::vector<std::string> environment(extraEnv);
        for (char** entry = environ; *entry != nullptr; ++entry) {
            environment.emplace_back(*entry);
        }
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& entry : environment) {
            envp.push_back(const_cast<char*>(entry.c_str()));
        }
        envp.push_back(nullptr);
        const int result =
            posix_spawn(&pid, arguments[0].c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        inputFd = input[1];
        outputFd = output[0];
        if (result != 0) {
            pid = -1;
            throw std::runtime_error("cannot start " + arguments[0]);
        }
    }
    ~ChildProcess() {
        CloseInput();
        if (pid > 0 && !exitCode) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::close(outputFd);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void WriteLine(const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(::write(inputFd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void CloseInput() {
        if (inputFd >= 0) {
            ::close(inputFd);
            inputFd = -1;
        }
    }
    // The next line of standard output; none at its end or after the timeout.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout = 10s) {
        const auto deadline = Clock::now() + timeout;
        while (true) {
            if (const auto end = pending.find('\n'); end != std::string::npos) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                everything += line + "\n";
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd entry{outputFd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
                return std::nullopt;
            }
            char buffer[4096];
            const ssize_t count = ::read(outputFd, buffer, sizeof buffer);
            if (count <= 0) {
                return std::nullopt;
            }
            pending.append(buffer, static_cast<std::size_t>(count));
        }
    }
    // Reads lines until one holds `part`.
    bool ReadUntil(const std::string& part, std::chrono::milliseconds timeout = 10s) {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            const auto line = ReadLine(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
            if (!line) {
                return false;
            }
            if (line->find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    void Signal(int signal) { ::kill(pid, signal); }
    // Whether the process has taken `signal` over (blocked for its signal
    // thread, or caught: the SigBlk and SigCgt masks in /proc), waiting up to
    // the timeout. A signal sent before that ends it by the default action.
    bool WaitUntilHandling(int signal, std::chrono::milliseconds timeout = 10s) {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            std::ifstream status("/proc/" + std::to_string(pid) + "/status");
            for (std::string line; std::getline(status, line);) {
                const bool isMask = line.rfind("SigBlk:", 0) == 0 || line.rfind("SigCgt:", 0) == 0;
                if (isMask && ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1U)) {
                    return true;
                }
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout = 10s) {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return exitCode;
            }
            std::this_thread::sleep_for(10ms);
        }
        return std::nullopt;
    }
    const std::string& Everything() const { return everything; }

private:
    pid_t pid{-1};
    int inputFd{-1};
    int outputFd{-1};
    std::string pending;
    std::string everything; // every line read so far
    std::optional<int> exitCode;
};

// The automation's replies are the lines that begin with {"ok".
class AutomationClient {
public:
    explicit AutomationClient(ChildProcess& client)
        : client(client) {}

    Json Request(Json request) {
        client.WriteLine(request.dump());
        while (const auto line = client.ReadLine()) {
            if (line->rfind("{\"ok\"", 0) == 0) {
                return Json::parse(*line);
            }
        }
        ADD_FAILURE() << "no reply to " << request.dump();
        return Json{{"ok", false}};
    }
    // Waits (in real time, frames passing) until the label's text holds `part`.
    bool WaitForText(std::string_view path, const std::string& part) {
        const auto deadline = Clock::now() + 10s;
        while (Clock::now() < deadline) {
            const Json reply = Request({{"cmd", "wait"},
                                        {"path", path},
                                        {"property", "text"},
                                        {"contains", part},
                                        {"maxFrames", 30}});
            if (reply["ok"] == true) {
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

private:
    ChildProcess& client;
};

TEST(PlannerEndToEnd, AnEventFilledThroughAutomationIsAcceptedByTheServer) {
    TempFolder folder;
    const std::string password = "e2e-Pass word";
    ChildProcess server({(BinaryDir() / "apps/norvane-devserver/norvane-devserver").string(),
                         "--port", "0", "--db", ":memory:", "--event-password-env",
                         "NORVANE_TEST_EVENT_PASSWORD"},
                        {"NORVANE_TEST_EVENT_PASSWORD=" + password}, folder.Path() / "server.err");
    const auto listening = server.ReadLine();
    ASSERT_TRUE(listening && listening->rfind("listening on ", 0) == 0)
        << listening.value_or("(nothing)");
    const std::string endpoint = listening->substr(std::string("listening on ").size());

    const std::filesystem::path settingsFile = folder.Path() / "settings.json";
    ChildProcess client({(BinaryDir() / "apps/norvane/norvane").string(), "--scene", "planner",
                         "--headless", "--automation", "stdio", "--server", endpoint},
                        {"NORVANE_SETTINGS_FILE=" + settingsFile.string()},
                        folder.Path() / "client.err");
    AutomationClient automation(client);
    ASSERT_TRUE(automation.WaitForText(PlannerScene::STATUS, "Connected"));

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
    ASSERT_TRUE(automation.WaitForText(PlannerScene::STATUS, "accepted"));
    EXPECT_EQ(automation.Request({{"cmd", "get"},
                                  {"path", PlannerScene::PASSWORD_INPUT},
                                  {"property", "text"}})["value"],
              "");
    EXPECT_EQ(automation.Request({{"cmd", "quit"}})["ok"], true);
    EXPECT_EQ(client.WaitForExit(), 0);

    // The server checked the signature with its own password before storing.
    EXPECT_TRUE(server.ReadUntil("'Dockside Sprint' created from 2021-01-01T23:45:00.000Z to "
                                 "2021-01-02T00:15:00.000Z"))
        << server.Everything();
    server.Signal(SIGTERM);
    server.WaitForExit();

    const std::string stored = ReadFile(settingsFile);
    const Json settings = Json::parse(stored);
    EXPECT_EQ(settings, Json::parse(R"({
        "EventNameInput": "Dockside Sprint", "GroupTargetCountInput": "40",
        "GroupTimeLimitInput": "300", "RunTargetLimitInput": "5", "StartDateInput": "1/1/2021",
        "StartTimeInput": "23:45", "DurationInput": "0:30"})"));
    EXPECT_EQ(stored.find(password), std::string::npos);
    EXPECT_EQ(client.Everything().find(password), std::string::npos);
    EXPECT_EQ(ReadFile(folder.Path() / "client.err").find(password), std::string::npos);
}

TEST(PlannerEndToEnd, ATerminatedClientStillStoresTheForm) {
    TempFolder folder;
    RefusingPort port;
    const std::filesystem::path settingsFile = folder.Path() / "settings.json";
    ChildProcess client({(BinaryDir() / "apps/norvane/norvane").string(), "--scene", "planner",
                         "--headless", "--server", "127.0.0.1:" + std::to_string(port.Port())},
                        {"NORVANE_SETTINGS_FILE=" + settingsFile.string()},
                        folder.Path() / "client.err");
    ASSERT_TRUE(client.WaitUntilHandling(SIGTERM));
    std::this_thread::sleep_for(100ms); // a few frames, so the form has been filled
    client.Signal(SIGTERM);
    EXPECT_EQ(client.WaitForExit(), 0);
    EXPECT_EQ(Json::parse(ReadFile(settingsFile)).size(), 7u);
}

TEST(PlannerEndToEnd, ABadServerValueOrAMissingSceneExitsWithUsageError) {
    TempFolder folder;
    const std::vector<std::string> cases[] = {
        {"--scene", "planner", "--headless", "--server", "localhost:8088"},
        {"--scene", "planner", "--headless", "--server", "127.0.0.1:99999"},
        {"--scene", "nowhere", "--headless"},
    };
    for (const auto& arguments : cases) {
        std::vector<std::string> command{(BinaryDir() / "apps/norvane/norvane").string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        ChildProcess client(command, {}, folder.Path() / "client.err");
        EXPECT_EQ(client.WaitForExit(), 2) << arguments.back();
        EXPECT_NE(ReadFile(folder.Path() / "client.err").find("norvane: "), std::string::npos);
    }
}

} // namespace
} // namespace PlannerTests
