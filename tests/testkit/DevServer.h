#pragma once

#include "testkit/ChildProcess.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Testkit {

// norvane-devserver on a loopback port that the OS picks, keeping nothing
// (":memory:"), unless the options give a port and a database; its standard
// output and error go to devserver.out and devserver.err in `folder`.
// Stopped with the object.
class DevServer {
public:
    struct Options {
        bool hasDemoEvent{true};
        int port{0};
        std::string database{":memory:"};
        std::vector<std::string> extraArguments{};
        std::vector<std::string> extraEnvironment{}; // NAME=VALUE
    };

    explicit DevServer(const std::filesystem::path& folder);
    DevServer(const std::filesystem::path& folder, const Options& options);

    // "127.0.0.1:PORT"; empty when the server did not start.
    const std::string& Address() const { return address; }
    // 0 when the server did not start.
    int Port() const;
    // What the server wrote on its standard error, for a failure message.
    std::string Errors() const;
    ChildProcess& Process() { return *process; }

private:
    std::unique_ptr<ChildProcess> process;
    std::string address;
};

} // namespace Testkit
