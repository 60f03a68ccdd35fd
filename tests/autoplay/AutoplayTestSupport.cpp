/*
 * Runs the autoplay clients and the development server as child processes and follows them through
 * the files their output goes to. ChildProcess wraps the testkit's process and adds waiting for a
 * line, and DevServer and AutoplayGroup build on that to learn the server's address and the
 * group's key. A group must be used in order: Create, then Join, then WaitForAll. ScratchFolder
 * holds the files and must outlive the processes that write there.
 */
#include "AutoplayTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace AutoplayTests {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto POLL_INTERVAL = 20ms;

} // namespace

// The process id keeps test programs that run side by side apart. An id can come round again while
// the folder of a failed test is still there, so old contents are removed first. Two folders of
// the same name in one process would share a path.
ScratchFolder::ScratchFolder(const std::string& name)
    : path(std::filesystem::temp_directory_path() /
           ("norvane-autoplay-" + name + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
}

ScratchFolder::~ScratchFolder() {
    if (!::testing::Test::HasFailure()) {
        // The overload with an error code reports a failed removal without throwing, which a
        // destructor must not do.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    } else {
        std::cerr << "the test's files are in " << path << '\n';
    }
}

// A file that cannot be opened reads as empty text. Callers can therefore poll an output file
// before it exists, but cannot tell a missing file from an empty one.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

std::vector<std::string> LinesStartingWith(const std::filesystem::path& file,
                                           const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream text(ReadFile(file));
    for (std::string line; std::getline(text, line);) {
        // Searching backwards from position 0 can match only at the start of the line. With
        // "autoplay: " the line "autoplay: HomeScreen" gives "HomeScreen"; an empty prefix matches
        // every line.
        if (line.rfind(prefix, 0) == 0) {
            found.push_back(line.substr(prefix.size()));
        }
    }
    return found;
}

// The process member is declared first and so is initialised first: it copies both paths before
// they are moved into the members below. Declaring it after them would hand it moved-from paths.
ChildProcess::ChildProcess(const std::vector<std::string>& arguments, std::filesystem::path output,
                           std::filesystem::path error)
    : process(Testkit::ChildProcess::Options{
          .arguments = arguments, .errorFile = error, .outputFile = output, .hasInput = false})
    , outputFile(std::move(output))
    , errorFile(std::move(error)) {}

ChildProcess::~ChildProcess() = default;

bool ChildProcess::HasExited() {
    return process.HasExited();
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
    return process.WaitForExit(timeout);
}

// Reads the whole file again on each round and returns the first match, even one written before
// the call. The file is read at least once, also with a timeout of zero.
std::optional<std::string> ChildProcess::WaitForLine(const std::string& prefix,
                                                     std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
        // Read before the exit check, so that a last line is not missed.
        const bool hadExited = HasExited();
        if (const auto lines = LinesStartingWith(outputFile, prefix); !lines.empty()) {
            return lines.front();
        }
        if (hadExited || Clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
}

DevServer::DevServer(const std::filesystem::path& folder) {
    process = std::make_unique<ChildProcess>(
        std::vector<std::string>{
            (BinaryDir() / "apps" / "norvane-devserver" / "norvane-devserver").string(), "--port",
            "0", "--db", ":memory:", "--demo-event"},
        folder / "devserver.out", folder / "devserver.err");
    // Blocks until the server reports its address, since the port is not known before. After 10 s,
    // or if the server ends early, the address stays empty, and tests check that before they start
    // clients.
    address = process->WaitForLine("listening on ", 10s).value_or(std::string());
}

AutoplayGroup::AutoplayGroup(const std::string& serverAddress, std::string groupName,
                             const std::filesystem::path& folder)
    : serverAddress(serverAddress)
    , groupName(std::move(groupName))
    , folder(folder) {}

// Index 0 of "Blue team" plays as "Blue team player 1" and writes "Blue team-1.out" and "Blue
// team-1.err". Groups that share a folder need different names, or their files would collide.
std::unique_ptr<ChildProcess> AutoplayGroup::StartClient(int index,
                                                         const std::vector<std::string>& options) {
    const std::string name = groupName + " player " + std::to_string(index + 1);
    std::vector<std::string> arguments{(BinaryDir() / "apps" / "norvane" / "norvane").string(),
                                       "--autoplay",
                                       "--name",
                                       name,
                                       "--server",
                                       serverAddress};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const std::string file = groupName + "-" + std::to_string(index + 1);
    return std::make_unique<ChildProcess>(arguments, folder / (file + ".out"),
                                          folder / (file + ".err"));
}

// The creator must be the first entry, because Join reads the key from the front client's output.
void AutoplayGroup::Create() {
    clients.push_back(StartClient(0, {"--create", groupName, "--wait-for", std::to_string(SIZE)}));
}

bool AutoplayGroup::Join(std::chrono::milliseconds timeout,
                         const std::vector<std::string>& options) {
    // autoplay: group "NAME" key KEY
    const auto line = clients.front()->WaitForLine("autoplay: group \"", timeout);
    // For the line rest `Blue team" key ABC123` the last " key " is found and the 5 characters of
    // that marker are skipped, leaving "ABC123". Searching from the end keeps a group name that
    // contains " key " from being taken for the marker.
    const auto at = line ? line->rfind(" key ") : std::string::npos;
    if (at == std::string::npos) {
        return false;
    }
    key = line->substr(at + 5);
    // Starts at 1 because the creator is client 0. When no key came, the return above leaves the
    // group with the creator alone.
    for (int i = 1; i < SIZE; ++i) {
        std::vector<std::string> joinOptions{"--group-key", key};
        joinOptions.insert(joinOptions.end(), options.begin(), options.end());
        clients.push_back(StartClient(i, joinOptions));
    }
    return true;
}

std::vector<std::optional<int>> AutoplayGroup::WaitForAll(std::chrono::milliseconds timeout) {
    // One deadline for the whole group: if the first client takes 580 s of 600 s, the others share
    // the remaining 20 s.
    const auto deadline = Clock::now() + timeout;
    std::vector<std::optional<int>> statuses;
    for (const auto& client : clients) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Once the deadline has passed the rest would be negative. Waiting 0 ms instead still
        // collects the status of a client that has already ended, and keeps the statuses in step
        // with the clients.
        statuses.push_back(client->WaitForExit(std::max(left, 0ms)));
    }
    return statuses;
}

} // namespace AutoplayTests
