/*
 * Runs programs as child processes and talks to them line by line for the end-to-end tests.
 * StartDemoServer learns the server's port from the first line it prints, while AutomationClient
 * sends each JSON request as one line and reads on until a reply line turns up. The two waiting
 * calls are built on Request: they poll, step frames and sleep until a deadline. AutomationClient
 * keeps only a reference to its ChildProcess, so the process must outlive it.
 */
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace SceneTests {

using Clock = std::chrono::steady_clock;

// A file that cannot be opened reads as an empty string: the insertion copies nothing and only
// sets the failbit of `text`, which str() ignores.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

DemoServer StartDemoServer(const std::filesystem::path& errorFile) {
    DemoServer server;
    server.process = std::make_unique<ChildProcess>(
        std::vector<std::string>{
            (BinaryDir() / "apps/norvane-devserver/norvane-devserver").string(), "--port", "0",
            "--db", ":memory:", "--demo-event"},
        std::vector<std::string>{}, errorFile);
    const auto line = server.process->ReadLine();
    const std::string prefix = "listening on 127.0.0.1:";
    if (!line || line->rfind(prefix, 0) != 0) {
        server.failure = "the server said " + line.value_or("nothing") + "; " + ReadFile(errorFile);
        return server;
    }
    server.port = std::stoi(line->substr(prefix.size()));
    return server;
}

ChildProcess::ChildProcess(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& extraEnvironment,
                           const std::filesystem::path& errorFile)
    : process(Testkit::ChildProcess::Options{
          .arguments = arguments, .extraEnvironment = extraEnvironment, .errorFile = errorFile}) {}

ChildProcess::~ChildProcess() = default;

bool ChildProcess::WriteLine(const std::string& line) {
    return process.WriteLine(line);
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
    return process.ReadLine(timeout);
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
    return process.WaitForExit(timeout);
}

AutomationClient::Json AutomationClient::Request(const Json& request) {
    if (process.WriteLine(request.dump())) {
        // The default timeout applies to each line, not to the whole reply, so every skipped log
        // line starts a new wait.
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
    // The expectation above records a failure but does not stop the test, so a missing value has
    // to come back as null.
    return reply.contains("value") ? reply["value"] : Json();
}

bool AutomationClient::WaitForValue(const Json& request, const Json& expected,
                                    std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // The deadline is checked only between rounds: a slow request can overrun it, and a timeout of
    // zero sends no request at all.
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
    // On a timeout the caller gets back the very value it wanted gone; only the recorded failure
    // tells the cases apart.
    return unwanted;
}

} // namespace SceneTests
