#pragma once

#include "testkit/ChildProcess.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Testkit {

// One group of four autoplay clients: the first creates the group (and waits
// for all four before it scans), the three others join by the key it prints.
// Each client's output goes to "<group name>-<n>.out" and ".err" in `folder`.
class AutoplayGroup {
public:
    static constexpr int SIZE = 4;

    AutoplayGroup(const std::string& serverAddress, std::string groupName,
                  const std::filesystem::path& folder);
    // Each client through an address of its own (a proxy, say): SIZE, in order.
    AutoplayGroup(std::vector<std::string> serverAddresses, std::string groupName,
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

    std::vector<std::string> serverAddresses; // SIZE, by client
    std::string groupName;
    std::filesystem::path folder;
    std::string key;
    std::vector<std::unique_ptr<ChildProcess>> clients;
};

} // namespace Testkit
