#pragma once

#include "connection/ISocketClient.h"
#include "engine/net/IpEndpoint.h"
#include "protocol/packets/BasePacket.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Testkit {

// A socket client without a socket, for the suites that test what sits on top
// of one: the test raises its events (from any thread, as a socket thread
// would), and while `isConnected` holds every frame handed to SendAsync is
// kept byte for byte; otherwise SendAsync drops it and returns false, as the
// real client does. The calls that would change the connection are counted.
class FakeSocketClient : public SocketConnection::ISocketClient {
public:
    explicit FakeSocketClient(bool isConnected = false)
        : isConnected(isConnected) {}

    void RaiseConnected() { connected.Raise(); }
    void RaiseDisconnected() { disconnected.Raise(); }
    void RaisePacket(std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket> packet) {
        packets.Raise(packet);
    }

    bool isConnected{false};
    std::vector<std::vector<std::uint8_t>> sent;
    int connectAsyncCount{0};
    int disconnectCount{0};
    int reconnectAsyncCount{0};
    int stopCount{0};
    std::size_t packetBytes{0}; // what CurrentPacketBytes reports

    const std::string& Id() const override { return id; }
    bool IsConnected() const override { return isConnected; }
    const Engine::Net::IpEndpoint& Endpoint() const override { return endpoint; }
    SocketConnection::SocketErrorDelegate& OnErrorEvent() override { return errors; }
    SocketConnection::ConnectionDelegate& OnDisconnectedEvent() override { return disconnected; }
    SocketConnection::ConnectionDelegate& OnConnectedEvent() override { return connected; }
    SocketConnection::PacketDelegate& OnPacketReceivedEvent() override { return packets; }
    bool IsConnecting() const override { return false; }
    bool Connect() override { return false; }
    bool ConnectAsync() override {
        ++connectAsyncCount;
        return false;
    }
    bool TryConnect(std::chrono::steady_clock::duration) override { return false; }
    bool Reconnect() override { return false; }
    bool ReconnectAsync() override {
        ++reconnectAsyncCount;
        return false;
    }
    void DisconnectAndStop() override { ++stopCount; }
    bool IsStopped() const override { return stopCount > 0; }
    std::size_t CurrentPacketBytes() const override { return packetBytes; }
    bool Disconnect() override {
        ++disconnectCount;
        return isConnected;
    }
    std::int64_t Send(std::span<const std::uint8_t> buffer) override {
        return SendAsync(buffer) ? static_cast<std::int64_t>(buffer.size()) : 0;
    }
    std::int64_t Send(std::span<const std::uint8_t> buffer, std::int64_t offset,
                      std::int64_t size) override {
        return SendAsync(buffer, offset, size) ? size : 0;
    }
    bool SendAsync(std::span<const std::uint8_t> buffer) override {
        if (!isConnected) {
            return false;
        }
        sent.emplace_back(buffer.begin(), buffer.end());
        return true;
    }
    bool SendAsync(std::span<const std::uint8_t> buffer, std::int64_t offset,
                   std::int64_t length) override {
        return SendAsync(
            buffer.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
    }

private:
    std::string id{"fake"};
    Engine::Net::IpEndpoint endpoint{*Engine::Net::IpEndpoint::Parse("127.0.0.1", 1)};
    SocketConnection::SocketErrorDelegate errors;
    SocketConnection::ConnectionDelegate connected;
    SocketConnection::ConnectionDelegate disconnected;
    SocketConnection::PacketDelegate packets;
};

} // namespace Testkit
