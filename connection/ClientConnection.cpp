/*
 * Links the socket client, whose events may arrive on another thread, to listeners on the game
 * loop. Received packets go into a queue shared by the whole process; FixedUpdate takes out one at
 * a time and hands it to the listeners under its key. The client's connection events only set
 * flags and counters, which Update compares with what it last saw to announce starts and ends.
 * Listener lists are replaced, never edited in place, so a dispatch can go on while callbacks add
 * or remove listeners.
 */
#include "connection/ClientConnection.h"

#include "connection/Client.h"
#include "engine/Debug.h"
#include "engine/net/NumericAddress.h"
#include "protocol/packets/EnumNames.h"
#include "protocol/packets/PacketSender.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <utility>

#ifndef NORVANE_SERVER_IP
#error "NORVANE_SERVER_IP is set by the build (connection/CMakeLists.txt)"
#endif

using NorvanePacketLibrary::Packets::BasePacket;
using NorvanePacketLibrary::Packets::Packets;

// Fails the build on a bad address, which would otherwise surface only as an exception when the
// client is constructed.
static_assert(Engine::Net::ParseNumericAddress(NORVANE_SERVER_IP).has_value(),
              "NORVANE_SERVER_IP must be a numeric IPv4 or IPv6 address: the client never "
              "resolves names");

const std::string_view ClientConnection::SERVER_IP = NORVANE_SERVER_IP;

namespace {

// Replacement settings for clients created later. An empty optional means the built-in value
// applies; the mutex guards both.
struct EndpointOverride {
    std::mutex mutex;
    std::optional<std::pair<std::string, std::int32_t>> endpoint;
    std::optional<std::chrono::steady_clock::duration> reconnectDelay;
};

// A function-local static is built on first use, so it does not depend on the initialization order
// of other globals.
EndpointOverride& Override() {
    static EndpointOverride endpointOverride;
    return endpointOverride;
}

} // namespace

// Has no effect on an existing client: Client() reads the override only while it creates one.
void ClientConnection::SetEndpointOverride(std::string address, std::int32_t port) {
    std::lock_guard lock(Override().mutex);
    Override().endpoint.emplace(std::move(address), port);
}

void ClientConnection::ClearEndpointOverride() {
    std::lock_guard lock(Override().mutex);
    Override().endpoint.reset();
    Override().reconnectDelay.reset();
}

void ClientConnection::SetReconnectDelayOverride(std::chrono::steady_clock::duration delay) {
    std::lock_guard lock(Override().mutex);
    Override().reconnectDelay = delay;
}

SocketConnection::PacketQueue& ClientConnection::packetQueue() {
    static SocketConnection::PacketQueue queue;
    return queue;
}

std::size_t ClientConnection::QueuedPacketCount() {
    return packetQueue().Count();
}

void ClientConnection::SetQueueBounds(std::size_t maxPackets, std::size_t maxBytes) {
    packetQueue().SetBounds(maxPackets, maxBytes);
}

ClientConnection::ClientConnection() {
    packetQueue(); // exists before any client can produce into it
}

ClientConnection::~ClientConnection() {
    // The client's thread must not run our handlers while the members go.
    client.reset();
}

// Creates the client on first use, without connecting it. If construction throws, `client` stays
// empty and the next call tries again.
SocketConnection::ISocketClient& ClientConnection::Client() {
    if (!client) {
        std::string address{useLocalServer ? LOCAL_IP : SERVER_IP};
        std::int32_t port = SERVER_PORT;
        std::optional<std::chrono::steady_clock::duration> reconnectDelay;
        {
            // The lock covers only the copying of the settings, not the construction of the
            // client.
            std::lock_guard lock(Override().mutex);
            if (Override().endpoint) {
                address = Override().endpoint->first;
                port = Override().endpoint->second;
            }
            reconnectDelay = Override().reconnectDelay;
        }
        auto socketClient = std::make_unique<SocketConnection::Client>(address, port);
        // The delay and the handlers are in place before the caller can start a connection, so no
        // event is missed.
        if (reconnectDelay) {
            socketClient->SetReconnectDelay(*reconnectDelay);
        }
        client = std::move(socketClient);
        RegisterHandlers();
    }
    return *client;
}

// Takes ownership. The old handlers must go first, because registering overwrites the tokens
// needed to remove them. Passing null leaves no client, and the next Client() call creates the
// default one.
void ClientConnection::SetClient(std::unique_ptr<SocketConnection::ISocketClient> newClient) {
    if (client) {
        UnregisterHandlers();
    }
    client = std::move(newClient);
    if (client) {
        RegisterHandlers();
    }
}

void ClientConnection::RegisterHandlers() {
    // These run on whichever thread the client raises its events on.
    connectedToken = client->OnConnectedEvent().Add([this] {
        connectionCount.fetch_add(1);
        // Ends the dropping that an overflow on the previous connection started; without this the
        // new connection's packets would be discarded too.
        isDroppingPackets.store(false);
        SetIsConnected(true);
    });
    packetToken = client->OnPacketReceivedEvent().Add(
        [this, source = client.get()](const std::shared_ptr<BasePacket>& packet) {
            OnPacketRead(*source, packet);
        });
    disconnectedToken = client->OnDisconnectedEvent().Add([this] {
        // The flag falls before the count rises. The other way round, Update could see the new
        // loss with the flag still true and announce a start for a connection already gone.
        SetIsConnected(false);
        lossCount.fetch_add(1);
    });
}

void ClientConnection::UnregisterHandlers() {
    client->OnConnectedEvent().Remove(connectedToken);
    client->OnPacketReceivedEvent().Remove(packetToken);
    client->OnDisconnectedEvent().Remove(disconnectedToken);
}

void ClientConnection::OnPacketRead(SocketConnection::ISocketClient& source,
                                    const std::shared_ptr<BasePacket>& packet) {
    // Packets left over from the connection being closed are ignored until the next one is
    // established.
    if (isDroppingPackets.load()) {
        return;
    }
    SocketConnection::PacketQueue& queue = packetQueue();
    // The byte count is valid only while the packet event is being raised, so it must be read
    // here. A false result means the queue refused the packet.
    if (queue.Enqueue(packet, source.CurrentPacketBytes())) {
        return;
    }
    // Set before the queue is cleared, so that packets still being read cannot refill it. The
    // warning reads the queue's figures and therefore also precedes the clearing.
    isDroppingPackets.store(true);
    Engine::Debug::LogWarning(
        "The server sends faster than the game reads: " + std::to_string(queue.Count()) +
        " packets (" + std::to_string(queue.Bytes()) +
        " bytes) are waiting; closing the connection to start again");
    // What is queued is stale once the connection goes: after the reconnect
    // the game asks the server for its state again, as after any loss.
    queue.Clear();
    // A plain disconnect, not a stop, so the client's automatic reconnect still follows.
    source.Disconnect();
}

void ClientConnection::AddListener(std::shared_ptr<ClientPacketListener> listener) {
    // A new key starts with a null list, which is replaced below before anyone else reads it.
    ListenerListPtr& listeners = serverPacketListeners[listener->PacketKey()];
    auto changed =
        listeners ? std::make_shared<ListenerList>(*listeners) : std::make_shared<ListenerList>();
    changed->push_back(std::move(listener));
    listeners = std::move(changed);
}

void ClientConnection::FilterListeners(
    ListenerListPtr& listeners, const std::function<bool(const ClientPacketListener&)>& isKept) {
    // When nothing is removed the list pointer stays the same, which FixedUpdate takes as
    // "unchanged". Otherwise `isKept` runs twice per listener and must give the same answer both
    // times.
    const bool isAllKept =
        std::all_of(listeners->begin(), listeners->end(),
                    [&isKept](const std::shared_ptr<ClientPacketListener>& listener) {
                        return isKept(*listener);
                    });
    if (isAllKept) {
        return;
    }
    auto changed = std::make_shared<ListenerList>();
    for (const auto& listener : *listeners) {
        if (isKept(*listener)) {
            changed->push_back(listener);
        }
    }
    listeners = std::move(changed);
}

void ClientConnection::StopReceivingServerPacket(Packets packetKey,
                                                 Engine::Component* listeningBehaviour) {
    const auto found = serverPacketListeners.find(packetKey);
    if (found == serverPacketListeners.end()) {
        return;
    }
    const ListenerList& listeners = *found->second;
    // Searches from the back, so only the component's most recently added listener for this key is
    // removed.
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
        if ((*it)->ListeningBehaviour() == listeningBehaviour) {
            auto changed = std::make_shared<ListenerList>(listeners);
            // A reverse iterator's base lies one past its element, so the next one's base points
            // at the element itself: for the last of three listeners the offset is 2.
            changed->erase(changed->begin() + (std::next(it).base() - listeners.begin()));
            // This may free the list that `listeners` and `it` refer to, so the function must
            // return at once.
            found->second = std::move(changed);
            return;
        }
    }
}

void ClientConnection::StopReceivingServerPackets(Engine::Component* listeningBehaviour) {
    // Covers every key. A list may become empty, but its key stays.
    for (auto& [key, listeners] : serverPacketListeners) {
        FilterListeners(listeners, [listeningBehaviour](const ClientPacketListener& listener) {
            return listener.ListeningBehaviour() != listeningBehaviour;
        });
    }
}

void ClientConnection::StopReceivingServerPacket(
    const std::weak_ptr<const ClientPacketListener>& listener) {
    // An expired pointer means the listener is already gone. Locking keeps it alive while it is
    // compared by address.
    const std::shared_ptr<const ClientPacketListener> target = listener.lock();
    if (!target) {
        return;
    }
    const auto found = serverPacketListeners.find(target->PacketKey());
    if (found == serverPacketListeners.end()) {
        return;
    }
    FilterListeners(found->second, [&target](const ClientPacketListener& other) {
        return &other != target.get();
    });
}

bool ClientConnection::Send(const BasePacket& packet, std::string_view what,
                            const Engine::Object* context) {
    try {
        // Client() is called inside the try, so a failure to create the client is also logged and
        // returned as false.
        return NorvanePacketLibrary::Packets::PacketSender::SendAsync(packet, Client());
    } catch (const std::exception& failure) {
        Engine::Debug::LogWarning("Could not send " + std::string(what) + ": " + failure.what(),
                                  context);
        return false;
    }
}

bool ClientConnection::IsReconnecting() {
    // The first connection attempt does not count as reconnecting. Testing the count first also
    // avoids creating a client just to answer.
    return ConnectionCount() > 0 && !IsConnected() && !Client().IsStopped();
}

void ClientConnection::Awake() {
    Client();
}

void ClientConnection::FixedUpdate() {
    // At most one packet is handled per fixed step; the rest wait in the queue.
    const std::shared_ptr<BasePacket> packet = packetQueue().TryDequeue();
    if (!packet) {
        return;
    }
    const auto key = static_cast<Packets>(packet->Id);
    const auto found = serverPacketListeners.find(key);
    if (found == serverPacketListeners.end()) {
        Engine::Debug::Log("No listeners available for packet: " +
                           NorvanePacketLibrary::Packets::ToString(key));
        return;
    }
    // Keys are never erased, so `found` stays valid while callbacks change the
    // lists; holding the list keeps each of its listeners alive while it runs.
    const ListenerListPtr snapshot = found->second;
    for (const auto& listener : *snapshot) {
        const ListenerList& current = *found->second;
        // The search is needed only when a callback has replaced the list. Listeners added
        // meanwhile are not in the snapshot and first see the next packet.
        if (found->second != snapshot &&
            std::find(current.begin(), current.end(), listener) == current.end()) {
            continue; // removed by an earlier callback for this packet
        }
        if (listener->IsListeningBehaviourGone()) {
            // Its component was destroyed without unregistering; its callback
            // would reach a freed object.
            FilterListeners(found->second, [&listener](const ClientPacketListener& other) {
                return &other != listener.get();
            });
            continue;
        }
        listener->HandlePacket(packet);
    }
}

void ClientConnection::Update() {
    // A loss and the next connection both between two frames (a blocking
    // call on the main loop lets the reconnect finish) is still a loss: the
    // group's rejoin waits for the next OnConnectionStarted.
    const std::uint32_t losses = lossCount.load();
    // Testing for inequality survives a wrap of the counter. Several losses between two frames
    // give one end, and a loss already announced through the flag only updates the count.
    if (losses != seenLossCount) {
        seenLossCount = losses;
        if (previousIsConnected) {
            previousIsConnected = false;
            OnConnectionEnded.Raise();
        }
    }
    const bool isNowConnected = IsConnected();
    if (isNowConnected == previousIsConnected) {
        return;
    }
    previousIsConnected = isNowConnected;
    if (isNowConnected) {
        OnConnectionStarted.Raise();
    }
    // Handles both an ordinary loss and one that happened while the start was being raised, so
    // listeners get the end in the same frame.
    if (!IsConnected()) {
        // Remember the loss too, so that a connection lost while Started was
        // being raised is not announced as ended a second time next frame.
        previousIsConnected = false;
        OnConnectionEnded.Raise();
    }
}

void ClientConnection::OnApplicationQuit() {
    // Uses the member rather than Client(), so that quitting does not create a client merely to
    // stop it.
    if (client) {
        client->DisconnectAndStop();
    }
}
