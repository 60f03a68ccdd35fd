/*
 * Keeps a component's packet listeners, event handlers and repeated requests together so that they
 * end together. Request stores a PendingRequest and hooks it to a trigger through On; a raise of
 * that trigger leads to SendAgain, which decides whether the packet has to go out once more.
 * Handlers registered here are wrapped by Guarded and share the `live` flag, which Clear lowers
 * before it removes anything.
 */
#include "connection/ConnectionSubscription.h"

namespace {

// Over all requests of the program, so that any two can be ordered.
std::uint64_t nextSentOrder = 1;

} // namespace

PendingRequest::PendingRequest(
    ClientConnection* connection, const Engine::Component* owner,
    std::shared_ptr<const NorvanePacketLibrary::Packets::BasePacket> packet, std::string what,
    AnsweredCheck isAnswered)
    : connection(connection)
    , owner(owner)
    , packet(std::move(packet))
    , what(std::move(what))
    , isAnswered(std::move(isAnswered)) {}

void PendingRequest::SendAgain() {
    if (!isPending) {
        return;
    }
    // Asked before the connection is looked at, so a request that other news has answered is
    // dropped even while the connection is down.
    if (isAnswered && isAnswered()) {
        isPending = false;
        return;
    }
    const ClientConnection* target = connection.Get();
    // Sent on connection 2 and still on 2: nothing to do. After a reconnect the count is 3, so the
    // packet goes out again. A failed send left 0 here and is tried again.
    if (target != nullptr && target->IsConnected() &&
        sentOnConnection == target->ConnectionCount()) {
        return;
    }
    SendNow();
}

void PendingRequest::SendNow() {
    // A new number is taken even if the send fails, so a repeated request moves behind those sent
    // before it.
    sentOrder = nextSentOrder++;
    sentOnConnection = 0;
    ClientConnection* target = connection.Get();
    // Down: the next trigger carries it.
    if (target != nullptr && target->Send(*packet, what, owner)) {
        sentOnConnection = target->ConnectionCount();
    }
}

PendingRequest* PendingRequest::Oldest(std::initializer_list<PendingRequest*> requests) {
    PendingRequest* oldest = nullptr;
    for (PendingRequest* request : requests) {
        // With orders 7, 4 and 5, where 4 is already answered, the result is the request with 5.
        if (request != nullptr && request->IsPending() &&
            (oldest == nullptr || request->SentOrder() < oldest->SentOrder())) {
            oldest = request;
        }
    }
    return oldest;
}

ConnectionSubscription::ConnectionSubscription(Engine::Component& owner)
    : owner(owner)
    , live(std::make_shared<bool>(true)) {}

ConnectionSubscription::~ConnectionSubscription() {
    Clear();
}

void ConnectionSubscription::OnConnectionStarted(std::function<void()> handler) {
    On(ConnectionStarts(), std::move(handler));
}

void ConnectionSubscription::OnConnectionEnded(std::function<void()> handler) {
    ClientConnection* target = connection.Get();
    if (target == nullptr) {
        return;
    }
    On(Trigger{target, &target->OnConnectionEnded}, std::move(handler));
}

void ConnectionSubscription::On(const Trigger& trigger, std::function<void()> handler) {
    // Without a live source nothing is registered; a Request given such a trigger is never
    // repeated.
    if (!trigger.source || trigger.event == nullptr) {
        return;
    }
    const Event::Token token = trigger.event->Add(Guarded(std::move(handler)));
    handlers.push_back(Handler{trigger.source, trigger.event, token});
}

ConnectionSubscription::Trigger ConnectionSubscription::ConnectionStarts() const {
    ClientConnection* target = connection.Get();
    if (target == nullptr) {
        return {};
    }
    return Trigger{target, &target->OnConnectionStarted};
}

std::shared_ptr<PendingRequest> ConnectionSubscription::Request(
    std::shared_ptr<const NorvanePacketLibrary::Packets::BasePacket> packet, std::string what,
    const Trigger& resend, PendingRequest::AnsweredCheck isAnswered, RequestOptions options) {
    auto request = std::make_shared<PendingRequest>(connection.Get(), &owner, std::move(packet),
                                                    std::move(what), std::move(isAnswered));
    std::erase_if(requests, [](const auto& held) { return !held->IsPending(); });
    requests.push_back(request);
    // Held weakly, so that the trigger's handler does not keep the request alive.
    On(resend, [weak = std::weak_ptr<PendingRequest>(request), options] {
        if (const auto held = weak.lock()) {
            if (options.isRenewedByTrigger) {
                held->Renew();
            }
            held->SendAgain();
        }
    });
    if (options.isSentAtOnce) {
        request->SendNow();
    } else {
        request->MarkAnswered(); // nothing asked until the first raise
    }
    return request;
}

void ConnectionSubscription::Clear() {
    *live = false;
    // A fresh flag lets the subscription be used again, while handlers wrapped earlier still see
    // the lowered one.
    live = std::make_shared<bool>(true);
    for (const Handler& handler : handlers) {
        // The event's owner may have gone first (the scene's teardown).
        if (handler.source) {
            handler.event->Remove(handler.token);
        }
    }
    handlers.clear();
    if (ClientConnection* target = connection.Get()) {
        for (const auto& listener : listeners) {
            target->StopReceivingServerPacket(listener);
        }
    }
    listeners.clear();
    // Callers may still hold these requests, so they must stop reading as pending.
    for (const auto& request : requests) {
        request->MarkAnswered();
    }
    requests.clear();
}
