/*
 * Checks that packet listeners, start handlers and requests made through a ConnectionSubscription
 * work while it stands and end with its Clear. The fixture puts a ClientConnection with a fake
 * client into a scene; the fake raises client events, and frames of the loop let the connection
 * act on them. A raise therefore needs a frame after it before its effect can be checked. What
 * goes out is read from the fake's `sent` list, whose size grows over the whole test.
 */
#include "connection/ConnectionSubscription.h"

#include "connection/ClientConnection.h"
#include "engine/FrameLoop.h"
#include "engine/Scene.h"
#include "engine/TimeSource.h"
#include "protocol/packets/NotificationPacket.h"
#include "protocol/packets/PacketSender.h"
#include "testkit/FakeSocketClient.h"
#include "testkit/WireFrames.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace ConnectionTests {
namespace {

using NorvanePacketLibrary::Packets::NotificationPacket;
using NorvanePacketLibrary::Packets::Packets;
using Testkit::FakeSocketClient;
using Bytes = std::vector<std::uint8_t>;

// Adds nothing to the component; it exists so that two separate objects can own subscriptions.
class Owner : public Engine::Component {};

using Testkit::Frame;

const NotificationPacket LEAVE{NotificationPacket::Notification::LeaveGroupAfterFinish};

// A connection with a connected fake client, two owners of subscriptions.
class ConnectionSubscriptionTest : public ::testing::Test {
protected:
    ConnectionSubscriptionTest() {
        auto& object = scene->CreateGameObject("Network");
        connection = &object.AddComponent<ClientConnection>();
        auto client = std::make_unique<FakeSocketClient>(true);
        // Taken before the move, since the connection owns the client afterwards. The pointer is
        // good as long as the connection keeps this client.
        fake = client.get();
        connection->SetClient(std::move(client));
        owner = &scene->CreateGameObject("Owner").AddComponent<Owner>();
        other = &scene->CreateGameObject("Other").AddComponent<Owner>();
        fake->RaiseConnected();
        // This frame handles the first connect, so handlers that a test adds later hear of later
        // connections alone.
        loop.RunFrame();
    }
    // The packet queue is static and outlives the fixture, so what is left in it would reach the
    // next test. The body runs before the members are destroyed, while scene and loop can still
    // work the queue off.
    ~ConnectionSubscriptionTest() override {
        while (ClientConnection::QueuedPacketCount() > 0) {
            loop.RunFrame();
        }
    }

    // Runs frames until the queue is empty, so the packet has been handed out by the time this
    // returns, however many frames that takes.
    void Deliver() {
        fake->RaisePacket(std::make_shared<NotificationPacket>(LEAVE));
        while (ClientConnection::QueuedPacketCount() > 0) {
            loop.RunFrame();
        }
    }
    // The connection comes back: the client's events, then the frame that notices.
    void Reconnect() {
        // The flag changes before the event is raised, so that state and event agree. The frame in
        // between lets the connection handle the loss by itself before the client is back.
        fake->isConnected = false;
        fake->RaiseDisconnected();
        loop.RunFrame();
        fake->isConnected = true;
        fake->RaiseConnected();
        loop.RunFrame();
    }

    // Declared before the loop, which refers to it, and so destroyed after it. The raw pointers
    // below point at objects that belong to this scene.
    std::unique_ptr<Engine::Scene> scene{std::make_unique<Engine::Scene>()};
    Engine::FrameLoop loop{*scene, std::make_unique<Engine::VirtualTimeSource>()};
    ClientConnection* connection{nullptr};
    FakeSocketClient* fake{nullptr};
    Owner* owner{nullptr};
    Owner* other{nullptr};
};

TEST_F(ConnectionSubscriptionTest, ClearEndsEveryListenerAndHandlerOfItsOwnAlone) {
    std::vector<std::string> calls;
    ConnectionSubscription mine(*owner);
    mine.SetConnection(connection);
    ConnectionSubscription theirs(*other);
    theirs.SetConnection(connection);
    for (auto* subscription : {&mine, &theirs}) {
        // Captured by value in the handlers, because this string ends with the loop pass while the
        // handlers live on.
        const std::string name = subscription == &mine ? "mine" : "theirs";
        subscription->OnPacket<NotificationPacket>(
            Packets::NotificationPacket,
            [&calls, name](const std::shared_ptr<NotificationPacket>&) {
                calls.push_back(name + " packet");
            });
        subscription->OnConnectionStarted([&calls, name] { calls.push_back(name + " started"); });
    }
    // Another listener of the same owner, outside the subscription, stays.
    connection->WaitForServerPacket<NotificationPacket>(
        Packets::NotificationPacket, owner,
        [&calls](const std::shared_ptr<NotificationPacket>&) { calls.push_back("own"); });

    // The listener named "own" has the same owner as `mine`, so a Clear that removed by owner
    // would take it too, and "own" would be missing from the expected calls.
    mine.Clear();
    Deliver();
    Reconnect();
    EXPECT_EQ(calls, (std::vector<std::string>{"theirs packet", "own", "theirs started"}));
}

TEST_F(ConnectionSubscriptionTest, AHandlerClearedEarlierInTheSameRaiseIsNotCalled) {
    std::vector<std::string> calls;
    ConnectionSubscription first(*owner);
    first.SetConnection(connection);
    auto second = std::make_unique<ConnectionSubscription>(*other);
    second->SetConnection(connection);
    // Registered ahead of the second handler, so it runs first and clears the other while the same
    // raise is still under way. A raise that worked from a plain copy of its handlers would still
    // call "second".
    first.OnConnectionStarted([&] {
        calls.push_back("first");
        second->Clear();
    });
    second->OnConnectionStarted([&] { calls.push_back("second"); });
    Reconnect();
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
}

TEST_F(ConnectionSubscriptionTest, ARequestGoesOnceAConnectionUntilAnswered) {
    ConnectionSubscription subscription(*owner);
    subscription.SetConnection(connection);
    bool isAnsweredMeanwhile = false;
    // The last argument is asked before a later send: once it returns true, the request is
    // dropped. It reads the flag by reference, so the test can flip it further down.
    const auto request =
        subscription.Request(std::make_shared<NotificationPacket>(LEAVE), "the notification",
                             subscription.ConnectionStarts(), [&] { return isAnsweredMeanwhile; });
    EXPECT_EQ(fake->sent, std::vector<Bytes>{Frame(LEAVE)});
    EXPECT_TRUE(request->WasSent());

    // A raise for the connection it went out on sends nothing.
    connection->OnConnectionStarted.Raise();
    // What counts is the connection, not the raise: the request has already gone out on this one,
    // so the count stays at 1 until Reconnect brings a new one and makes it 2.
    EXPECT_EQ(fake->sent.size(), 1U);
    Reconnect();
    EXPECT_EQ(fake->sent.size(), 2U);

    // Sent while down: it goes on the next connection.
    fake->isConnected = false;
    fake->RaiseDisconnected();
    loop.RunFrame();
    request->SendAgain();
    // Asking again starts afresh: false although the request went out twice before, because this
    // latest asking has not been sent yet.
    EXPECT_FALSE(request->WasSent());
    fake->isConnected = true;
    fake->RaiseConnected();
    loop.RunFrame();
    EXPECT_EQ(fake->sent.size(), 3U);

    // What the server said meanwhile answers it: dropped, not sent.
    isAnsweredMeanwhile = true;
    Reconnect();
    EXPECT_FALSE(request->IsPending());
    EXPECT_EQ(fake->sent.size(), 3U);
}

TEST_F(ConnectionSubscriptionTest, AnAnsweredOrClearedRequestGoesNoMore) {
    ConnectionSubscription subscription(*owner);
    subscription.SetConnection(connection);
    const auto answered = subscription.Request(std::make_shared<NotificationPacket>(LEAVE),
                                               "the notification", subscription.ConnectionStarts());
    const auto cleared = subscription.Request(std::make_shared<NotificationPacket>(LEAVE),
                                              "the notification", subscription.ConnectionStarts());
    // Listed newest first, so the result has to come from the age of the requests and not from
    // their place in the list.
    EXPECT_EQ(PendingRequest::Oldest({cleared.get(), answered.get()}), answered.get());
    answered->MarkAnswered();
    // The older one is answered now and passed over, which leaves the younger as the oldest still
    // pending.
    EXPECT_EQ(PendingRequest::Oldest({cleared.get(), answered.get()}), cleared.get());
    Reconnect();
    EXPECT_EQ(fake->sent.size(), 3U); // both at first, then the pending one
    subscription.Clear();
    EXPECT_FALSE(cleared->IsPending());
    Reconnect();
    EXPECT_EQ(fake->sent.size(), 3U);
}

TEST_F(ConnectionSubscriptionTest, AStandingRequestIsAskedAnewAtEveryRaiseAndNotBefore) {
    ConnectionSubscription subscription(*owner);
    subscription.SetConnection(connection);
    // The empty braces leave out the answered-meanwhile condition. Not sent at once, the request
    // is idle until the first start of a connection; renewed by the trigger, it becomes pending
    // again at later starts even after an answer, where an ordinary request would stay quiet.
    const auto standing = subscription.Request(std::make_shared<NotificationPacket>(LEAVE),
                                               "the rejoin", subscription.ConnectionStarts(), {},
                                               {.isSentAtOnce = false, .isRenewedByTrigger = true});
    EXPECT_FALSE(standing->IsPending());
    EXPECT_TRUE(fake->sent.empty());

    Reconnect();
    EXPECT_TRUE(standing->IsPending());
    EXPECT_EQ(fake->sent.size(), 1U);
    // Answered, the next loss asks again all the same; once per connection.
    standing->MarkAnswered();
    Reconnect();
    EXPECT_TRUE(standing->IsPending());
    EXPECT_EQ(fake->sent.size(), 2U);
    subscription.Clear();
    Reconnect();
    // The sends run 0, 1, 2 over the two reconnects and stay at 2 here, as Clear ends the renewal
    // too.
    EXPECT_EQ(fake->sent.size(), 2U);
}

} // namespace
} // namespace ConnectionTests
