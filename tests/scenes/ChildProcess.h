#pragma once

#include "testkit/ChildProcess.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace SceneTests {

using namespace std::chrono_literals;

using Testkit::BinaryDir;

// A child process with pipes on its standard input and output; its standard
// error goes to a file. Killed and reaped with the object unless it exited.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& extraEnvironment,
                 const std::filesystem::path& errorFile);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool WriteLine(const std::string& line);
    // The next line of standard output; none at its end or after the timeout.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout = 10s);
    // The exit code once the process has ended; none after the timeout.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout = 10s);

private:
    Testkit::ChildProcess process;
};

std::string ReadFile(const std::filesystem::path& file);

// norvane-devserver with the demo event on a loopback port that the OS picks,
// keeping nothing; its standard error goes to `errorFile`.
struct DemoServer {
    std::unique_ptr<ChildProcess> process;
    int port{0};         // 0 when it did not start
    std::string failure; // what it said instead, when it did not start
};
DemoServer StartDemoServer(const std::filesystem::path& errorFile);

// The client's automation on its standard input and output: one request
// line, one reply line that begins with {"ok" (log lines are skipped).
class AutomationClient {
public:
    using Json = nlohmann::json;

    explicit AutomationClient(ChildProcess& process)
        : process(process) {}

    // The reply; {"ok": false} when none came.
    Json Request(const Json& request);
    // The reply's "value" of a request that must succeed; null otherwise.
    Json Value(const Json& request);
    // Lets frames pass, in real time too (the server answers between them),
    // until the request's value equals `expected`; false after `timeout`.
    bool WaitForValue(const Json& request, const Json& expected,
                      std::chrono::milliseconds timeout = 10s);
    // The same, until the value differs from `unwanted`; returns the value.
    Json WaitForChange(const Json& request, const Json& unwanted,
                       std::chrono::milliseconds timeout = 10s);

private:
    ChildProcess& process;
};

// The automation requests that every end-to-end suite sends.
inline nlohmann::json Get(const std::string& path, const std::string& property = "text") {
    return {{"cmd", "get"}, {"path", path}, {"property", property}};
}

inline nlohmann::json Click(const std::string& path) {
    return {{"cmd", "click"}, {"path", path}};
}

} // namespace SceneTests
