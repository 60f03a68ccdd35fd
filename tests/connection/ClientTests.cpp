/*
 * Drives a Client over real sockets against a local server, a closed port or a stalled one, and
 * checks its events, reconnect timing, packet framing and shutdown. Events can arrive on the I/O
 * thread or on the calling thread, so the recorder and the attempt log guard their lists with a
 * mutex and hand out copies. A test attaches the recorder before it connects, then waits on the
 * recorder or the server before it checks counts. The log sees calls to ConnectAsync, not
 * TryConnect, so after a TryConnect an empty log means that no automatic reconnect has started.
 */
#include "connection/Client.h"
#include "protocol/objects/Version.h"
#include "protocol/packets/NotificationPacket.h"
#include "protocol/packets/PacketSender.h"
#include "protocol/packets/VersionPacket.h"
#include "testkit/TestServer.h"
#include "testkit/WireFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ConnectionTests {
namespace {

using namespace std::chrono_literals;
using Testkit::ClosedPort;
using Testkit::StalledPort;
using Testkit::TestServer;
using Clock = std::chrono::steady_clock;
using NorvanePacketLibrary::Packets::BasePacket;
using NorvanePacketLibrary::Packets::NotificationPacket;
using NorvanePacketLibrary::Packets::PacketSender;
using NorvanePacketLibrary::Packets::VersionPacket;
using SocketConnection::Client;

// The reconnect wait of these tests: short, so that they sleep little, and
// long enough to tell a wait from none.
constexpr auto TEST_RECONNECT_DELAY = 150ms;

// Times of every connect attempt that the reconnect loop starts.
class AttemptLog {
public:
    void Add() {
        std::lock_guard lock(mutex);
        times.push_back(Clock::now());
    }
    // Returns a copy made under the lock, so a test can index or erase in it while the I/O thread
    // goes on adding attempts.
    std::vector<Clock::time_point> Times() const {
        std::lock_guard lock(mutex);
        return times;
    }

private:
    mutable std::mutex mutex;
    std::vector<Clock::time_point> times;
};

// Overrides ConnectAsync to note the time of each call before passing it on. A test's own
// ConnectAsync calls are logged along with those of the reconnect loop, so a test that wants the
// retries alone has to take its own out.
class RecordingClient : public Client {
public:
    RecordingClient(int port, AttemptLog& attempts)
        : Client("127.0.0.1", port)
        , attempts{attempts} {
        // Set before any connection exists, so the very first loss already waits the short delay.
        SetReconnectDelay(TEST_RECONNECT_DELAY);
    }
    // No callback may call into this class once its destructor has started:
    // a failed attempt may be reporting itself on the I/O thread right now.
    ~RecordingClient() override { Shutdown(); }

    bool ConnectAsync() override {
        // Logged ahead of the base call, so the entry marks the start of the attempt and is there
        // even when the attempt is refused or fails.
        attempts.Add();
        return Client::ConnectAsync();
    }

private:
    // Held by reference: the log has to be declared before the client, since the I/O thread may
    // add to it until Shutdown() in the destructor is done.
    AttemptLog& attempts;
};

// Records the client's events; declared before the client so it outlives it.
class EventRecorder {
public:
    // Has to run before the connect call, as an event raised earlier would go unrecorded. The
    // handlers capture `this`, so the recorder must also stay at the same address while the client
    // lives.
    void Attach(Client& client) {
        client.OnConnectedEvent().Add([this] { Record(connected); });
        client.OnDisconnectedEvent().Add([this] { Record(disconnected); });
        // Stores the error without waking anyone, because no wait condition looks at the errors.
        // Tests read them after some other event or after a blocking call has returned.
        client.OnErrorEvent().Add([this](std::error_code error) {
            std::lock_guard lock(mutex);
            errors.push_back(error);
        });
        client.OnPacketReceivedEvent().Add([this](const std::shared_ptr<BasePacket>& packet) {
            std::lock_guard lock(mutex);
            packets.push_back(packet);
            changed.notify_all();
        });
    }

    // When and on which thread a handler ran; the thread id lets a test tell events raised on the
    // caller from those raised on the I/O thread.
    struct Event {
        Clock::time_point time;
        std::thread::id thread;
    };

    std::vector<Event> Connected() const { return Copy(connected); }
    std::vector<Event> Disconnected() const { return Copy(disconnected); }
    std::vector<std::error_code> Errors() const {
        std::lock_guard lock(mutex);
        return errors;
    }
    std::vector<std::shared_ptr<BasePacket>> Packets() const {
        std::lock_guard lock(mutex);
        return packets;
    }

    // Waits for at least `count` events since the recorder was attached, not for new ones: after
    // one loss, the next is awaited with 2. Returns false on timeout. More events than asked for
    // also pass, so tests that need an exact number check the size afterwards.
    bool WaitConnected(std::size_t count, Clock::duration timeout = 5s) const {
        return WaitFor([&] { return connected.size() >= count; }, timeout);
    }
    bool WaitDisconnected(std::size_t count, Clock::duration timeout = 5s) const {
        return WaitFor([&] { return disconnected.size() >= count; }, timeout);
    }
    bool WaitPackets(std::size_t count, Clock::duration timeout = 10s) const {
        return WaitFor([&] { return packets.size() >= count; }, timeout);
    }

private:
    // Callers pass one of this object's own vectors by reference. Forming the reference reads
    // nothing, so taking the lock here, before the push, is enough.
    void Record(std::vector<Event>& events) {
        std::lock_guard lock(mutex);
        events.push_back({Clock::now(), std::this_thread::get_id()});
        changed.notify_all();
    }
    // Takes a reference so that the copying itself happens under the lock, not while the caller
    // prepares the argument.
    std::vector<Event> Copy(const std::vector<Event>& events) const {
        std::lock_guard lock(mutex);
        return events;
    }
    // The condition runs with the mutex held, so it must read the vectors directly; calling
    // Connected() or Packets() in it would lock the same mutex twice. It is tested before the
    // first sleep, so events that came before the call count too. At the timeout the result is
    // whatever the condition then says.
    template <class Condition>
    bool WaitFor(Condition condition, Clock::duration timeout) const {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, condition);
    }

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<Event> connected;
    std::vector<Event> disconnected;
    std::vector<std::error_code> errors;
    std::vector<std::shared_ptr<BasePacket>> packets;
};

using Testkit::Frame;

// Wire bytes of a version packet whose major number serves as a marker, read back by MajorOf on
// arrival.
std::vector<std::uint8_t> VersionFrame(std::int32_t major) {
    return Frame(VersionPacket{
        std::make_shared<NorvanePacketLibrary::Packets::Objects::Version>(major, 0, 0, 0)});
}

// Gives -1 for a null pointer, another packet type or a packet without a version. The tests use
// markers from 0 up, so -1 matches none of them and shows up as a plain mismatch.
std::int32_t MajorOf(const std::shared_ptr<BasePacket>& packet) {
    const auto version = std::dynamic_pointer_cast<VersionPacket>(packet);
    return version && version->Version ? version->Version->Major : -1;
}

TEST(ClientTest, ServerClosingRaisesDisconnectedOnceThenReconnectsAfterTheDelay) {
    TestServer server;
    AttemptLog attempts;
    EventRecorder events;
    RecordingClient client(server.Port(), attempts);
    events.Attach(client);

    ASSERT_TRUE(client.ConnectAsync());
    ASSERT_TRUE(events.WaitConnected(1));
    // A TCP connect can complete before the server has accepted it, so without this wait
    // CloseConnections could find nothing to close.
    ASSERT_TRUE(server.WaitForAccepts(1));
    server.CloseConnections();
    ASSERT_TRUE(events.WaitDisconnected(1));
    ASSERT_TRUE(server.WaitForAccepts(2));
    ASSERT_TRUE(events.WaitConnected(2));

    // Runs from the client's record of the loss to the server's second accept. With a delay of 150
    // ms the accepted range is 140 ms to 2150 ms: a little slack below for stamps taken on
    // different threads, much above for a busy machine.
    const auto delay = server.AcceptTimes()[1] - events.Disconnected()[0].time;
    EXPECT_GE(delay, TEST_RECONNECT_DELAY - 10ms);
    EXPECT_LE(delay, TEST_RECONNECT_DELAY + 2s);
    EXPECT_EQ(events.Disconnected().size(), 1U);
    EXPECT_NE(events.Disconnected()[0].thread, std::this_thread::get_id());
    EXPECT_TRUE(events.Errors().empty()); // an orderly close is no error
}

TEST(ClientTest, UnreachableServerAfterLossIsRetriedAfterEachDelayWithoutFurtherEvents) {
    TestServer server;
    AttemptLog attempts;
    EventRecorder events;
    RecordingClient client(server.Port(), attempts);
    events.Attach(client);

    ASSERT_TRUE(client.ConnectAsync());
    ASSERT_TRUE(events.WaitConnected(1));
    ASSERT_TRUE(server.WaitForAccepts(1));
    // The explicit ConnectAsync above is in the log as well; its count is kept so that it can be
    // cut off the front below, leaving the retries.
    const std::size_t attemptsBefore = attempts.Times().size();
    // Listening stops before the connections are closed, so that no retry after the loss can find
    // an open port.
    server.StopListening();
    server.CloseConnections();
    ASSERT_TRUE(events.WaitDisconnected(1));
    std::this_thread::sleep_for(5 * TEST_RECONNECT_DELAY);

    auto times = attempts.Times();
    times.erase(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(attemptsBefore));
    // The sleep spans 750 ms, room for about four waits of 150 ms, yet two retries are enough to
    // pass, which leaves slack for slow scheduling.
    ASSERT_GE(times.size(), 2U);
    // The first retry is measured from the loss, the later ones each from the attempt before, so a
    // loop that waits once and then retries without pause fails here.
    EXPECT_GE(times[0] - events.Disconnected()[0].time, TEST_RECONNECT_DELAY - 10ms);
    for (std::size_t i = 1; i < times.size(); ++i) {
        EXPECT_GE(times[i] - times[i - 1], TEST_RECONNECT_DELAY - 10ms) << "attempt " << i;
    }
    EXPECT_EQ(events.Disconnected().size(), 1U);
    EXPECT_EQ(events.Connected().size(), 1U);
    EXPECT_TRUE(events.Errors().empty()); // refused is one of the quiet kinds
}

TEST(ClientTest, TryConnectToClosedPortFailsWithinTimeoutAndStartsNoAttempts) {
    ClosedPort port;
    AttemptLog attempts;
    EventRecorder events;
    RecordingClient client(port.Port(), attempts);
    events.Attach(client);

    const auto start = Clock::now();
    EXPECT_FALSE(client.TryConnect(2s));
    EXPECT_LT(Clock::now() - start, 2500ms);
    // Three full delays, 450 ms, give a reconnect started by mistake the time to show up in the
    // log before it is checked.
    std::this_thread::sleep_for(3 * TEST_RECONNECT_DELAY);

    EXPECT_TRUE(attempts.Times().empty());
    EXPECT_TRUE(events.Disconnected().empty());
    EXPECT_TRUE(events.Connected().empty());
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(client.IsConnecting());
}

TEST(ClientTest, TryConnectToStalledServerTimesOutWithTimedOutError) {
    StalledPort port;
    AttemptLog attempts;
    EventRecorder events;
    RecordingClient client(port.Port(), attempts);
    events.Attach(client);

    const auto start = Clock::now();
    EXPECT_FALSE(client.TryConnect(300ms));
    const auto elapsed = Clock::now() - start;
    // The lower bound shows that the client really waited for the stalled server: 250 ms of the
    // 300 ms asked for, so a quick refusal would fail the test.
    EXPECT_GE(elapsed, 250ms);
    EXPECT_LT(elapsed, 2s);
    // Read without a wait: the error has to be raised by the time TryConnect returns.
    ASSERT_EQ(events.Errors().size(), 1U);
    EXPECT_EQ(events.Errors()[0], std::errc::timed_out);
    std::this_thread::sleep_for(3 * TEST_RECONNECT_DELAY);
    EXPECT_TRUE(attempts.Times().empty());
    EXPECT_TRUE(events.Disconnected().empty());
    EXPECT_FALSE(client.IsConnecting());
}

TEST(ClientTest, TryConnectRaisesConnectedOnCallerAndFailsAtOnceWhileConnected) {
    TestServer server;
    AttemptLog attempts;
    EventRecorder events;
    RecordingClient client(server.Port(), attempts);
    events.Attach(client);

    ASSERT_TRUE(client.TryConnect(2s));
    ASSERT_EQ(events.Connected().size(), 1U); // already raised when TryConnect returns
    EXPECT_EQ(events.Connected()[0].thread, std::this_thread::get_id());
    EXPECT_TRUE(client.IsConnected());

    const auto start = Clock::now();
    EXPECT_FALSE(client.TryConnect(2s));
    // Far below the 2 s timeout, so the refusal has to come from the connected state and not from
    // an attempt that ran out of time.
    EXPECT_LT(Clock::now() - start, 200ms);
    EXPECT_FALSE(client.ConnectAsync());
    std::this_thread::sleep_for(100ms);
    // The pause before this gives a stray second connection time to reach the server; a count
    // still at 1 shows that neither refused call opened one.
    EXPECT_EQ(server.AcceptCount(), 1);
}

TEST(ClientTest, DisconnectAndStopWhileConnectedRaisesOneEventAndNeverReconnects) {
    TestServer server;
    AttemptLog attempts;
    EventRecorder events;
    RecordingClient client(server.Port(), attempts);
    events.Attach(client);
    ASSERT_TRUE(client.TryConnect(2s));

    const auto start = Clock::now();
    client.DisconnectAndStop();
    const auto elapsed = Clock::now() - start;
    // A stop waits for no reconnect: quitting the game is immediate.
    EXPECT_LT(elapsed, TEST_RECONNECT_DELAY);
    // Checked without waiting, because the event is raised on the calling thread before
    // DisconnectAndStop returns.
    ASSERT_EQ(events.Disconnected().size(), 1U);
    EXPECT_EQ(events.Disconnected()[0].thread, std::this_thread::get_id());
    EXPECT_FALSE(client.IsConnected());

    std::this_thread::sleep_for(3 * TEST_RECONNECT_DELAY);
    EXPECT_TRUE(attempts.Times().empty());
    EXPECT_EQ(server.AcceptCount(), 1);
    EXPECT_EQ(events.Disconnected().size(), 1U);

    // An explicit connect still works; the automatic reconnect stays off.
    ASSERT_TRUE(client.TryConnect(2s));
    ASSERT_TRUE(server.WaitForAccepts(2));
    server.CloseConnections();
    // The count runs on from the start of the test: the stop made the first event, the server's
    // close makes the second.
    ASSERT_TRUE(events.WaitDisconnected(2));
    std::this_thread::sleep_for(3 * TEST_RECONNECT_DELAY);
    EXPECT_TRUE(attempts.Times().empty());
}

// The reconnect wait is a timer: neither the thread that reported the loss nor
// the I/O thread waits it out.
TEST(ClientTest, TheReconnectWaitHoldsUpNoThread) {
    TestServer server;
    AttemptLog attempts;
    EventRecorder events;
    RecordingClient client(server.Port(), attempts);
    // Replaces the 150 ms from the constructor. At 5 s, any thread that sat out the wait would
    // overrun the 1 s limits below by far.
    client.SetReconnectDelay(5s);
    events.Attach(client);
    ASSERT_TRUE(client.TryConnect(2s));

    // The main loop's own disconnect (the development key) returns at once.
    auto start = Clock::now();
    ASSERT_TRUE(client.Disconnect());
    EXPECT_LT(Clock::now() - start, 1s);

    // A loss reported on the I/O thread: that thread still makes a connection
    // while the wait runs.
    ASSERT_TRUE(client.TryConnect(2s));
    ASSERT_TRUE(server.WaitForAccepts(2));
    server.CloseConnections();
    ASSERT_TRUE(events.WaitDisconnected(2));
    start = Clock::now();
    EXPECT_TRUE(client.TryConnect(2s));
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_TRUE(attempts.Times().empty()); // both waits are still running
    client.DisconnectAndStop();
}

TEST(ClientTest, FramesInOneChunkAndSplitOverTwoChunks) {
    TestServer server;
    AttemptLog attempts;
    EventRecorder events;
    RecordingClient client(server.Port(), attempts);
    events.Attach(client);
    ASSERT_TRUE(client.TryConnect(2s));
    ASSERT_TRUE(server.WaitForAccepts(1));

    auto both = Frame(NotificationPacket{NotificationPacket::Notification::LeaveGroupAfterFinish});
    const auto version = VersionFrame(7);
    // Both frames go out in a single Send, so the client has to find the boundary between them
    // itself and report two packets in order.
    both.insert(both.end(), version.begin(), version.end());
    server.Send(both);
    ASSERT_TRUE(events.WaitPackets(2));
    auto packets = events.Packets();
    const auto notification = std::dynamic_pointer_cast<NotificationPacket>(packets[0]);
    ASSERT_NE(notification, nullptr);
    EXPECT_EQ(notification->Reason, NotificationPacket::Notification::LeaveGroupAfterFinish);
    EXPECT_EQ(MajorOf(packets[1]), 7);

    const auto split = VersionFrame(8);
    // Three bytes are less than a whole frame. The pause lets them arrive on their own, and the
    // count staying at 2 shows that the client holds them back until the rest comes.
    server.Send(std::span{split}.first(3));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(events.Packets().size(), 2U);
    server.Send(std::span{split}.subspan(3));
    ASSERT_TRUE(events.WaitPackets(3));
    EXPECT_EQ(MajorOf(events.Packets()[2]), 8);
}

TEST(ClientTest, AFrameBrokenOffByALossIsDroppedBeforeTheNextConnection) {
    TestServer server;
    AttemptLog attempts;
    EventRecorder events;
    RecordingClient client(server.Port(), attempts);
    events.Attach(client);
    ASSERT_TRUE(client.TryConnect(2s));
    ASSERT_TRUE(server.WaitForAccepts(1));

    const auto broken = VersionFrame(5);
    // All but the last two bytes. If the client kept them over the reconnect, the first two bytes
    // of the next frame would complete the old one, and what followed would be read out of step.
    server.Send(std::span{broken}.first(broken.size() - 2));
    std::this_thread::sleep_for(100ms);
    server.CloseConnections();
    ASSERT_TRUE(events.WaitDisconnected(1));
    // Both sides must be up before the next Send: the server needs the accepted socket, the client
    // its new connection.
    ASSERT_TRUE(server.WaitForAccepts(2));
    ASSERT_TRUE(events.WaitConnected(2));

    server.Send(VersionFrame(9));
    ASSERT_TRUE(events.WaitPackets(1));
    // Gives a leftover packet from the broken frame time to surface, so the exact count of 1 means
    // something.
    std::this_thread::sleep_for(100ms);
    ASSERT_EQ(events.Packets().size(), 1U);
    EXPECT_EQ(MajorOf(events.Packets()[0]), 9);
}

TEST(ClientTest, HundredThousandPacketsBothWaysArriveCompleteAndInOrder) {
    constexpr int COUNT = 100'000;
    TestServer server;
    AttemptLog attempts;
    EventRecorder events;
    RecordingClient client(server.Port(), attempts);
    events.Attach(client);
    ASSERT_TRUE(client.TryConnect(2s));
    ASSERT_TRUE(server.WaitForAccepts(1));

    std::vector<std::uint8_t> toClient;
    std::vector<std::uint8_t> expectedAtServer;
    for (int i = 0; i < COUNT; ++i) {
        // Packet i carries major i, so a lost, doubled or swapped packet shows as a mismatch at
        // its index. The same bytes serve as the feed to the client and as what the server must
        // receive.
        const auto frame = VersionFrame(i);
        toClient.insert(toClient.end(), frame.begin(), frame.end());
        expectedAtServer.insert(expectedAtServer.end(), frame.begin(), frame.end());
    }
    // A thread of its own keeps both directions busy at the same time. It reads `toClient` by
    // reference, so it is joined before that vector goes away.
    std::thread serverFeed([&] { server.Send(toClient); });
    for (int i = 0; i < COUNT; ++i) {
        const VersionPacket packet{
            std::make_shared<NorvanePacketLibrary::Packets::Objects::Version>(i, 0, 0, 0)};
        ASSERT_TRUE(PacketSender::SendAsync(packet, client));
    }
    serverFeed.join();

    ASSERT_TRUE(server.WaitForReceived(expectedAtServer.size(), 30s));
    EXPECT_TRUE(server.Received() == expectedAtServer);
    ASSERT_TRUE(events.WaitPackets(COUNT, 30s));
    const auto packets = events.Packets();
    ASSERT_EQ(packets.size(), static_cast<std::size_t>(COUNT));
    for (int i = 0; i < COUNT; ++i) {
        ASSERT_EQ(MajorOf(packets[static_cast<std::size_t>(i)]), i);
    }
}

// Destroying the client must end its I/O thread quickly in every state.
TEST(ClientTest, DestructionEndsPromptlyInEveryState) {
    enum class Scene { Connected, ReconnectWait, Connecting };
    for (const Scene scene : {Scene::Connected, Scene::ReconnectWait, Scene::Connecting}) {
        SCOPED_TRACE(static_cast<int>(scene));
        TestServer server;
        StalledPort stalled;
        EventRecorder events;
        // A plain Client, so its own destructor is measured without the Shutdown() call of
        // RecordingClient, and its reconnect delay is left at the default. The stalled port keeps
        // the attempt unfinished until the reset.
        auto client = std::make_unique<Client>(
            "127.0.0.1", scene == Scene::Connecting ? stalled.Port() : server.Port());
        events.Attach(*client);
        ASSERT_TRUE(client->ConnectAsync());
        if (scene != Scene::Connecting) {
            ASSERT_TRUE(events.WaitConnected(1));
        }
        if (scene == Scene::ReconnectWait) {
            ASSERT_TRUE(server.WaitForAccepts(1));
            server.CloseConnections();
            ASSERT_TRUE(events.WaitDisconnected(1));
        }
        const auto start = Clock::now();
        client.reset();
        EXPECT_LT(Clock::now() - start, 500ms);
    }
}

TEST(ClientTest, RejectsNamesAndBadPorts) {
    // The host has to be a literal address, so even "localhost" is refused. Ports end at 65535,
    // which puts 70000 out of range, as is 0.
    EXPECT_THROW(Client("localhost", 8088), std::invalid_argument);
    EXPECT_THROW(Client("127.0.0.1", 0), std::invalid_argument);
    EXPECT_THROW(Client("127.0.0.1", 70000), std::invalid_argument);
    const Client client("::1", 8088);
    // An IPv6 address is put in brackets, since its own colons would otherwise run into the one
    // before the port.
    EXPECT_EQ(client.Endpoint().ToString(), "[::1]:8088");
}

} // namespace
} // namespace ConnectionTests
