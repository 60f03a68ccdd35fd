/*
 * Lets tests drive code that talks to a server without opening a connection. The socket client
 * double raises its events when the test says so and keeps the frames it is asked to send
 * asynchronously, and GroupInfo turns a short member list into the packet that describes a group.
 * A test typically raises a connection or packet event and then looks at the recorded frames and
 * call counters.
 */
#pragma once

#include "connection/ISocketClient.h"
#include "protocol/objects/Vector2.h"
#include "protocol/packets/BasePacket.h"
#include "protocol/packets/GroupInformationPacket.h"
#include "protocol/packets/PlayerState.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace GroupTests {

using NorvanePacketLibrary::Packets::GroupInformationPacket;
using NorvanePacketLibrary::Packets::PlayerState;

// A socket client without a socket: the test raises its events, and every
// frame handed to SendAsync is kept, byte for byte.
class RecordingSocketClient : public SocketConnection::ISocketClient {
public:
    void RaiseConnected() { connected.Raise(); }
    void RaiseDisconnected() { disconnected.Raise(); }
    void RaisePacket(std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket> packet) {
        packets.Raise(packet);
    }

    // One entry for each SendAsync call, in call order.
    std::vector<std::vector<std::uint8_t>> sent;
    int disconnectCount{0};
    int reconnectAsyncCount{0};

    const std::string& Id() const override { return id; }
    // Stays true even after RaiseDisconnected; the events and this answer are independent.
    bool IsConnected() const override { return true; }
    const Engine::Net::IpEndpoint& Endpoint() const override { return endpoint; }
    SocketConnection::SocketErrorDelegate& OnErrorEvent() override { return errors; }
    SocketConnection::ConnectionDelegate& OnDisconnectedEvent() override { return disconnected; }
    SocketConnection::ConnectionDelegate& OnConnectedEvent() override { return connected; }
    SocketConnection::PacketDelegate& OnPacketReceivedEvent() override { return packets; }
    bool IsConnecting() const override { return false; }
    // The connecting calls report failure and raise nothing. A test that wants a connection raises
    // the event itself.
    bool Connect() override { return false; }
    bool ConnectAsync() override { return false; }
    bool TryConnect(std::chrono::steady_clock::duration) override { return false; }
    bool Reconnect() override { return false; }
    bool ReconnectAsync() override {
        ++reconnectAsyncCount;
        return false;
    }
    void DisconnectAndStop() override {}
    // Only counts the call. No disconnected event follows unless the test raises one.
    bool Disconnect() override {
        ++disconnectCount;
        return true;
    }
    // Reports the whole buffer as sent but does not record it, so frames sent this way never show
    // up in sent.
    std::int64_t Send(std::span<const std::uint8_t> buffer) override {
        return static_cast<std::int64_t>(buffer.size());
    }
    std::int64_t Send(std::span<const std::uint8_t>, std::int64_t, std::int64_t size) override {
        return size;
    }
    bool SendAsync(std::span<const std::uint8_t> buffer) override {
        // Copies the bytes, because a span does not own them and the caller may reuse its buffer
        // after the call.
        sent.emplace_back(buffer.begin(), buffer.end());
        return true;
    }
    bool SendAsync(std::span<const std::uint8_t> data, std::int64_t offset,
                   std::int64_t length) override {
        // Goes through the other overload so that slices are recorded too: offset 2 and length 3
        // keep bytes 2 to 4. The range must lie within data, as subspan does not check it.
        return SendAsync(
            data.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
    }

private:
    std::string id{"recording"};
    Engine::Net::IpEndpoint endpoint{*Engine::Net::IpEndpoint::Parse("127.0.0.1", 1)};
    SocketConnection::SocketErrorDelegate errors;
    SocketConnection::ConnectionDelegate connected;
    SocketConnection::ConnectionDelegate disconnected;
    SocketConnection::PacketDelegate packets;
};

// Everything after the name has a default, so {"A", 10, 1} describes an idle member.
struct Member {
    std::string name;
    std::uint16_t identifier{0};
    std::uint16_t startIndex{0};
    PlayerState state{PlayerState::Idle};
};

// Group "Runners", key "K3Y9", 10 flags in 120 s, area 4 x 6 m.
inline std::shared_ptr<GroupInformationPacket> GroupInfo(const std::vector<Member>& members,
                                                         std::uint16_t localPlayerID,
                                                         std::uint16_t removedTargets = 0,
                                                         float runningTime = 0.0F) {
    // Keeps the order of members. The local identifier is not checked against them, so a test can
    // name one that is absent.
    std::vector<std::shared_ptr<GroupInformationPacket::PlayerModel>> models;
    for (const Member& member : members) {
        models.push_back(std::make_shared<GroupInformationPacket::PlayerModel>(
            member.name, member.identifier, member.startIndex, member.state));
    }
    return std::make_shared<GroupInformationPacket>(
        "Runners", "K3Y9", 10, 120.0F, models, removedTargets, runningTime, localPlayerID,
        std::make_shared<NorvanePacketLibrary::Packets::Objects::Vector2>(4.0F, 6.0F));
}

} // namespace GroupTests
