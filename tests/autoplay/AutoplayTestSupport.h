#pragma once

#include "testkit/ChildProcess.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace AutoplayTests {

using namespace std::chrono_literals;

using Testkit::BinaryDir;

// A fresh, empty folder for one test's files, under the system's temporary
// one; removed with the object unless the test failed (its files tell why).
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path; }
    std::filesystem::path operator/(const std::string& name) const { return path / name; }
    operator const std::filesystem::path&() const { return path; }

private:
    std::filesystem::path path;
};
std::string ReadFile(const std::filesystem::path& file);
// The lines of a file that begin with `prefix`, without it.
std::vector<std::string> LinesStartingWith(const std::filesystem::path& file,
                                           const std::string& prefix);

// A child process whose standard output and error go to files. Killed and
// reaped with the object unless it has exited.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& arguments, std::filesystem::path outputFile,
                 std::filesystem::path errorFile);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The exit status once the process has ended (128 + signal when killed);
    // none while it runs after the timeout.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
    bool HasExited();
    // Waits until the output has a line beginning with `prefix` and returns
    // the rest of it; none once the process has ended without one or after
    // the timeout.
    std::optional<std::string> WaitForLine(const std::string& prefix,
                                           std::chrono::milliseconds timeout);

    const std::filesystem::path& OutputFile() const { return outputFile; }
    const std::filesystem::path& ErrorFile() const { return errorFile; }

private:
    Testkit::ChildProcess process;
    std::filesystem::path outputFile;
    std::filesystem::path errorFile;
};

// norvane-devserver with the demo event on a loopback port that the OS picks,
// keeping nothing (":memory:").
class DevServer {
public:
    explicit DevServer(const std::filesystem::path& folder);
    // "127.0.0.1:PORT"; empty when the server did not start.
    const std::string& Address() const { return address; }
    ChildProcess& Process() { return *process; }

private:
    std::unique_ptr<ChildProcess> process;
    std::string address;
};

// One group of four autoplay clients: the first creates the group (and waits
// for all four before it scans), the three others join by the key it prints.
class AutoplayGroup {
public:
    static constexpr int SIZE = 4;

    AutoplayGroup(const std::string& serverAddress, std::string groupName,
                  const std::filesystem::path& folder);
    // Starts the creator; Join() starts the others once it has its key.
    void Create();
    // False when the creator printed no key within the timeout. The joiners
    // get `options` too.
    bool Join(std::chrono::milliseconds timeout, const std::vector<std::string>& options = {});
    // Every client's exit status, in order; none for one that did not exit in time.
    std::vector<std::optional<int>> WaitForAll(std::chrono::milliseconds timeout);

    const std::string& GroupName() const { return groupName; }
    const std::string& Key() const { return key; }
    const std::vector<std::unique_ptr<ChildProcess>>& Clients() const { return clients; }

private:
    std::unique_ptr<ChildProcess> StartClient(int index, const std::vector<std::string>& options);

    std::string serverAddress;
    std::string groupName;
    std::filesystem::path folder;
    std::string key;
    std::vector<std::unique_ptr<ChildProcess>> clients;
};

} // namespace AutoplayTests
