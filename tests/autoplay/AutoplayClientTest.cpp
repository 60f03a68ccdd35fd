// The autoplay client as a process on its own: its command line, and how it
// gives up when there is no game to play.

#include "AutoplayTestSupport.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace AutoplayTests {
namespace {

std::string Client() {
    return (BinaryDir() / "apps" / "norvane" / "norvane").string();
}

// A loopback port on which nothing listens (the OS picked it, then it was let go).
int ClosedPort() {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socket);
    return ntohs(address.sin_port);
}

TEST(AutoplayClient, RefusesOptionsThatDoNotMakeAGame) {
    const std::vector<std::vector<std::string>> cases = {
        {"--group-key", "ABC123"},                                   // without --autoplay
        {"--stay"},                                                  // without --autoplay
        {"--autoplay", "--create", "Blue", "--group-key", "ABC123"}, // both
        {"--autoplay", "--wait-for", "5"},                           // more than a group holds
        {"--autoplay", "--time-limit", "0"},
        {"--autoplay", "--group-key", ""},
        {"--autoplay", "--scene", "planner"},
        {"--autoplay", "--automation", "stdio"},
    };
    const ScratchFolder folder("options");
    for (const auto& options : cases) {
        std::vector<std::string> arguments{Client()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        ChildProcess client(arguments, folder / "client.out", folder / "client.err");
        std::string line;
        for (const std::string& option : options) {
            line += option + " ";
        }
        EXPECT_EQ(client.WaitForExit(30s), 2) << line << ReadFile(folder / "client.err");
    }
}

TEST(AutoplayClient, GivesUpWithStatusOneWhenNoServerAnswers) {
    const ScratchFolder folder("no-server");
    ChildProcess client({Client(), "--autoplay", "--name", "Ann", "--server",
                         "127.0.0.1:" + std::to_string(ClosedPort())},
                        folder / "client.out", folder / "client.err");
    EXPECT_EQ(client.WaitForExit(120s), 1) << ReadFile(folder / "client.out");
    const auto failures = LinesStartingWith(folder / "client.out", "autoplay: failed: ");
    ASSERT_EQ(failures.size(), 1u) << ReadFile(folder / "client.out");
    EXPECT_EQ(failures[0].rfind("could not connect after 5 attempts", 0), 0u) << failures[0];
}

} // namespace
} // namespace AutoplayTests
