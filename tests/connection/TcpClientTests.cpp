/*
 * Tests the parsing of numeric endpoints and the behaviour of a TCP client over loopback
 * connections. A probe subclass logs the client's callbacks with their threads and collects the
 * received bytes under one mutex, and the tests wait on its condition variable with a timeout
 * before they look. From those logs they check which thread reports a disconnect, that it is
 * reported once, and that bytes arrive complete and in order, even with several senders or a write
 * that meets a closed peer.
 */
#include "engine/net/NumericAddress.h"
#include "engine/net/TcpClient.h"
#include "testkit/TestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <thread>
#include <vector>

namespace ConnectionTests {
namespace {

using namespace std::chrono_literals;
using Testkit::ClosedPort;
using Testkit::StalledPort;
using Testkit::TestServer;
using Clock = std::chrono::steady_clock;
using Engine::Net::IpEndpoint;
using Engine::Net::TcpClient;

// Records every callback with its thread.
class ProbeClient : public TcpClient {
public:
    explicit ProbeClient(int port)
        : TcpClient("127.0.0.1", port) {}
    // Shutdown has to be called here and not left to the base destructor: by then the mutex and
    // vectors used by the overrides are destroyed, and virtual calls no longer reach this class.
    ~ProbeClient() override { Shutdown(); }

    struct Call {
        std::string name;
        std::thread::id thread;
    };

    std::vector<Call> Calls() const {
        std::lock_guard lock(mutex);
        return calls;
    }
    std::vector<std::uint8_t> Received() const {
        std::lock_guard lock(mutex);
        return received;
    }
    std::size_t CountOf(const std::string& name) const {
        std::lock_guard lock(mutex);
        return CountOfLocked(name);
    }
    // The condition is tested before the first sleep, so a callback that came earlier still
    // counts. Counts run from the client's creation, so a caller passes the total it expects, not
    // the number of new calls. Returns false on timeout.
    bool WaitForCount(const std::string& name, std::size_t count,
                      Clock::duration timeout = 5s) const {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return CountOfLocked(name) >= count; });
    }
    // The size is the total since the last ClearReceived, however many OnReceived calls it took to
    // arrive.
    bool WaitForReceived(std::size_t size, Clock::duration timeout = 5s) const {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return received.size() >= size; });
    }
    void ClearReceived() {
        std::lock_guard lock(mutex);
        received.clear();
    }
    // While held, the I/O thread stays inside the next OnReceived, so it
    // notices nothing else on the connection.
    void HoldReceives(bool isHeld) {
        // The flag changes under the mutex that the waiting thread tests it with, so the wake-up
        // cannot fall between its test and its sleep. Tests and the I/O thread share one condition
        // variable, hence notify_all.
        std::lock_guard lock(mutex);
        isHoldingReceives = isHeld;
        changed.notify_all();
    }

protected:
    void OnConnected() override { Record("connected"); }
    void OnDisconnected() override { Record("disconnected"); }
    void OnError(std::error_code error) override { Record("error " + error.message()); }
    void OnReceived(std::span<const std::uint8_t> buffer, std::size_t offset,
                    std::size_t size) override {
        // The bytes are stored and announced before the hold, so WaitForReceived can succeed while
        // this thread is parked. The wait releases the mutex, which keeps the other accessors
        // usable meanwhile.
        std::unique_lock lock(mutex);
        received.insert(received.end(), buffer.begin() + static_cast<std::ptrdiff_t>(offset),
                        buffer.begin() + static_cast<std::ptrdiff_t>(offset + size));
        changed.notify_all();
        changed.wait(lock, [this] { return !isHoldingReceives; });
    }

private:
    // The caller must hold the mutex. It is not recursive, so code that already has the lock, such
    // as the wait predicate, calls this and not CountOf.
    std::size_t CountOfLocked(const std::string& name) const {
        return static_cast<std::size_t>(std::count_if(
            calls.begin(), calls.end(), [&](const Call& call) { return call.name == name; }));
    }
    void Record(std::string name) {
        std::lock_guard lock(mutex);
        // The thread id is read inside the callback, so it names the thread that raised the event.
        calls.push_back({std::move(name), std::this_thread::get_id()});
        changed.notify_all();
    }

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<Call> calls;
    std::vector<std::uint8_t> received;
    bool isHoldingReceives{false};
};

TEST(IpEndpointTest, AcceptsOnlyNumericAddressesAndValidPorts) {
    struct Case {
        const char* address;
        int port;
        std::optional<std::string> text; // nullopt: rejected
    };
    const Case cases[] = {
        {"127.0.0.1", 8088, "127.0.0.1:8088"},
        {"::1", 8088, "[::1]:8088"},
        {"2001:db8::1", 1, "[2001:db8::1]:1"},
        {"10.0.0.1", 65535, "10.0.0.1:65535"},
        {"localhost", 8088, std::nullopt},
        {"example.com", 8088, std::nullopt},
        {"1.2.3", 8088, std::nullopt},
        {"256.0.0.1", 8088, std::nullopt},
        {"", 8088, std::nullopt},
        {"127.0.0.1", 0, std::nullopt},
        {"127.0.0.1", 65536, std::nullopt},
        {"127.0.0.1", -1, std::nullopt},
        // IPv4: four octets of at most 255, no leading zeros, nothing around.
        {"0.0.0.0", 1, "0.0.0.0:1"},
        {"255.255.255.255", 1, "255.255.255.255:1"},
        {"01.2.3.4", 1, std::nullopt},
        {"1.2.3.4.5", 1, std::nullopt},
        {"1..3.4", 1, std::nullopt},
        {" 1.2.3.4", 1, std::nullopt},
        {"1.2.3.4 ", 1, std::nullopt},
        {"1.2.3.1000", 1, std::nullopt},
        // IPv6: written in its canonical form.
        {"::", 1, "[::]:1"},
        {"0:0:0:0:0:0:0:1", 1, "[::1]:1"},
        {"2001:DB8:0:0:0:0:0:1", 1, "[2001:db8::1]:1"},
        {"::ffff:192.0.2.1", 1, "[::ffff:192.0.2.1]:1"},
        {"64:ff9b::192.0.2.1", 1, "[64:ff9b::c000:201]:1"},
        {"1:2:3:4:5:6:7::", 1, "[1:2:3:4:5:6:7:0]:1"},
        {"1:2:3:4:5:6:7:8:9", 1, std::nullopt},
        {"1:2:3:4:5:6:7", 1, std::nullopt},
        {"1:2:3:4:5:6:7:8::", 1, std::nullopt},
        {"1::2::3", 1, std::nullopt},
        {":::1", 1, std::nullopt},
        {":1::2", 1, std::nullopt},
        {"1::2:", 1, std::nullopt},
        {"12345::1", 1, std::nullopt},
        {"::g", 1, std::nullopt},
        {"1.2.3.4::1", 1, std::nullopt},
        {"::1.2.3", 1, std::nullopt},
        {"fe80::1%eth0", 1, std::nullopt}, // zone ids name an interface
    };
    for (const Case& c : cases) {
        const auto endpoint = IpEndpoint::Parse(c.address, c.port);
        EXPECT_EQ(endpoint ? std::optional{endpoint->ToString()} : std::nullopt, c.text)
            << c.address << " port " << c.port;
    }
    // Evaluated by the compiler, so the parser must stay usable in constant expressions; a wrong
    // answer stops the build and not just this test.
    static_assert(Engine::Net::ParseNumericAddress("192.0.2.1").has_value(),
                  "the build checks its server address with the same parser");
    static_assert(!Engine::Net::ParseNumericAddress("server.example").has_value());
}

TEST(IpEndpointTest, ReadsTheTextItWritesAndSaysWhatIsWrongOtherwise) {
    struct Case {
        const char* text;
        const char* result; // the endpoint's text, or the error
    };
    // The port is what follows the last colon, so "::1:8088" leaves a bare "::1", which is refused
    // for its missing brackets. Brackets around an IPv4 address are refused too. The errors quote
    // only the part at fault, or the whole text when there is no port.
    const Case cases[] = {
        {"127.0.0.1:8088", "127.0.0.1:8088"},
        {"[::1]:9000", "[::1]:9000"},
        {"[0:0::1]:1", "[::1]:1"},
        {"127.0.0.1", "'127.0.0.1' has no port (ADDRESS:PORT)"},
        {"::1:8088", "'::1' is not a numeric IPv4 address (or an IPv6 address in [ ])"},
        {"[127.0.0.1]:1", "'127.0.0.1' is not a numeric IPv4 address (or an IPv6 address in [ ])"},
        {"localhost:8088", "'localhost' is not a numeric IPv4 address (or an IPv6 address in [ ])"},
        {"127.0.0.1:", "'' is not a port from 1 to 65535"},
        {"127.0.0.1:0", "'0' is not a port from 1 to 65535"},
        {"127.0.0.1:65536", "'65536' is not a port from 1 to 65535"},
        {"127.0.0.1:80x", "'80x' is not a port from 1 to 65535"},
        {"127.0.0.1:+80", "'+80' is not a port from 1 to 65535"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto endpoint = IpEndpoint::Parse(std::string_view{c.text}, error);
        EXPECT_EQ(endpoint ? endpoint->ToString() : error, c.result) << c.text;
    }
}

TEST(TcpClientTest, IdIsARandomGuid) {
    ClosedPort port;
    ProbeClient first(port.Port());
    ProbeClient second(port.Port());
    // The fixed 4 is the version digit of a random UUID, and the [89ab] after it holds the variant
    // bits.
    const std::regex guid{"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"};
    EXPECT_TRUE(std::regex_match(first.Id(), guid)) << first.Id();
    EXPECT_NE(first.Id(), second.Id());
}

TEST(TcpClientTest, SendsAreRefusedWhileNotConnected) {
    ClosedPort port;
    ProbeClient client(port.Port());
    const std::uint8_t bytes[] = {1, 2, 3};
    EXPECT_FALSE(client.SendAsync(bytes));
    EXPECT_EQ(client.Send(bytes), 0);
    EXPECT_FALSE(client.Disconnect());
    // Offset 2 with size 2 would end at 4 in an array of 3. A bad range throws even without a
    // connection, whereas a valid one is merely refused with false or 0.
    EXPECT_THROW(client.SendAsync(bytes, 2, 2), std::out_of_range);
    EXPECT_THROW(client.Send(bytes, -1, 1), std::out_of_range);
}

TEST(TcpClientTest, FailedAsyncConnectRaisesOnlyDisconnectedOnTheIoThread) {
    ClosedPort port;
    ProbeClient client(port.Port());
    // True means only that the attempt began; its failure arrives later as a callback.
    ASSERT_TRUE(client.ConnectAsync());
    ASSERT_TRUE(client.WaitForCount("disconnected", 1));
    const auto calls = client.Calls();
    ASSERT_EQ(calls.size(), 1U) << calls.front().name; // refused is quiet: no error
    // The test thread only waits here, so a callback raised on it would mean ConnectAsync had
    // reported the failure itself.
    EXPECT_NE(calls[0].thread, std::this_thread::get_id());
    EXPECT_FALSE(client.IsConnecting());
    EXPECT_FALSE(client.IsConnected());
}

TEST(TcpClientTest, DisconnectRaisesDisconnectedOnTheCallerBeforeReturning) {
    TestServer server;
    ProbeClient client(server.Port());
    ASSERT_TRUE(client.Connect());
    ASSERT_TRUE(client.Disconnect());
    // Read without waiting: the disconnected callback must already have run when Disconnect
    // returns.
    const auto calls = client.Calls();
    ASSERT_EQ(calls.size(), 2U);
    EXPECT_EQ(calls[0].name, "connected");
    EXPECT_EQ(calls[1].name, "disconnected");
    EXPECT_EQ(calls[1].thread, std::this_thread::get_id());
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(client.Disconnect());
}

TEST(TcpClientTest, BlockingSendReturnsAfterTheBytesLeft) {
    TestServer server;
    ProbeClient client(server.Port());
    ASSERT_TRUE(client.TryConnect(2s));
    std::vector<std::uint8_t> bytes(300'000);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    }
    // Takes the middle of the buffer, leaving out 100 bytes in front and 99,900 behind. The
    // pattern repeats every 256 bytes, so a start at 0 would show: the first byte must be 100 * 7
    // modulo 256, which is 188.
    EXPECT_EQ(client.Send(bytes, 100, 200'000), 200'000);
    ASSERT_TRUE(server.WaitForReceived(200'000));
    const auto received = server.Received();
    EXPECT_TRUE(std::equal(received.begin(), received.end(), bytes.begin() + 100));
}

// Sends that the caller's thread writes itself and sends queued behind a
// write the kernel could not take at once leave in call order.
TEST(TcpClientTest, SmallAndLargeSendsLeaveInCallOrder) {
    TestServer server;
    ProbeClient client(server.Port());
    ASSERT_TRUE(client.TryConnect(2s));
    std::vector<std::uint8_t> expected;
    std::uint8_t next = 0;
    // Adds the same bytes to expected as it sends, in call order, so the final comparison covers
    // order as well as content. The pattern runs on across calls: 0, 3, 18, 93, 212 and so forth.
    auto sendOf = [&](std::size_t size) {
        std::vector<std::uint8_t> bytes(size);
        for (std::uint8_t& byte : bytes) {
            byte = next;
            next = static_cast<std::uint8_t>(next * 5 + 3); // period 256: a reorder shows
        }
        expected.insert(expected.end(), bytes.begin(), bytes.end());
        return client.SendAsync(bytes);
    };
    for (int round = 0; round < 4; ++round) {
        // More than a loopback socket takes without blocking, then small
        // sends behind it, then small sends once it has gone.
        EXPECT_TRUE(sendOf(8 << 20));
        for (int i = 0; i < 50; ++i) {
            EXPECT_TRUE(sendOf(1 + static_cast<std::size_t>(i % 9)));
        }
        // Waits until everything so far has arrived, so the next 50 sends start with no backlog in
        // front of them. A round is 8,388,608 + 240 + 350 bytes.
        ASSERT_TRUE(server.WaitForReceived(expected.size(), 10s));
        for (int i = 0; i < 50; ++i) {
            EXPECT_TRUE(sendOf(7));
        }
    }
    ASSERT_TRUE(server.WaitForReceived(expected.size(), 10s));
    EXPECT_TRUE(server.Received() == expected);
    EXPECT_EQ(client.CountOf("disconnected"), 0U);
}

// The I/O thread is held inside a receive, so the peer's close is found by the
// sending thread's own write, not by the I/O thread's read.
TEST(TcpClientTest, WriteIntoAClosedConnectionEndsItOnceOnTheIoThread) {
    TestServer server;
    ProbeClient client(server.Port());
    ASSERT_TRUE(client.TryConnect(2s));
    // A connect can succeed on the client's side before the server has accepted it, and the server
    // needs the accepted connection to send on it and close it.
    ASSERT_TRUE(server.WaitForAccepts(1));
    client.HoldReceives(true);
    const std::uint8_t byte[] = {42};
    server.Send(byte);
    // Once the byte is recorded, the I/O thread is parked in OnReceived and cannot see the close
    // that follows.
    ASSERT_TRUE(client.WaitForReceived(1));
    server.CloseConnections();
    // The first write reaches the closed peer, which answers with a reset; the
    // later ones fail. Each is accepted while the loss is not yet handled.
    EXPECT_TRUE(client.SendAsync(byte));
    // Gives the peer's reset time to arrive, so that the next writes run into the lost connection.
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(client.SendAsync(byte));
    EXPECT_TRUE(client.SendAsync(byte));
    // Starts at -1 so that the 0 expected below can only come from Send.
    std::int64_t blockingResult = -1;
    // Needs its own thread: this Send waits until the connection's end is handled, which cannot
    // happen before the test thread releases the I/O thread.
    std::thread blockingSender([&] { blockingResult = client.Send(byte); });
    std::this_thread::sleep_for(20ms);
    // The sending threads may have met the failure by now, but they must not report it themselves;
    // that is left to the held I/O thread.
    EXPECT_EQ(client.CountOf("disconnected"), 0U);
    client.HoldReceives(false);

    ASSERT_TRUE(client.WaitForCount("disconnected", 1));
    blockingSender.join();
    EXPECT_EQ(blockingResult, 0); // the connection went while it waited
    // Leaves time for a second disconnected to turn up, which the count would then show.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(client.CountOf("disconnected"), 1U);
    for (const auto& call : client.Calls()) {
        if (call.name != "connected") {
            EXPECT_NE(call.thread, std::this_thread::get_id()) << call.name;
        }
    }
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(client.SendAsync(byte));

    // The next connection starts with an empty queue.
    ASSERT_TRUE(client.Connect());
    const std::uint8_t fresh[] = {1, 2, 3};
    EXPECT_TRUE(client.SendAsync(fresh));
    ASSERT_TRUE(server.WaitForReceived(3));
    // A 42 still queued from the lost connection would appear in front of these three bytes.
    EXPECT_EQ(server.Received(), (std::vector<std::uint8_t>{1, 2, 3}));
}

// Messages of 8 bytes: a sender tag, a 32-bit sequence number, 3 filler bytes.
constexpr std::size_t MESSAGE_SIZE = 8;

std::array<std::uint8_t, MESSAGE_SIZE> Message(std::uint8_t tag, std::uint32_t sequence) {
    // The tag goes to byte 0 and the sequence number to bytes 1 to 4 in the machine's own byte
    // order, copied with memcpy because offset 1 is not aligned. The filler depends on the tag,
    // 0x5B for tag 1 and 0x58 for tag 2, so mixed-up messages can be told apart.
    std::array<std::uint8_t, MESSAGE_SIZE> message{tag};
    std::memcpy(message.data() + 1, &sequence, sizeof sequence);
    message[5] = message[6] = message[7] = static_cast<std::uint8_t>(tag ^ 0x5A);
    return message;
}

// Every message intact, each sender's messages in the order it sent them.
::testing::AssertionResult InOrderPerSender(const std::vector<std::uint8_t>& bytes,
                                            std::size_t perSender) {
    if (bytes.size() % MESSAGE_SIZE != 0) {
        return ::testing::AssertionFailure() << "torn message, " << bytes.size() << " bytes";
    }
    std::map<std::uint8_t, std::uint32_t> next;
    for (std::size_t at = 0; at < bytes.size(); at += MESSAGE_SIZE) {
        const std::uint8_t tag = bytes[at];
        std::uint32_t sequence = 0;
        std::memcpy(&sequence, bytes.data() + at + 1, sizeof sequence);
        // The message is rebuilt from the tag and number just read, so it is the filler that
        // decides: after a shift or a mix of two senders it no longer fits the tag.
        if (std::memcmp(bytes.data() + at, Message(tag, sequence).data(), MESSAGE_SIZE) != 0) {
            return ::testing::AssertionFailure() << "corrupt message at byte " << at;
        }
        // The increment happens even on a mismatch, which is why the text below subtracts 1. If
        // number 3 comes where 2 was due, next becomes 3 and the message names 2.
        if (sequence != next[tag]++) {
            return ::testing::AssertionFailure() << "sender " << int{tag} << " sent " << sequence
                                                 << " where " << next[tag] - 1 << " was due";
        }
    }
    // Gaps are caught above, but messages missing from a sender's end leave no gap; only the total
    // reveals them.
    for (const auto& [tag, count] : next) {
        if (count != perSender) {
            return ::testing::AssertionFailure() << "sender " << int{tag} << " delivered " << count;
        }
    }
    return ::testing::AssertionSuccess();
}

// 100 connections, each carrying 100 messages from two threads to an echo
// server and back.
TEST(TcpClientTest, HundredConnectDisconnectCyclesLoseAndReorderNothing) {
    constexpr int CYCLES = 100;
    constexpr std::uint32_t PER_SENDER = 50;
    TestServer server{true};
    ProbeClient client(server.Port());
    for (int cycle = 0; cycle < CYCLES; ++cycle) {
        SCOPED_TRACE(cycle);
        // Bytes start afresh in each cycle, but the log of callbacks does not, so the expected
        // counts below are cycle + 1.
        server.ClearReceived();
        client.ClearReceived();
        // Even cycles use the blocking connect and odd ones the asynchronous, which must be waited
        // for because sends are refused until the connection is up.
        if (cycle % 2 == 0) {
            ASSERT_TRUE(client.TryConnect(2s));
        } else {
            ASSERT_TRUE(client.ConnectAsync());
            ASSERT_TRUE(client.WaitForCount("connected", static_cast<std::size_t>(cycle + 1)));
        }
        std::vector<std::thread> senders;
        for (std::uint8_t tag = 1; tag <= 2; ++tag) {
            senders.emplace_back([&client, tag] {
                for (std::uint32_t i = 0; i < PER_SENDER; ++i) {
                    const auto message = Message(tag, i);
                    EXPECT_TRUE(client.SendAsync(message));
                }
            });
        }
        for (std::thread& sender : senders) {
            sender.join();
        }
        // 2 senders * 50 messages * 8 bytes = 800 bytes for the full round trip.
        const std::size_t total = 2 * PER_SENDER * MESSAGE_SIZE;
        ASSERT_TRUE(client.WaitForReceived(total));
        EXPECT_TRUE(InOrderPerSender(server.Received(), PER_SENDER));
        EXPECT_TRUE(InOrderPerSender(client.Received(), PER_SENDER));
        ASSERT_TRUE(client.Disconnect());
        // No wait is needed, since Disconnect raises the callback before it returns.
        EXPECT_EQ(client.CountOf("disconnected"), static_cast<std::size_t>(cycle + 1));
    }
    for (const auto& call : client.Calls()) {
        // rfind with position 0 can match only at the start, so this tests for the prefix that
        // OnError puts before its message.
        EXPECT_EQ(call.name.rfind("error", 0), std::string::npos) << call.name;
    }
}

} // namespace
} // namespace ConnectionTests
