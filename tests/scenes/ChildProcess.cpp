#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace SceneTests {

using Clock = std::chrono::steady_clock;

std::filesystem::path BinaryDir() {
    const char* dir = std::getenv("NORVANE_BINARY_DIR");
    return dir != nullptr ? std::filesystem::path(dir) : std::filesystem::current_path();
}

ChildProcess::ChildProcess(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& extraEnvironment,
                           const std::filesystem::path& errorFile) {
    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<std::string> environment(extraEnvironment);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry); // later entries do not override the extra ones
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
        ::posix_spawn(&pid, arguments.at(0).c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    inputFd = input[1];
    outputFd = output[0];
    if (result != 0) {
        pid = -1;
        ::close(inputFd);
        ::close(outputFd);
        throw std::runtime_error("cannot start " + arguments.at(0));
    }
}

ChildProcess::~ChildProcess() {
    if (inputFd >= 0) {
        ::close(inputFd);
    }
    if (pid > 0 && !exitCode) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ::close(outputFd);
}

bool ChildProcess::WriteLine(const std::string& line) {
    const std::string text = line + "\n";
    return ::write(inputFd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
        if (const auto end = pending.find('\n'); end != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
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

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!exitCode && Clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        } else {
            std::this_thread::sleep_for(10ms);
        }
    }
    return exitCode;
}

AutomationClient::Json AutomationClient::Request(const Json& request) {
    if (process.WriteLine(request.dump())) {
        while (const auto line = process.ReadLine()) {
            if (line->rfind("{\"ok\"", 0) == 0) {
                return Json::parse(*line);
            }
        }
    }
    ADD_FAILURE() << "no reply to " << request.dump();
    return Json{{"ok", false}};
}

AutomationClient::Json AutomationClient::Value(const Json& request) {
    const Json reply = Request(request);
    EXPECT_EQ(reply.value("ok", false), true) << request.dump() << " -> " << reply.dump();
    return reply.contains("value") ? reply["value"] : Json();
}

bool AutomationClient::WaitForValue(const Json& request, const Json& expected,
                                    std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        const Json reply = Request(request);
        if (reply.value("ok", false) && reply["value"] == expected) {
            return true;
        }
        Request({{"cmd", "step"}, {"frames", 5}});
        std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << request.dump() << " never read " << expected.dump();
    return false;
}

AutomationClient::Json AutomationClient::WaitForChange(const Json& request, const Json& unwanted,
                                                       std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        const Json reply = Request(request);
        if (reply.value("ok", false) && reply["value"] != unwanted) {
            return reply["value"];
        }
        Request({{"cmd", "step"}, {"frames", 5}});
        std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << request.dump() << " kept reading " << unwanted.dump();
    return unwanted;
}

} // namespace SceneTests
