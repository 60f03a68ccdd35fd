/*
 * Runs one group of autoplay clients as child processes that share a group key. Create() starts
 * client 0, Join() reads the key from that client's output and passes it to the others, and
 * WaitForAll() collects the exit statuses. Create() has to come first, because Join() reads from
 * the first entry of the client list.
 */
#include "testkit/AutoplayGroup.h"

#include <algorithm>

namespace Testkit {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

AutoplayGroup::AutoplayGroup(const std::string& serverAddress, std::string groupName,
                             const std::filesystem::path& folder)
    : AutoplayGroup(std::vector<std::string>(SIZE, serverAddress), std::move(groupName), folder) {}

AutoplayGroup::AutoplayGroup(std::vector<std::string> serverAddresses, std::string groupName,
                             const std::filesystem::path& folder)
    : serverAddresses(std::move(serverAddresses))
    , groupName(std::move(groupName))
    , folder(folder) {}

std::unique_ptr<ChildProcess> AutoplayGroup::StartClient(int index,
                                                         const std::vector<std::string>& options) {
    // The index counts from 0, the names from 1: index 2 of group "G" plays as "G player 3" and
    // writes G-3.out and G-3.err.
    const std::string name = groupName + " player " + std::to_string(index + 1);
    std::vector<std::string> arguments{(BinaryDir() / "apps" / "norvane" / "norvane").string(),
                                       "--autoplay",
                                       "--name",
                                       name,
                                       "--server",
                                       serverAddresses.at(static_cast<std::size_t>(index))};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const std::string file = groupName + "-" + std::to_string(index + 1);
    return std::make_unique<ChildProcess>(
        ChildProcess::Options{.arguments = arguments,
                              .errorFile = folder / (file + ".err"),
                              .outputFile = folder / (file + ".out"),
                              .hasInput = false});
}

void AutoplayGroup::Create() {
    clients.push_back(StartClient(0, {"--create", groupName, "--wait-for", std::to_string(SIZE)}));
}

bool AutoplayGroup::Join(std::chrono::milliseconds timeout,
                         const std::vector<std::string>& options) {
    // autoplay: group "NAME" key KEY
    const auto line = clients.front()->WaitForLine("autoplay: group \"", timeout);
    // The line holds what follows the prefix, NAME" key KEY; the last " key " is the separator,
    // since the name may contain one too.
    const auto at = line ? line->rfind(" key ") : std::string::npos;
    if (at == std::string::npos) {
        return false;
    }
    key = line->substr(at + 5);
    for (int i = 1; i < SIZE; ++i) {
        std::vector<std::string> joinOptions{"--group-key", key};
        joinOptions.insert(joinOptions.end(), options.begin(), options.end());
        clients.push_back(StartClient(i, joinOptions));
    }
    return true;
}

std::vector<std::optional<int>> AutoplayGroup::WaitForAll(std::chrono::milliseconds timeout) {
    // One deadline serves the whole group: of 10 s, a first client that takes 7 s leaves 3 s for
    // the second. Once it has passed, max() raises the negative rest to 0, so the remaining
    // clients are still asked for their status.
    const auto deadline = Clock::now() + timeout;
    std::vector<std::optional<int>> statuses;
    for (const auto& client : clients) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        statuses.push_back(client->WaitForExit(std::max(left, 0ms)));
    }
    return statuses;
}

} // namespace Testkit
