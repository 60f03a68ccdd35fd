// The proxy itself: bytes arrive whole and in order through its splits and
// delays, a cut ends both sides, and the next accept gives a reconnect delay.

#include "faults/FaultProxy.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace FaultTests {
namespace {

using namespace std::chrono_literals;

// A blocking socket closed with the object.
class Socket {
public:
    // Takes over the descriptor. A failed socket call's -1 is stored too, and the destructor skips
    // it.
    explicit Socket(int fd)
        : fd{fd} {}
    ~Socket() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    // Copying is off because two owners would close the same number twice, and by the second close
    // the system may have given it to another socket.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Fd() const { return fd; }

private:
    int fd;
};

// Takes the port in host order and converts it; port 0 in a bind lets the OS choose.
sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A listening socket on a port that the OS picks.
std::pair<std::unique_ptr<Socket>, std::uint16_t> Listen() {
    auto listener = std::make_unique<Socket>(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    // The bind asks for port 0, so getsockname has to run afterwards to put the chosen port into
    // the address. On any failure the caller gets a null listener and the socket closes with its
    // owner.
    if (::bind(listener->Fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener->Fd(), 4) != 0 ||
        ::getsockname(listener->Fd(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return {nullptr, 0};
    }
    return {std::move(listener), ntohs(address.sin_port)};
}

std::unique_ptr<Socket> Connect(std::uint16_t port) {
    auto socket = std::make_unique<Socket>(::socket(AF_INET, SOCK_STREAM, 0));
    const sockaddr_in address = Loopback(port);
    // A socket that could not be created fails here as well, so null covers both cases. Success
    // only means that the handshake is done; the proxy may not have handled the connection yet.
    if (::connect(socket->Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return nullptr;
    }
    return socket;
}

// The poll bounds the wait to 5 s, so a proxy that never reaches the upstream gives null and not a
// hanging test.
std::unique_ptr<Socket> Accept(const Socket& listener) {
    pollfd wait{listener.Fd(), POLLIN, 0};
    if (::poll(&wait, 1, 5000) != 1) {
        return nullptr;
    }
    return std::make_unique<Socket>(::accept(listener.Fd(), nullptr, nullptr));
}

// Reads until `size` bytes came, the peer closed, or nothing came for 5 s.
std::vector<std::uint8_t> Receive(const Socket& socket, std::size_t size) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[1024];
    // Each read takes up to 1024 bytes however few are still wanted, so the result can be longer
    // than the size asked for.
    while (bytes.size() < size) {
        pollfd wait{socket.Fd(), POLLIN, 0};
        if (::poll(&wait, 1, 5000) != 1) {
            break;
        }
        const ssize_t got = ::recv(socket.Fd(), buffer, sizeof buffer, 0);
        // Zero is an orderly close and a negative result an error such as a reset; a cut may show
        // as either, and both keep the bytes read so far.
        if (got <= 0) {
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

// Any byte still unread makes this false, so data that was passed on must be received first.
bool SeesEnd(const Socket& socket) {
    return Receive(socket, 1).empty();
}

TEST(FaultProxy, ForwardsEveryByteInOrderThroughSplitsAndDelays) {
    auto [listener, port] = Listen();
    ASSERT_NE(listener, nullptr);
    FaultPlan plan;
    // Every chunk is split: 20000 bytes in pieces of at most 3 take at least 6667 writes each way,
    // which is why the delay chance below is so small.
    plan.SplitChance = 1.0;
    plan.MaxPieceBytes = 3;
    plan.DelayChance = 0.01;
    FaultProxy proxy("127.0.0.1", port, plan);

    const auto client = Connect(proxy.Port());
    ASSERT_NE(client, nullptr);
    const auto server = Accept(*listener);
    ASSERT_NE(server, nullptr);
    std::vector<std::uint8_t> sent(20000);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // The multiples of 31 repeat every 256 bytes; the second term shifts each block by one
        // (byte 0 is 0, byte 256 is 1), so a lost or swapped block changes the data.
        sent[i] = static_cast<std::uint8_t>(i * 31 + i / 256);
    }
    // Both directions at once, so that neither waits for the other.
    std::thread upstream([&] { ::send(client->Fd(), sent.data(), sent.size(), MSG_NOSIGNAL); });
    ::send(server->Fd(), sent.data(), sent.size(), MSG_NOSIGNAL);
    EXPECT_EQ(Receive(*server, sent.size()), sent);
    EXPECT_EQ(Receive(*client, sent.size()), sent);
    // Joined only after the reads, since the send may block until the other end has taken its
    // bytes.
    upstream.join();
    EXPECT_EQ(proxy.CutCount(), 0);
}

TEST(FaultProxy, CutClosesBothSidesAndTimesTheReconnect) {
    auto [listener, port] = Listen();
    ASSERT_NE(listener, nullptr);
    FaultProxy proxy("127.0.0.1", port, FaultPlan{});
    EXPECT_FALSE(proxy.Cut()); // nothing to cut yet

    const auto client = Connect(proxy.Port());
    ASSERT_NE(client, nullptr);
    const auto server = Accept(*listener);
    ASSERT_NE(server, nullptr);
    // The upstream accept alone does not show that the proxy counts the connection as open, which
    // Cut() needs to return true.
    ASSERT_TRUE(proxy.WaitForConnection(5s));
    EXPECT_TRUE(proxy.Cut());
    EXPECT_TRUE(SeesEnd(*client));
    EXPECT_TRUE(SeesEnd(*server));
    EXPECT_EQ(proxy.CutCount(), 1);
    // A delay is recorded by the accept that follows a cut, so there is none yet.
    EXPECT_TRUE(proxy.ReconnectDelays().empty());

    std::this_thread::sleep_for(100ms);
    const auto again = Connect(proxy.Port());
    ASSERT_NE(again, nullptr);
    // The delay exists only once the proxy has accepted, which can be later than the client's
    // connect.
    ASSERT_TRUE(proxy.WaitForConnection(5s));
    const auto delays = proxy.ReconnectDelays();
    ASSERT_EQ(delays.size(), 1u);
    EXPECT_GE(delays[0], 100ms);
    EXPECT_EQ(proxy.AcceptCount(), 2);
}

TEST(FaultProxy, CutsByItsPlanAtMostTheirCount) {
    auto [listener, port] = Listen();
    ASSERT_NE(listener, nullptr);
    FaultPlan plan;
    plan.MaxRandomCuts = 1;
    plan.MinLifetime = 50ms;
    plan.MaxLifetime = 100ms;
    FaultProxy proxy("127.0.0.1", port, plan);

    const auto first = Connect(proxy.Port());
    ASSERT_NE(first, nullptr);
    // Held until the test ends, so that the end the client sees comes from the proxy and not from
    // a closing server.
    const auto firstServer = Accept(*listener);
    EXPECT_TRUE(SeesEnd(*first));
    const auto second = Connect(proxy.Port());
    ASSERT_NE(second, nullptr);
    const auto secondServer = Accept(*listener);
    ASSERT_NE(secondServer, nullptr);
    // Three times the longest lifetime, so a second random cut would have fallen by now.
    std::this_thread::sleep_for(300ms);
    // The plan's one cut is spent: the second connection stays.
    const std::uint8_t byte = 42;
    ::send(second->Fd(), &byte, 1, MSG_NOSIGNAL);
    EXPECT_EQ(Receive(*secondServer, 1), std::vector<std::uint8_t>{byte});
    EXPECT_EQ(proxy.CutCount(), 1);
}

// Frames of 4, 6 and 5 bytes, split over pieces of 1 to 3 bytes: the cut
// falls exactly before or after the chosen frame, whatever the pieces.
TEST(FaultProxy, CutsAtAFrameBeforeOrAfterItAndEndsBothSidesAfterWhatPassed) {
    const std::vector<std::uint8_t> frames{4, 0, 1, 0, 6, 0, 2, 0, 9, 9, 5, 0, 3, 0, 7};
    struct Case {
        FrameCut cut;
        // The frames end at offsets 4, 10 and 15. Dropping frame 1 passes 4 bytes and delivering
        // it 4 + 6 = 10, the same as dropping frame 2.
        std::size_t passedBytes; // of `frames`, in the cut way
    };
    for (const Case& c :
         {Case{{Direction::ToServer, 0, false}, 0}, Case{{Direction::ToServer, 1, false}, 4},
          Case{{Direction::ToServer, 1, true}, 10}, Case{{Direction::ToServer, 2, true}, 15},
          Case{{Direction::ToClient, 2, false}, 10}}) {
        SCOPED_TRACE(std::to_string(c.cut.FrameIndex) +
                     (c.cut.IsDelivered ? " delivered" : " dropped"));
        auto [listener, port] = Listen();
        ASSERT_NE(listener, nullptr);
        FaultPlan plan;
        plan.SplitChance = 1.0;
        plan.MaxPieceBytes = 3;
        plan.DelayChance = 0.0;
        plan.CutAtFrame = c.cut;
        // Each case needs its own proxy, because the frame cut is made once and frames are counted
        // over all of a proxy's connections.
        FaultProxy proxy("127.0.0.1", port, plan);
        const auto client = Connect(proxy.Port());
        ASSERT_NE(client, nullptr);
        const auto server = Accept(*listener);
        ASSERT_NE(server, nullptr);
        const bool isToServer = c.cut.Way == Direction::ToServer;
        const Socket& sender = isToServer ? *client : *server;
        const Socket& receiver = isToServer ? *server : *client;
        // One byte at a time, so that no chunk holds the whole conversation.
        for (const std::uint8_t byte : frames) {
            ::send(sender.Fd(), &byte, 1, MSG_NOSIGNAL);
        }
        const std::vector<std::uint8_t> expected(frames.begin(),
                                                 frames.begin() + static_cast<long>(c.passedBytes));
        // Asks for all 15 bytes, not just the expected ones, so that bytes passed beyond the cut
        // would fail the comparison.
        EXPECT_EQ(Receive(receiver, frames.size()), expected);
        EXPECT_TRUE(SeesEnd(sender));
        EXPECT_TRUE(proxy.HasCutAtFrame());
        // The frames that passed, by their ids (1, 2, 3).
        const std::size_t passedFrames = c.passedBytes == 0    ? 0
                                         : c.passedBytes == 4  ? 1
                                         : c.passedBytes == 10 ? 2
                                                               : 3;
        std::vector<std::uint16_t> ids;
        for (std::size_t i = 1; i <= passedFrames; ++i) {
            ids.push_back(static_cast<std::uint16_t>(i));
        }
        // A dropped frame must be missing here, as the cut falls before its first byte: with frame
        // 1 dropped only id 1 is listed.
        EXPECT_EQ(proxy.FrameIds(c.cut.Way), ids);
        // Ending both sides counts as one cut.
        EXPECT_EQ(proxy.CutCount(), 1);
    }
}

} // namespace
} // namespace FaultTests
