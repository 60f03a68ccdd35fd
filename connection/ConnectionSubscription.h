#pragma once

#include "connection/ClientConnection.h"
#include "connection/ClientPacketListener.h"
#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "protocol/packets/BasePacket.h"
#include "protocol/packets/Packets.h"
#include "support/HandlerList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ConnectionSubscription;

// A request that must be answered: sent at once, and again each time its
// trigger is raised (every new connection, or every rejoin of the group),
// until MarkAnswered() drops it or the subscription that made it ends. A
// standing request (RequestOptions) is instead first sent at a raise and
// asked anew at each later one, answered or not: the group's rejoin after
// every loss. Made by ConnectionSubscription::Request. Main loop only.
class PendingRequest {
public:
    // Checked before each repeat: true when what the server said meanwhile
    // already answers the request, which is then dropped instead of sent.
    using AnsweredCheck = std::function<bool()>;

    PendingRequest(ClientConnection* connection, const Engine::Component* owner,
                   std::shared_ptr<const NorvanePacketLibrary::Packets::BasePacket> packet,
                   std::string what, AnsweredCheck isAnswered);

    bool IsPending() const { return isPending; }
    // Whether its last send went out on a connection.
    bool WasSent() const { return sentOnConnection != 0; }
    void MarkAnswered() { isPending = false; }
    // Pending again, for a standing request's next trigger.
    void Renew() { isPending = true; }
    // The order of the last sends over all requests: answers come back in
    // the order the server read the requests.
    std::uint64_t SentOrder() const { return sentOrder; }

    // Sends now if still pending, not answered by the check, and not sent
    // on the current connection already.
    void SendAgain();

    // The pending one of `requests` sent first; nullptr when none is pending.
    static PendingRequest* Oldest(std::initializer_list<PendingRequest*> requests);

private:
    friend class ConnectionSubscription;
    void SendNow();

    Engine::ObjectRef<ClientConnection> connection;
    const Engine::Component* owner;
    std::shared_ptr<const NorvanePacketLibrary::Packets::BasePacket> packet;
    std::string what;
    AnsweredCheck isAnswered;
    bool isPending{true};
    std::uint64_t sentOrder{0};
    std::uint32_t sentOnConnection{0}; // ConnectionCount of the last send that went out; 0: none
};

// How ConnectionSubscription::Request sends and repeats.
struct RequestOptions {
    // False: first sent at the trigger's first raise, not pending before.
    bool isSentAtOnce{true};
    // Each raise asks anew even after an answer (a standing request).
    bool isRenewedByTrigger{false};
};

// Everything one component hears from the connection for as long as it
// holds this object: packet listeners, the connection's events and events
// of other components (the group's rejoin), and the requests it keeps
// pending. Clear() (or the destructor) removes all of it at once; a
// handler whose removal comes while its event is being raised is not
// called any more. A game state's subscription is cleared by the machine
// when the state is left. Main loop only.
class ConnectionSubscription {
public:
    using Event = Support::HandlerList<void()>;

    // An event that a component raises, for Request's repeats and On().
    struct Trigger {
        Engine::ObjectRef<Engine::Component> source; // the event's owner
        Event* event{nullptr};
    };

    explicit ConnectionSubscription(Engine::Component& owner);
    ~ConnectionSubscription();
    ConnectionSubscription(const ConnectionSubscription&) = delete;
    ConnectionSubscription& operator=(const ConnectionSubscription&) = delete;

    // Aims later subscriptions at `connection` (nullptr: they do nothing).
    void SetConnection(ClientConnection* value) { connection = value; }

    template <class T>
    void OnPacket(NorvanePacketLibrary::Packets::Packets key,
                  std::function<void(const std::shared_ptr<T>&)> handler);
    void OnConnectionStarted(std::function<void()> handler);
    void OnConnectionEnded(std::function<void()> handler);
    void On(const Trigger& trigger, std::function<void()> handler);

    // Every new connection, as a trigger for Request.
    Trigger ConnectionStarts() const;
    // Sends `packet` now and again at each raise of `resend` while pending.
    std::shared_ptr<PendingRequest>
    Request(std::shared_ptr<const NorvanePacketLibrary::Packets::BasePacket> packet,
            std::string what, const Trigger& resend, PendingRequest::AnsweredCheck isAnswered = {},
            RequestOptions options = {});
    void Clear();

private:
    struct Handler {
        Engine::ObjectRef<Engine::Component> source;
        Event* event;
        Event::Token token;
    };

    // Wraps a handler so that it does nothing once this subscription has
    // been cleared, even from a raise that had started before.
    template <class F>
    auto Guarded(F handler) const {
        return [isLive = std::weak_ptr<const bool>(live),
                handler = std::move(handler)](auto&&... args) {
            if (const auto alive = isLive.lock(); alive && *alive) {
                handler(std::forward<decltype(args)>(args)...);
            }
        };
    }

    Engine::Component& owner;
    Engine::ObjectRef<ClientConnection> connection;
    std::shared_ptr<bool> live;
    std::vector<std::weak_ptr<const ClientPacketListener>> listeners;
    std::vector<Handler> handlers;
    std::vector<std::shared_ptr<PendingRequest>> requests;
};

template <class T>
void ConnectionSubscription::OnPacket(NorvanePacketLibrary::Packets::Packets key,
                                      std::function<void(const std::shared_ptr<T>&)> handler) {
    ClientConnection* target = connection.Get();
    if (target == nullptr) {
        return;
    }
    listeners.push_back(target->WaitForServerPacket<T>(
        key, &owner, std::function<void(const std::shared_ptr<T>&)>(Guarded(std::move(handler)))));
}
