#pragma once

#include "connection/ClientPacketListener.h"
#include "connection/ISocketClient.h"
#include "connection/PacketQueue.h"
#include "engine/Component.h"
#include "protocol/packets/Packets.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The scene component that owns the socket client and hands what it reads to
// the main loop: packets one per fixed step to the listeners registered for
// their id, connection changes once per frame through OnConnectionStarted and
// OnConnectionEnded. Everything but IsConnected and the packet queue is main
// loop only.
class ClientConnection : public Engine::Component {
public:
    static constexpr std::string_view LOCAL_IP = "127.0.0.1";
    static const std::string_view SERVER_IP; // the production server, a build setting
    static constexpr std::int32_t SERVER_PORT = 8088;

    // For development and tests: clients created from now on use this
    // endpoint instead of SERVER_IP / LOCAL_IP and SERVER_PORT. The address
    // must be numeric (checked when the client is created).
    static void SetEndpointOverride(std::string address, std::int32_t port);
    // For tests: clients created from now on wait `delay` before each automatic
    // reconnect instead of the client's RECONNECT_DELAY. Cleared with the endpoint.
    static void SetReconnectDelayOverride(std::chrono::steady_clock::duration delay);
    static void ClearEndpointOverride();
    // Packets read and not yet dispatched, over the whole application.
    static std::size_t QueuedPacketCount();
    // The queue's bounds (for tests); the defaults are PacketQueue's.
    static void SetQueueBounds(std::size_t maxPackets, std::size_t maxBytes);

    ClientConnection();
    ~ClientConnection() override;

    // Set in the scene, before the component awakes: connect to LOCAL_IP
    // instead of SERVER_IP.
    bool useLocalServer{false};

    // Created on first use (at the latest when the component awakes), not
    // connected.
    SocketConnection::ISocketClient& Client();
    // Replaces the client (for tests); the component's handlers move to it.
    void SetClient(std::unique_ptr<SocketConnection::ISocketClient> client);

    // The state as last reported by the client's events; any thread.
    bool IsConnected() const { return isConnected.load(); }
    void SetIsConnected(bool value) { isConnected.store(value); }
    // Connections the client has made so far (any thread): tells one
    // connection from the next.
    std::uint32_t ConnectionCount() const { return connectionCount.load(); }
    // Had a connection, lost it, and the client is making a new one (not
    // stopped for good). Main loop.
    bool IsReconnecting();

    SocketConnection::ConnectionDelegate OnConnectionStarted; // raised in Update
    SocketConnection::ConnectionDelegate OnConnectionEnded;   // raised in Update

    // Every later packet with id `packetKey` is handed to `onPacketReceived`
    // until the registration is removed. T is the packet class of that id.
    // The result names this one registration (for StopReceivingServerPacket).
    template <class T>
    std::weak_ptr<const ClientPacketListener>
    WaitForServerPacket(NorvanePacketLibrary::Packets::Packets packetKey,
                        Engine::Component* listeningBehaviour,
                        std::function<void(const std::shared_ptr<T>&)> onPacketReceived);
    // Removes the newest listener of `listeningBehaviour` for `packetKey`.
    void StopReceivingServerPacket(NorvanePacketLibrary::Packets::Packets packetKey,
                                   Engine::Component* listeningBehaviour);
    // Removes every listener of `listeningBehaviour`.
    void StopReceivingServerPackets(Engine::Component* listeningBehaviour);
    // Removes that one registration, if it is still there.
    void StopReceivingServerPacket(const std::weak_ptr<const ClientPacketListener>& listener);

    // The one way the game sends: frames `packet` onto the client's send
    // queue. False when the connection is down (the packet is lost, like
    // every send while the client reconnects) or the packet cannot be framed
    // (a warning naming `what`, with `context`).
    bool Send(const NorvanePacketLibrary::Packets::BasePacket& packet, std::string_view what,
              const Engine::Object* context = nullptr);

protected:
    void Awake() override;
    // Dispatches at most one queued packet.
    void FixedUpdate() override;
    // Announces a change of IsConnected since the last frame.
    void Update() override;
    // Closes the connection; returns at once (no reconnect wait).
    void OnApplicationQuit() override;

private:
    using ListenerList = std::vector<std::shared_ptr<ClientPacketListener>>;
    using ListenerListPtr = std::shared_ptr<const ListenerList>;

    // The application's one queue: it outlives every component and client.
    static SocketConnection::PacketQueue& packetQueue();

    void RegisterHandlers();
    // Socket thread: queues the packet, or gives the connection up when the
    // main loop has fallen too far behind the server.
    void OnPacketRead(SocketConnection::ISocketClient& source,
                      const std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket>& packet);
    void UnregisterHandlers();
    void AddListener(std::shared_ptr<ClientPacketListener> listener);
    // Replaces the list of `listeners` by its listeners that `isKept` accepts.
    void FilterListeners(ListenerListPtr& listeners,
                         const std::function<bool(const ClientPacketListener&)>& isKept);

    // Copy-on-write: every change replaces a list, so a dispatch goes through
    // the list as it was when the packet's turn came by holding it, without
    // copying it per packet. Never null.
    std::map<NorvanePacketLibrary::Packets::Packets, ListenerListPtr> serverPacketListeners;
    std::atomic<bool> isConnected{false};
    bool previousIsConnected{false};
    std::atomic<std::uint32_t> lossCount{0}; // losses the client announced, any thread
    std::atomic<std::uint32_t> connectionCount{0};
    // Set when the queue overflowed; what the closed connection still
    // delivers is dropped until the next one is made.
    std::atomic<bool> isDroppingPackets{false};
    std::uint32_t seenLossCount{0}; // of those, the ones Update has seen

    SocketConnection::ConnectionDelegate::Token connectedToken{0};
    SocketConnection::ConnectionDelegate::Token disconnectedToken{0};
    SocketConnection::PacketDelegate::Token packetToken{0};
    // Last, so that it goes first: its I/O thread may still run the handlers
    // above until the client is destroyed.
    std::unique_ptr<SocketConnection::ISocketClient> client;
};

template <class T>
std::weak_ptr<const ClientPacketListener> ClientConnection::WaitForServerPacket(
    NorvanePacketLibrary::Packets::Packets packetKey, Engine::Component* listeningBehaviour,
    std::function<void(const std::shared_ptr<T>&)> onPacketReceived) {
    auto listener = std::make_shared<ClientPacketListener>(packetKey, listeningBehaviour);
    listener->StartListening<T>(std::move(onPacketReceived));
    std::weak_ptr<const ClientPacketListener> registration = listener;
    AddListener(std::move(listener));
    return registration;
}
