// Many connections made and dropped must not leave descriptors or threads
// behind: a client that runs for hours goes through a loss every few minutes.
#include "connection/Client.h"
#include "testkit/TestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

namespace ConnectionTests {
namespace {

using namespace std::chrono_literals;
using Testkit::ClosedPort;
using Testkit::StalledPort;
using Testkit::TestServer;
using Clock = std::chrono::steady_clock;

constexpr int CYCLE_COUNT = 1000;
// Sockets closed by the server thread and I/O threads that are still ending
// are given this long to go.
constexpr auto SETTLE_TIMEOUT = 10s;

// Entries of a /proc/self folder; the iterator's own descriptor is counted
// every time, so counts compare.
std::size_t CountEntries(const char* folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++count;
    }
    return count;
}

struct Resources {
    std::size_t descriptors{0};
    std::size_t threads{0};
    bool operator==(const Resources&) const = default;
};

Resources Current() {
    return {CountEntries("/proc/self/fd"), CountEntries("/proc/self/task")};
}

// The counts once they are back at `expected`, or the last ones seen.
Resources SettleTo(const Resources& expected) {
    const auto deadline = Clock::now() + SETTLE_TIMEOUT;
    Resources now = Current();
    while (!(now == expected) && Clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        now = Current();
    }
    return now;
}

// Even cycles: the server closes the connection, so the loss path runs and its
// reconnect wait is cut short by the destruction. Odd cycles: the client goes
// away while connected.
TEST(ClientResourceTest, ThousandConnectDropCyclesLeaveNoDescriptorsOrThreads) {
    TestServer server;
    const Resources before = Current();

    for (int cycle = 0; cycle < CYCLE_COUNT; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        auto client = std::make_unique<SocketConnection::Client>("127.0.0.1", server.Port());
        std::atomic<int> disconnects{0};
        client->OnDisconnectedEvent().Add([&disconnects] { ++disconnects; });
        ASSERT_TRUE(client->TryConnect(3s));
        if (cycle % 2 == 0) {
            ASSERT_TRUE(server.WaitForAccepts(cycle + 1));
            server.CloseConnections();
            const auto deadline = Clock::now() + 5s;
            while (disconnects.load() == 0 && Clock::now() < deadline) {
                std::this_thread::sleep_for(100us);
            }
            ASSERT_EQ(disconnects.load(), 1) << "the server's close was not noticed";
        }
        client.reset();
    }

    const Resources after = SettleTo(before);
    EXPECT_EQ(after.descriptors, before.descriptors) << "open file descriptors";
    EXPECT_EQ(after.threads, before.threads) << "threads";
}

} // namespace
} // namespace ConnectionTests
