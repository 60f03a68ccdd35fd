// Clients that break the protocol lose their own connection and nothing else.

#include "TestSupport.h"
#include "protocol/objects/Version.h"
#include "protocol/packets/EventDurationRequestPacket.h"
#include "protocol/packets/EventDurationResponsePacket.h"
#include "protocol/packets/NotificationPacket.h"
#include "protocol/packets/PlayerStatePacket.h"
#include "protocol/packets/VersionPacket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace DevServerTests {
namespace {

using namespace NorvanePacketLibrary::Packets;
using Bytes = std::vector<std::uint8_t>;

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

Bytes VersionFrame() {
    return Frame(
        VersionPacket{std::make_shared<Objects::Version>(Objects::SystemVersion{1, 2, 3, -1})});
}

// A frame header of `size` bytes for packet id `id`, followed by `body`.
Bytes RawFrame(std::uint16_t size, std::uint16_t id, Bytes body = {}) {
    Bytes frame{static_cast<std::uint8_t>(size & 0xFF), static_cast<std::uint8_t>(size >> 8),
                static_cast<std::uint8_t>(id & 0xFF), static_cast<std::uint8_t>(id >> 8)};
    for (const std::uint8_t byte : body) {
        frame.push_back(byte);
    }
    return frame;
}

// Each case with the connections on the game's thread and spread over
// three I/O threads of their own.
class HostileClientTest : public ::testing::TestWithParam<std::size_t> {
protected:
    DevServer::ServerOptions WithThreads(DevServer::ServerOptions options) const {
        options.IoThreads = GetParam();
        return options;
    }
};

INSTANTIATE_TEST_SUITE_P(IoThreads, HostileClientTest, ::testing::Values(1, 3));

TEST_P(HostileClientTest, EachFaultClosesOnlyItsOwnConnection) {
    RunningServer server{WithThreads({})};
    server.Start();
    auto bystander = server.ConnectVerified();

    Bytes flood = VersionFrame();
    for (int i = 0; i < 5000; ++i) {
        const Bytes frame =
            Frame(NotificationPacket{NotificationPacket::Notification::TryRejoinAfterFinish});
        flood.insert(flood.end(), frame.begin(), frame.end());
    }
    Bytes sixtyKilobytes = RawFrame(60 * 1024, 19);
    sixtyKilobytes.resize(9000, 0x01); // far more than the server holds, still incomplete

    struct Case {
        const char* Name;
        Bytes Sent;
        const char* Reason; // in the server's log
    };
    const std::vector<Case> cases{
        {"garbage", Bytes{0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x13, 0x37},
         "frame of 44510 bytes, more than"},
        {"garbage after the version", Concat({VersionFrame(), Bytes{0x02, 0x00, 0xFF, 0xFF}}),
         "malformed frame of 2 bytes"},
        {"a request before the version", Frame(PlayerStatePacket{PlayerState::Ready}),
         "PlayerState before the version check"},
        {"a 60 KiB frame, incomplete", sixtyKilobytes, "frame of 61440 bytes, more than"},
        // A join whose key claims 100 bytes within a 9-byte frame.
        {"a body that reads past its frame",
         Concat({VersionFrame(), RawFrame(9, 4, Bytes{100, 0x41, 0x42, 0x43, 0x44})}),
         "malformed body of packet id 4"},
        {"an id nothing is made of", Concat({VersionFrame(), RawFrame(4, 3)}),
         "unknown packet id 3"},
        {"an id beyond the ids", Concat({VersionFrame(), RawFrame(6, 999, Bytes{0, 0})}),
         "unknown packet id 999"},
        {"5000 packets at once", flood, "packets per second"},
    };
    for (const Case& c : cases) {
        auto hostile = server.Connect();
        hostile->SendBytes(c.Sent);
        EXPECT_TRUE(hostile->IsClosedByServer()) << c.Name;
        EXPECT_TRUE(server.WaitForLog(c.Reason)) << c.Name;

        bystander->Send(EventDurationRequestPacket{Filters::DateFilter::All});
        EXPECT_NE(bystander->WaitFor<EventDurationResponsePacket>(), nullptr) << "after " << c.Name;
    }
}

// The replies waiting behind a write count towards the limit, so a burst of
// requests cannot make the server hold more than MaxQueuedBytes for a client.
TEST_P(HostileClientTest, RepliesBeyondTheQueueLimitCloseTheConnection) {
    DevServer::ServerOptions options;
    options.Game.MinVersion = Objects::SystemVersion{1, 2, 3, -1};
    options.Limits.MaxQueuedBytes = 200;
    RunningServer server{WithThreads(options)};
    server.Start();
    auto client = server.ConnectVerified();
    ASSERT_NE(client, nullptr);
    // Each is refused with a reply of about forty bytes: no group.
    Bytes burst;
    for (int i = 0; i < 20; ++i) {
        const Bytes frame = Frame(PlayerStatePacket{PlayerState::Scanning});
        burst.insert(burst.end(), frame.begin(), frame.end());
    }
    client->SendBytes(burst);
    EXPECT_TRUE(client->IsClosedByServer());
    EXPECT_TRUE(server.WaitForLog("closed by the server: replies are not being read"));

    auto other = server.ConnectVerified();
    ASSERT_NE(other, nullptr);
    other->Send(EventDurationRequestPacket{Filters::DateFilter::All});
    EXPECT_NE(other->Expect<EventDurationResponsePacket>(), nullptr);
}

TEST_P(HostileClientTest, FramesInPiecesAndUnreadBodyBytesAreFine) {
    RunningServer server{WithThreads({})};
    server.Start();
    auto client = server.Connect();
    const Bytes version = VersionFrame();
    for (const std::uint8_t byte : version) {
        client->SendBytes(Bytes{byte}); // one byte at a time
    }
    ASSERT_NE(client->Next(), nullptr);

    // A request with two bytes more than its reader takes: skipped by its size.
    Bytes padded = Frame(EventDurationRequestPacket{Filters::DateFilter::All});
    padded.push_back(0xAA);
    padded.push_back(0xBB);
    padded[0] = static_cast<std::uint8_t>(padded.size());
    client->SendBytes(padded);
    EXPECT_NE(client->Expect<EventDurationResponsePacket>(), nullptr);
}

} // namespace
} // namespace DevServerTests

namespace DevServerTests {
namespace {

using namespace NorvanePacketLibrary::Packets;
using Bytes = std::vector<std::uint8_t>;
using Limits = DevServer::ConnectionLimits;

DevServer::ServerOptions OptionsWith(const std::function<void(Limits&)>& change) {
    DevServer::ServerOptions options;
    options.Game.MinVersion = Objects::SystemVersion{1, 2, 3, -1};
    change(options.Limits);
    return options;
}

// Connections that hold a place without making progress are closed; the
// others are served on.
TEST_P(HostileClientTest, StalledConnectionsAreClosed) {
    const Bytes version = Frame(
        VersionPacket{std::make_shared<Objects::Version>(Objects::SystemVersion{1, 2, 3, -1})});
    struct Case {
        const char* Name;
        std::function<void(Limits&)> Change;
        Bytes Sent;
        const char* Reason;
    };
    const std::vector<Case> cases{
        {"half a frame, then nothing", [](Limits& l) { l.FrameTimeout = 200ms; },
         Bytes(version.begin(), version.begin() + 5), "is still incomplete"},
        {"connected, and nothing sent", [](Limits& l) { l.FirstFrameTimeout = 200ms; }, Bytes{},
         "no frame within 0.2 s of connecting"},
        {"silent after its version", [](Limits& l) { l.IdleTimeout = 200ms; }, version,
         "silent for"},
    };
    for (const Case& c : cases) {
        RunningServer server{WithThreads(OptionsWith(c.Change))};
        server.Start();
        auto stalled = server.Connect();
        stalled->SendBytes(c.Sent);
        EXPECT_TRUE(stalled->IsClosedByServer()) << c.Name;
        EXPECT_TRUE(server.WaitForLog(c.Reason)) << c.Name;
        auto other = server.ConnectVerified();
        other->Send(EventDurationRequestPacket{Filters::DateFilter::All});
        EXPECT_NE(other->Expect<EventDurationResponsePacket>(), nullptr) << c.Name;
    }
}

// A client that asks for many large answers and reads none: its backlog is
// bounded in time, and all backlogs together in bytes.
TEST_P(HostileClientTest, ReadersThatStopAreCutOff) {
    struct Case {
        const char* Name;
        std::function<void(Limits&)> Change;
        const char* Reason;
    };
    const std::vector<Case> cases{
        {"a write that does not drain",
         [](Limits& l) {
             l.MaxQueuedBytes = 64 * 1024 * 1024;
             l.DrainDeadline = 300ms;
         },
         "replies have not been read for"},
        {"the backlogs of all connections",
         [](Limits& l) {
             l.MaxQueuedBytes = 64 * 1024 * 1024;
             l.MaxTotalQueuedBytes = 2 * 1024 * 1024;
         },
         "bytes of replies in all"},
    };
    for (const Case& c : cases) {
        auto options = OptionsWith(c.Change);
        options.Game.LobbyRequestBurst = 1000;
        RunningServer server{WithThreads(options)};
        // Answers of about 60 KB each, the most that one frame carries.
        for (int i = 0; i < 300; ++i) {
            server.Store.AddEvent(MakeEvent(std::string(180, 'e') + std::to_string(i), -1, 1));
        }
        server.Start();
        auto reader = server.ConnectVerified();
        Bytes requests;
        for (int i = 0; i < 500; ++i) {
            const Bytes frame = Frame(EventDurationRequestPacket{Filters::DateFilter::All});
            requests.insert(requests.end(), frame.begin(), frame.end());
        }
        reader->SendBytes(requests);
        EXPECT_TRUE(server.WaitForLog(c.Reason, 10s)) << c.Name;
        EXPECT_TRUE(reader->IsClosedByServer()) << c.Name;
        auto other = server.ConnectVerified();
        other->Send(EventDurationRequestPacket{Filters::DateFilter::Current});
        EXPECT_NE(other->Expect<EventDurationResponsePacket>(), nullptr) << c.Name;
    }
}

TEST_P(HostileClientTest, ConnectionsArePlacesThatOneAddressCannotTakeAll) {
    {
        RunningServer server{WithThreads(OptionsWith([](Limits& l) {
            l.IsLoopbackCapped = true;
            l.MaxConnectionsPerPeer = 3;
        }))};
        server.Start();
        std::vector<std::unique_ptr<TestClient>> held;
        for (int i = 0; i < 3; ++i) {
            held.push_back(server.ConnectVerified());
        }
        auto fourth = server.Connect();
        EXPECT_TRUE(fourth->IsClosedByServer());
        EXPECT_TRUE(server.WaitForLog("connection refused: 3 connections from 127.0.0.1"));
        held.front()->Close();
        EXPECT_TRUE(server.WaitForLog("connection 1 closed"));
        EXPECT_NE(server.ConnectVerified(), nullptr);
    }
    {
        // Every place taken: one that never sent a frame gives its place up.
        RunningServer server{WithThreads(OptionsWith([](Limits& l) { l.MaxConnections = 3; }))};
        server.Start();
        auto silent = server.Connect();
        auto first = server.ConnectVerified();
        auto second = server.ConnectVerified();
        auto newcomer = server.ConnectVerified();
        EXPECT_TRUE(silent->IsClosedByServer());
        EXPECT_TRUE(server.WaitForLog("its place was needed"));
        // Only players left: the newcomer is told no at once, not left hanging.
        auto turnedAway = server.Connect();
        EXPECT_TRUE(turnedAway->IsClosedByServer());
        EXPECT_TRUE(server.WaitForLog("all 3 places are taken"));
        first->Send(EventDurationRequestPacket{Filters::DateFilter::All});
        EXPECT_NE(first->Expect<EventDurationResponsePacket>(), nullptr);
    }
}

} // namespace
} // namespace DevServerTests

namespace DevServerTests {
namespace {

std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator{"/proc/self/fd"}) {
        ++count;
    }
    return count - 1; // the listing's own
}

// How many of `fds` the peer closes within the timeout, waiting no longer
// once `enough` are.
int CountClosed(const std::vector<int>& fds, int enough, std::chrono::milliseconds timeout) {
    std::vector<bool> isClosed(fds.size(), false);
    int closed = 0;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (closed < enough && std::chrono::steady_clock::now() < deadline) {
        for (std::size_t i = 0; i < fds.size(); ++i) {
            pollfd ready{fds[i], POLLIN, 0};
            char byte = 0;
            if (!isClosed[i] && ::poll(&ready, 1, 10) > 0 && ::recv(fds[i], &byte, 1, 0) <= 0) {
                isClosed[i] = true;
                ++closed;
            }
        }
    }
    return closed;
}

// Out of descriptors, the listener cannot take a waiting client: without the
// spare descriptor such clients would wait in its queue, unanswered, for as
// long as the shortage lasts.
TEST_P(HostileClientTest, OutOfDescriptorsWaitingClientsAreTurnedAwayAtOnce) {
    RunningServer server{WithThreads({})};
    server.Start();
    std::vector<int> clients;
    for (int i = 0; i < 6; ++i) {
        clients.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        ASSERT_GE(clients.back(), 0);
    }
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' own checks open descriptors (a pipe to probe memory):
    // in a process that has none left they report faults that are not there.
    GTEST_SKIP() << "needs a process without sanitizers";
#endif
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = OpenDescriptors() + 1; // one connection, and then none
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (const int fd : clients) {
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    const int turnedAway = CountClosed(clients, 4, 5s);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_GE(turnedAway, 4); // all but the one that found a descriptor, give or take
    EXPECT_TRUE(server.WaitForLog("connection refused: the process is out of descriptors"));
    for (const int fd : clients) {
        ::close(fd);
    }
    auto player = server.Connect();
    EXPECT_TRUE(player->Handshake());
    player->Send(EventDurationRequestPacket{Filters::DateFilter::All});
    EXPECT_NE(player->Expect<EventDurationResponsePacket>(), nullptr);
}

} // namespace
} // namespace DevServerTests
