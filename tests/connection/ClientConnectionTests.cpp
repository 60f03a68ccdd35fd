/*
 * Checks how the connection component passes server packets to listeners, announces connects and
 * losses, bounds its queue and picks its endpoint. With a fake socket client, a test raises
 * packets and connection changes by hand and then runs frames on a virtual clock, in whose fixed
 * steps the queue is dispatched. Listeners record their name, the packet and the step, and the
 * tests compare that record. Two tests use real sockets on loopback instead. The queue and its
 * bounds are shared by the whole process, so the fixture drains and resets them, and a test that
 * expects packets keeps one dispatching component.
 */
#include "connection/Client.h"
#include "connection/ClientConnection.h"
#include "engine/Debug.h"
#include "engine/FrameLoop.h"
#include "engine/Scene.h"
#include "engine/TimeSource.h"
#include "protocol/objects/Version.h"
#include "protocol/packets/NotificationPacket.h"
#include "protocol/packets/PacketSender.h"
#include "protocol/packets/RunStartPacket.h"
#include "protocol/packets/VersionPacket.h"
#include "testkit/FakeSocketClient.h"
#include "testkit/RunUntil.h"
#include "testkit/TestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace ConnectionTests {
namespace {

using namespace std::chrono_literals;
using Testkit::FakeSocketClient;
using Testkit::TestServer;
using Clock = std::chrono::steady_clock;
using NorvanePacketLibrary::Packets::BasePacket;
using NorvanePacketLibrary::Packets::NotificationPacket;
using NorvanePacketLibrary::Packets::Packets;
using NorvanePacketLibrary::Packets::PacketSender;
using NorvanePacketLibrary::Packets::RunStartPacket;
using NorvanePacketLibrary::Packets::VersionPacket;
using NorvanePacketLibrary::Packets::Objects::Version;
using SocketConnection::ConnectionDelegate;
using SocketConnection::PacketDelegate;
using SocketConnection::SocketErrorDelegate;

// Counts fixed steps; created before the connection, so its count is already
// up to date when the connection dispatches in the same step.
class StepCounter : public Engine::Component {
public:
    int steps{0};

protected:
    void FixedUpdate() override { ++steps; }
};

// Has no behaviour: the connection files registrations under the component that owns them, so the
// tests only need distinct owners.
class Listener : public Engine::Component {};

// One callback call: the name given at registration, the packet, and the counter's value at that
// moment.
struct Received {
    std::string listener;
    // Kept as the pointer that was delivered, so a test can tell the same packet from an equal
    // copy.
    std::shared_ptr<BasePacket> packet;
    int step{0};
};

// Only the major number varies; the tests use it to number their packets.
std::shared_ptr<VersionPacket> NewVersion(std::int32_t major) {
    return std::make_shared<VersionPacket>(std::make_shared<Version>(major, 0, 0, 0));
}

std::int32_t MajorOf(const std::shared_ptr<BasePacket>& packet) {
    // The cast is unchecked, so only version packets may be passed in. Names() relies on this for
    // everything in `received`.
    return std::static_pointer_cast<VersionPacket>(packet)->Version->Major;
}

class ClientConnectionTest : public ::testing::Test {
protected:
    // With hasFakeClient false the component keeps the client it makes itself, and `fake` stays
    // null.
    explicit ClientConnectionTest(bool hasFakeClient = true) {
        Engine::Debug::AddSink(capture);
        auto& object = scene->CreateGameObject("Network");
        counter = &object.AddComponent<StepCounter>();
        connection = &object.AddComponent<ClientConnection>();
        if (hasFakeClient) {
            auto client = std::make_unique<FakeSocketClient>();
            // The pointer is taken before the move; from then on the connection owns the fake.
            fake = client.get();
            connection->SetClient(std::move(client));
        }
        first = &scene->CreateGameObject("First").AddComponent<Listener>();
        second = &scene->CreateGameObject("Second").AddComponent<Listener>();
        // Takes the new components through a first frame, so each test begins with a running
        // scene.
        loop.RunFrame();
    }

    ~ClientConnectionTest() override {
        // The queue is the application's: leave nothing behind for the next test.
        while (ClientConnection::QueuedPacketCount() > 0 && !scene->hasQuit()) {
            loop.RunFrame();
        }
        // The scene goes first, so that its components are torn down while the log sink and the
        // test's settings are still in place. The raw pointers below are invalid from here on.
        scene.reset();
        Engine::Debug::RemoveSink(capture);
        // The endpoint and the bounds are static and would otherwise carry over into the next
        // test.
        ClientConnection::ClearEndpointOverride();
        ClientConnection::SetQueueBounds(SocketConnection::PacketQueue::MAX_PACKETS,
                                         SocketConnection::PacketQueue::MAX_BYTES);
    }

    // A listener that records what it got and at which fixed step.
    template <class T = VersionPacket>
    void Listen(Packets key, Listener* owner, const std::string& name,
                std::function<void()> action = nullptr) {
        // `owner` is what the two stop functions look for; `name` serves only the record.
        connection->WaitForServerPacket<T>(key, owner,
                                           [this, name, action](const std::shared_ptr<T>& packet) {
                                               // Recorded before the action runs, so a callback
                                               // that changes the registrations still shows up
                                               // ahead of what it causes.
                                               received.push_back({name, packet, counter->steps});
                                               if (action) {
                                                   action();
                                               }
                                           });
    }

    // Frames and fixed steps need not match one to one, so frames run until the counter has moved
    // far enough. From step 7 with a count of 3 it stops once the counter reads 10 or more.
    void RunFixedSteps(int count) {
        const int target = counter->steps + count;
        while (counter->steps < target) {
            loop.RunFrame();
        }
    }

    // Gives entries such as "first:2": the listener "first" got the version with major number 2.
    // The order is that of the calls.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const Received& r : received) {
            names.push_back(r.listener + ":" + std::to_string(MajorOf(r.packet)));
        }
        return names;
    }

    std::shared_ptr<Engine::CaptureLogSink> capture{std::make_shared<Engine::CaptureLogSink>()};
    // Declared before the loop, which is built from it; members are initialised in this order.
    std::unique_ptr<Engine::Scene> scene{std::make_unique<Engine::Scene>()};
    Engine::FrameLoop loop{*scene, std::make_unique<Engine::VirtualTimeSource>()};
    // This pointer and the four after it own nothing: the scene holds the components, and the
    // connection holds the fake.
    StepCounter* counter{nullptr};
    ClientConnection* connection{nullptr};
    FakeSocketClient* fake{nullptr};
    Listener* first{nullptr};
    Listener* second{nullptr};
    std::vector<Received> received;
};

TEST_F(ClientConnectionTest, ThreeQueuedPacketsAreDispatchedOverThreeFixedStepsInOrder) {
    Listen(Packets::VersionPacket, first, "first");
    // No frame runs between these calls, so all three packets are waiting when the first step
    // comes.
    for (int i = 1; i <= 3; ++i) {
        fake->RaisePacket(NewVersion(i));
    }
    // Two steps more than needed, so a packet delivered twice would show in the names.
    RunFixedSteps(5);
    ASSERT_EQ(Names(), (std::vector<std::string>{"first:1", "first:2", "first:3"}));
    // One packet per fixed step: if the first comes in step 4, the others must come in 5 and 6.
    EXPECT_EQ(received[1].step, received[0].step + 1);
    EXPECT_EQ(received[2].step, received[1].step + 1);
}

TEST_F(ClientConnectionTest, ListenersOfOneIdGetTheSamePacketInRegistrationOrder) {
    Listen(Packets::VersionPacket, first, "a");
    Listen(Packets::VersionPacket, first, "b");
    Listen(Packets::VersionPacket, second, "c");
    fake->RaisePacket(NewVersion(1));
    RunFixedSteps(2);
    ASSERT_EQ(Names(), (std::vector<std::string>{"a:1", "b:1", "c:1"}));
    // Compares pointers, not contents: the listeners share one packet object.
    EXPECT_EQ(received[0].packet, received[1].packet);
    EXPECT_EQ(received[1].packet, received[2].packet);
}

TEST_F(ClientConnectionTest, CallbackStoppingItsComponentSkipsThatComponentsLaterListeners) {
    // Packet 1 reaches a, which removes both registrations of `first` while that packet is still
    // being handed round. So b is skipped although it was registered, c still gets the packet, and
    // packet 2 finds only c.
    Listen(Packets::VersionPacket, first, "a",
           [this] { connection->StopReceivingServerPackets(first); });
    Listen(Packets::VersionPacket, first, "b");
    Listen(Packets::VersionPacket, second, "c");
    fake->RaisePacket(NewVersion(1));
    fake->RaisePacket(NewVersion(2));
    RunFixedSteps(3);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a:1", "c:1", "c:2"}));
}

TEST_F(ClientConnectionTest, ListenerAddedInsideCallbackGetsOnlyLaterPackets) {
    bool hasAdded = false;
    Listen(Packets::VersionPacket, first, "a", [&] {
        // Without this guard packet 2 would register a second "late" listener.
        if (!hasAdded) {
            hasAdded = true;
            Listen(Packets::VersionPacket, second, "late");
        }
    });
    fake->RaisePacket(NewVersion(1));
    fake->RaisePacket(NewVersion(2));
    RunFixedSteps(3);
    // "late" was added while packet 1 was being dispatched and must not get it; packet 2 is its
    // first.
    EXPECT_EQ(Names(), (std::vector<std::string>{"a:1", "a:2", "late:2"}));
}

TEST_F(ClientConnectionTest, StopReceivingServerPacketRemovesOnlyTheNewestOfThatComponent) {
    Listen(Packets::VersionPacket, first, "a");
    Listen(Packets::VersionPacket, second, "b");
    Listen(Packets::VersionPacket, first, "c");
    // `first` owns a and c, and c is the newer, so c goes. The listener b was registered between
    // them but belongs to `second`, so it stays.
    connection->StopReceivingServerPacket(Packets::VersionPacket, first);
    fake->RaisePacket(NewVersion(1));
    RunFixedSteps(2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a:1", "b:1"}));
}

TEST_F(ClientConnectionTest, UnregisteredIdIsLoggedOnceAndAnEmptyListIsSilent) {
    // Drops whatever the set-up logged, so the count below covers only this packet.
    capture->Clear();
    fake->RaisePacket(std::make_shared<RunStartPacket>());
    RunFixedSteps(3);
    const auto lines = capture->TakeEntries();
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].level, Engine::LogLevel::Info);
    EXPECT_EQ(lines[0].text, "No listeners available for packet: RunStart");

    // Registering and then stopping leaves the id known with an empty list. That case logs
    // nothing, unlike an id that was never registered.
    Listen(Packets::VersionPacket, first, "a");
    connection->StopReceivingServerPackets(first);
    fake->RaisePacket(NewVersion(1));
    RunFixedSteps(3);
    EXPECT_TRUE(capture->TakeEntries().empty());
    EXPECT_TRUE(received.empty());
}

TEST_F(ClientConnectionTest, ListenerOfADestroyedComponentIsSkipped) {
    Listen(Packets::VersionPacket, first, "a");
    Listen(Packets::VersionPacket, second, "b");
    // The component goes without unregistering. The frame after it lets the destruction take
    // effect before the packet is raised, and `first` must not be used any more.
    scene->Destroy(first->gameObject());
    loop.RunFrame();
    fake->RaisePacket(NewVersion(1));
    RunFixedSteps(2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"b:1"}));
}

TEST_F(ClientConnectionTest, ConnectionChangesAreAnnouncedOncePerFrame) {
    int started = 0;
    int ended = 0;
    connection->OnConnectionStarted.Add([&] { ++started; });
    connection->OnConnectionEnded.Add([&] { ++ended; });

    // Made and lost between two frames: nothing to announce.
    fake->RaiseConnected();
    fake->RaiseDisconnected();
    // The frame finds the connection as it was last announced, so neither event is raised.
    loop.RunFrame();
    EXPECT_EQ(started, 0);
    EXPECT_EQ(ended, 0);

    fake->RaiseConnected();
    loop.RunFrame();
    // The second frame shows that a connection already announced is not announced again.
    loop.RunFrame();
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(connection->IsConnected());
    fake->RaiseDisconnected();
    loop.RunFrame();
    loop.RunFrame();
    EXPECT_EQ(ended, 1);

    // Lost while Started is being raised: Ended follows in the same frame, once.
    const auto token = connection->OnConnectionStarted.Add([&] { fake->RaiseDisconnected(); });
    fake->RaiseConnected();
    loop.RunFrame();
    loop.RunFrame();
    EXPECT_EQ(started, 2);
    EXPECT_EQ(ended, 2);
    // Left in place, it would end the next connection as soon as it was announced.
    connection->OnConnectionStarted.Remove(token);

    // Lost and made again between two frames: both are announced, in order.
    fake->RaiseConnected();
    loop.RunFrame();
    ASSERT_EQ(started, 3);
    std::vector<std::string> order;
    // Added only after the third start, so the list holds just the loss and the new connection
    // that follow.
    connection->OnConnectionStarted.Add([&] { order.push_back("started"); });
    connection->OnConnectionEnded.Add([&] { order.push_back("ended"); });
    fake->RaiseDisconnected();
    fake->RaiseConnected();
    loop.RunFrame();
    loop.RunFrame();
    EXPECT_EQ(order, (std::vector<std::string>{"ended", "started"}));
    // Totals over the whole test: four starts and three ends, because the last connection is still
    // up.
    EXPECT_EQ(started, 4);
    EXPECT_EQ(ended, 3);
}

// A server that sends faster than the main loop dispatches: the queue stops at
// its bound, and the overflow gives the connection up as a loss would.
TEST_F(ClientConnectionTest, ReconnectingOnlyAfterALossUntilBackOrStopped) {
    EXPECT_FALSE(connection->IsReconnecting()) << "never connected: the first attempt, not a loss";
    fake->RaiseConnected();
    loop.RunFrame();
    EXPECT_FALSE(connection->IsReconnecting());
    fake->RaiseDisconnected();
    loop.RunFrame();
    EXPECT_TRUE(connection->IsReconnecting());
    fake->RaiseConnected();
    loop.RunFrame();
    EXPECT_FALSE(connection->IsReconnecting());
    fake->RaiseDisconnected();
    // No frame runs after this, so the answer must change at once and not wait for the next
    // announcement.
    fake->DisconnectAndStop();
    EXPECT_FALSE(connection->IsReconnecting()) << "stopped for good: no reconnect is coming";
}

TEST_F(ClientConnectionTest, QueueOverflowClosesTheConnectionOnceAndTheNextOneStartsAfresh) {
    // One way to go over a bound: the two limits, and the size that the fake reports for each
    // packet.
    struct Case {
        const char* name;
        std::size_t maxPackets;
        std::size_t maxBytes;
        std::size_t packetBytes;
    };
    // In the first case the fifth packet breaks the limit of 4, with the bytes far below theirs.
    // In the second, 4 packets of 10 bytes fill the 40 exactly, which is still allowed, and the
    // fifth would make 50. In the third, a single packet of 50 bytes does not fit even an empty
    // queue.
    for (const Case& c : {Case{"packets", 4, 1U << 20, 10}, Case{"bytes", 1000, 40, 10},
                          Case{"one packet over the bytes", 1000, 40, 50}}) {
        SCOPED_TRACE(c.name);
        ClientConnection::SetQueueBounds(c.maxPackets, c.maxBytes);
        // The fake serves all three cases, so its count starts again from zero.
        fake->disconnectCount = 0;
        fake->packetBytes = c.packetBytes;
        received.clear();
        capture->Clear();
        Listen(Packets::VersionPacket, first, "first");
        fake->RaiseConnected();
        // How many packets are accepted before the overflow: none when a single one is too big,
        // otherwise 4.
        const int fitting = c.packetBytes > c.maxBytes ? 0 : 4;
        for (int i = 1; i <= fitting; ++i) {
            fake->RaisePacket(NewVersion(i));
        }
        EXPECT_EQ(ClientConnection::QueuedPacketCount(), static_cast<std::size_t>(fitting));
        // The overflow empties the whole queue; the packets that had fitted are dropped too.
        fake->RaisePacket(NewVersion(5)); // over the bound
        // The queue is empty again by now, yet this packet must not enter it, because its
        // connection has been given up.
        fake->RaisePacket(NewVersion(6)); // from the connection being closed
        EXPECT_EQ(ClientConnection::QueuedPacketCount(), 0U);
        EXPECT_EQ(fake->disconnectCount, 1);
        const auto lines = capture->TakeEntries();
        // One warning and one disconnect, although two packets were turned away.
        ASSERT_EQ(lines.size(), 1U);
        EXPECT_EQ(lines[0].level, Engine::LogLevel::Warning);
        EXPECT_NE(lines[0].text.find("The server sends faster than the game reads"),
                  std::string::npos);

        fake->packetBytes = 0;
        fake->RaiseDisconnected();
        // The new connection ends the refusal, so packets are queued again.
        fake->RaiseConnected();
        fake->RaisePacket(NewVersion(7));
        RunFixedSteps(3);
        // Only packet 7 arrives: nothing from the earlier connection is delivered late.
        EXPECT_EQ(Names(), (std::vector<std::string>{"first:7"}));
        // Otherwise the next case would have two listeners and record packet 7 twice.
        connection->StopReceivingServerPackets(first);
    }
}

TEST_F(ClientConnectionTest, QuitStopsTheClient) {
    scene->Quit();
    // The quit reaches the client at once, without another frame, and exactly once.
    EXPECT_EQ(fake->stopCount, 1);
}

TEST(ClientPacketListenerTest, WarnsInsteadOfCallingOnMissingCallbackOrWrongId) {
    auto capture = std::make_shared<Engine::CaptureLogSink>();
    Engine::Debug::AddSink(capture);
    int calls = 0;

    // Built directly, without a connection or an owning component. No callback was ever set, so
    // the packet leads to a warning instead of a call.
    ClientPacketListener withoutCallback(Packets::RunStart, nullptr);
    withoutCallback.HandlePacket(std::make_shared<RunStartPacket>());

    ClientPacketListener wrongKey(Packets::RunStart, nullptr);
    wrongKey.StartListening<RunStartPacket>(
        [&](const std::shared_ptr<RunStartPacket>&) { ++calls; });
    // The listener's key is RunStart, so the version packet is refused with a warning. The run
    // start packet after it is passed on, which makes the one call.
    wrongKey.HandlePacket(NewVersion(1));
    wrongKey.HandlePacket(std::make_shared<RunStartPacket>());

    Engine::Debug::RemoveSink(capture);
    EXPECT_EQ(calls, 1);
    const auto lines = capture->Entries();
    // The warnings stand in the order of the calls; the packet that was delivered logs nothing.
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].level, Engine::LogLevel::Warning);
    EXPECT_EQ(lines[0].text, "It is not allowed to assign the value of 'null' to the callback of a "
                             "ClientPacketListener (packet key: RunStart)");
    EXPECT_EQ(lines[1].text,
              "Invalid packet id to handle packet for listener: null (VersionPacket != RunStart)");
}

// Without a fake, so the endpoint read or connected to is the one the component chose for itself.
class ClientConnectionEndpointTest : public ClientConnectionTest {
protected:
    ClientConnectionEndpointTest()
        : ClientConnectionTest(false) {}
};

TEST_F(ClientConnectionEndpointTest, EndpointComesFromTheBuildSettingTheLocalFlagOrTheOverride) {
    EXPECT_EQ(connection->Client().Endpoint().Address(), ClientConnection::SERVER_IP);
    EXPECT_EQ(connection->Client().Endpoint().Port(), ClientConnection::SERVER_PORT);

    // Each choice gets a component of its own, set up before its client is first asked for.
    auto& local = scene->CreateGameObject("Local").AddComponent<ClientConnection>();
    local.useLocalServer = true;
    EXPECT_EQ(local.Client().Endpoint().ToString(), "127.0.0.1:8088");

    ClientConnection::SetEndpointOverride("::1", 9000);
    auto& overridden = scene->CreateGameObject("Overridden").AddComponent<ClientConnection>();
    // The flag is set here as well, to show that the override wins over it.
    overridden.useLocalServer = true;
    EXPECT_EQ(overridden.Client().Endpoint().ToString(), "[::1]:9000");
}

TEST_F(ClientConnectionEndpointTest, RealServerEndToEnd) {
    TestServer server;
    ClientConnection::SetEndpointOverride("127.0.0.1", server.Port());
    // Shortens the pause before a reconnect, so the loss below costs little real time.
    ClientConnection::SetReconnectDelayOverride(100ms);
    // The packet queue is the application's: one dispatching component only.
    scene->Destroy(*connection);
    auto& live = scene->CreateGameObject("Live").AddComponent<ClientConnection>();
    loop.RunFrame();
    int started = 0;
    int ended = 0;
    live.OnConnectionStarted.Add([&] { ++started; });
    live.OnConnectionEnded.Add([&] { ++ended; });
    live.WaitForServerPacket<VersionPacket>(
        Packets::VersionPacket, first, [&](const std::shared_ptr<VersionPacket>& packet) {
            received.push_back({"live", packet, counter->steps});
        });
    // Real sockets do not follow the virtual clock, so the number of frames cannot be known
    // beforehand. Frames run until the condition holds or 10 s have passed.
    const auto runFramesUntil = [&](const std::function<bool()>& condition) {
        return Testkit::RunFramesUntil([&] { loop.RunFrame(); }, condition, 10s);
    };

    ASSERT_TRUE(live.Client().TryConnect(2s));
    ASSERT_TRUE(server.WaitForAccepts(1));
    loop.RunFrame();
    EXPECT_EQ(started, 1);

    std::vector<std::uint8_t> bytes;
    for (int i = 1; i <= 3; ++i) {
        std::uint16_t size = 0;
        auto frame = PacketSender::ToByteArray(*NewVersion(i), size);
        // Takes only the first `size` bytes of each array. The three frames then go out in one
        // send, and the client has to split them itself.
        bytes.insert(bytes.end(), frame.begin(), frame.begin() + size);
    }
    server.Send(bytes);
    ASSERT_TRUE(runFramesUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(Names(), (std::vector<std::string>{"live:1", "live:2", "live:3"}));

    ASSERT_TRUE(PacketSender::SendAsync(
        NotificationPacket{NotificationPacket::Notification::LeaveGroupAfterFinish},
        live.Client()));
    ASSERT_TRUE(server.WaitForReceived(6));
    // Low byte first: 06 00 is the whole length, 17 00 the packet id and 01 00 the content.
    EXPECT_EQ(server.Received(), (std::vector<std::uint8_t>{0x06, 0x00, 0x17, 0x00, 0x01, 0x00}));

    server.CloseConnections();
    ASSERT_TRUE(runFramesUntil([&] { return ended == 1; }));
    // The client reconnects by itself after its delay.
    ASSERT_TRUE(runFramesUntil([&] { return started == 2; }));
    // The client may see the connection before the server's thread counts it.
    EXPECT_TRUE(server.WaitForAccepts(2));
    EXPECT_EQ(server.AcceptCount(), 2);

    // Quitting closes the connection and waits for no reconnect.
    const auto quitStart = Clock::now();
    scene->Quit();
    // Measured against the built-in delay, not the 100 ms set above.
    EXPECT_LT(Clock::now() - quitStart, SocketConnection::Client::RECONNECT_DELAY);
    EXPECT_FALSE(live.Client().IsConnected());
}

TEST_F(ClientConnectionEndpointTest, FloodingServerIsCutOffAndTheClientComesBack) {
    TestServer server;
    ClientConnection::SetEndpointOverride("127.0.0.1", server.Port());
    // Only the packet limit is lowered, so 16 packets are the bound that the flood meets.
    ClientConnection::SetQueueBounds(16, SocketConnection::PacketQueue::MAX_BYTES);
    scene->Destroy(*connection);
    auto& live = scene->CreateGameObject("Live").AddComponent<ClientConnection>();
    loop.RunFrame();
    live.WaitForServerPacket<VersionPacket>(
        Packets::VersionPacket, first, [&](const std::shared_ptr<VersionPacket>& packet) {
            received.push_back({"live", packet, counter->steps});
        });
    ASSERT_TRUE(live.Client().TryConnect(2s));
    ASSERT_TRUE(server.WaitForAccepts(1));

    // No frame runs meanwhile, so nothing is dispatched.
    std::vector<std::uint8_t> flood;
    // 300 packets against room for 16, numbered 0 to 299.
    for (int i = 0; i < 300; ++i) {
        std::uint16_t size = 0;
        auto frame = PacketSender::ToByteArray(*NewVersion(i), size);
        flood.insert(flood.end(), frame.begin(), frame.begin() + size);
    }
    server.Send(flood);
    // A second accept means that the client has closed the first connection and come back, and it
    // did so without a frame of the game loop.
    ASSERT_TRUE(server.WaitForAccepts(2));
    EXPECT_LE(ClientConnection::QueuedPacketCount(), 16U);
    std::uint16_t size = 0;
    // Number 1000 lies outside the flood's 0 to 299, so this packet cannot be mistaken for one of
    // them.
    auto frame = PacketSender::ToByteArray(*NewVersion(1000), size);
    server.Send(std::span<const std::uint8_t>{frame.data(), size});
    // The result is not checked here; the assertions that follow fail if the packet never came.
    Testkit::RunFramesUntil(
        [&] { loop.RunFrame(); },
        [&] { return !received.empty() && MajorOf(received.back().packet) == 1000; }, 10s);
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(MajorOf(received.back().packet), 1000);
    // Nothing of the flood: what was queued went with the connection.
    EXPECT_EQ(received.size(), 1U);
    const auto lines = capture->Entries();
    // Counted by text, because connecting and losing the connection may log lines of their own.
    const auto warnings =
        std::count_if(lines.begin(), lines.end(), [](const Engine::LogEntry& entry) {
            return entry.text.find("The server sends faster") != std::string::npos;
        });
    EXPECT_EQ(warnings, 1);
    // Stops the client before `server` goes out of scope at the end of the test, so it does not
    // try to reconnect to a server that is gone.
    scene->Quit();
}

} // namespace
} // namespace ConnectionTests
