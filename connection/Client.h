#pragma once

#include "connection/ISocketClient.h"
#include "engine/net/TcpClient.h"
#include "protocol/packets/PacketReader.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string_view>

namespace SocketConnection {

// The one TCP connection to the game server. Cuts the received stream into
// packets, raises the connected and disconnected events once per established
// connection, and reconnects by itself one second after every loss or failed
// attempt until DisconnectAndStop. A line that goes silent (no close, no
// reset, nothing acknowledged) counts as lost within seconds: keep-alive.
class Client : public Engine::Net::TcpClient, public ISocketClient {
public:
    static constexpr std::chrono::milliseconds RECONNECT_DELAY{1000};

    // `address` must be a numeric IP address (std::invalid_argument otherwise).
    // Does not connect.
    Client(std::string_view address, std::int32_t port);
    // Ends the I/O thread; a reconnect wait in progress is dropped.
    ~Client() override;

    // The wait before each automatic attempt, RECONNECT_DELAY unless changed
    // (tests shorten it). Any thread; counts from the next wait on.
    void SetReconnectDelay(std::chrono::steady_clock::duration delay) {
        reconnectDelay.store(delay);
    }

    // While OnPacketReceivedEvent is raised, on its thread: the received bytes
    // that the packet accounts for (those since the previous packet).
    std::size_t CurrentPacketBytes() const override { return currentPacketBytes; }

    const std::string& Id() const override { return TcpClient::Id(); }
    bool IsConnected() const override { return TcpClient::IsConnected(); }
    const Engine::Net::IpEndpoint& Endpoint() const override { return TcpClient::Endpoint(); }
    bool IsConnecting() const override { return TcpClient::IsConnecting(); }

    SocketErrorDelegate& OnErrorEvent() override { return onErrorEvent; }
    ConnectionDelegate& OnDisconnectedEvent() override { return onDisconnectedEvent; }
    ConnectionDelegate& OnConnectedEvent() override { return onConnectedEvent; }
    PacketDelegate& OnPacketReceivedEvent() override { return onPacketReceivedEvent; }

    bool Connect() override { return TcpClient::Connect(); }
    bool ConnectAsync() override { return TcpClient::ConnectAsync(); }
    bool TryConnect(std::chrono::steady_clock::duration timeout) override {
        return TcpClient::TryConnect(timeout);
    }
    bool Disconnect() override { return TcpClient::Disconnect(); }
    bool Reconnect() override { return TcpClient::Reconnect(); }
    bool ReconnectAsync() override { return TcpClient::ReconnectAsync(); }
    // Returns as soon as the connection is closed: a stop waits for no reconnect.
    void DisconnectAndStop() override;
    bool IsStopped() const override { return stop.load(); }

    std::int64_t Send(std::span<const std::uint8_t> buffer) override {
        return TcpClient::Send(buffer);
    }
    std::int64_t Send(std::span<const std::uint8_t> buffer, std::int64_t offset,
                      std::int64_t size) override {
        return TcpClient::Send(buffer, offset, size);
    }
    bool SendAsync(std::span<const std::uint8_t> buffer) override {
        return TcpClient::SendAsync(buffer);
    }
    bool SendAsync(std::span<const std::uint8_t> data, std::int64_t offset,
                   std::int64_t length) override {
        return TcpClient::SendAsync(data, offset, length);
    }

protected:
    void OnConnected() override;
    // Raises OnDisconnectedEvent once per loss, then, unless stopped, starts
    // the next attempt after the reconnect delay, on a timer: the thread that
    // reported the loss (the I/O thread, or the main loop for a Disconnect)
    // goes on at once.
    void OnDisconnected() override;
    void OnReceived(std::span<const std::uint8_t> buffer, std::size_t offset,
                    std::size_t size) override;
    void OnError(std::error_code error) override;

private:
    std::atomic<bool> stop{false};        // set by DisconnectAndStop, never cleared
    std::atomic<bool> isConnected{false}; // pairs the connected and disconnected events

    // Used only on the I/O thread (one receive at a time); kept across reconnects.
    NorvanePacketLibrary::Packets::PacketReader packetReader;
    std::size_t unclaimedBytes{0};     // I/O thread: received, not yet counted for a packet
    std::size_t currentPacketBytes{0}; // I/O thread: of the packet being raised

    SocketErrorDelegate onErrorEvent;
    PacketDelegate onPacketReceivedEvent;
    ConnectionDelegate onConnectedEvent;
    ConnectionDelegate onDisconnectedEvent;

    std::atomic<std::chrono::steady_clock::duration> reconnectDelay{RECONNECT_DELAY};
    // Makes "not stopped, so start the next attempt" atomic with respect to
    // DisconnectAndStop: an attempt that a stop did not prevent, the stop's
    // disconnect ends.
    std::mutex reconnectMutex;
};

} // namespace SocketConnection
