#pragma once

#include "engine/net/IpEndpoint.h"
#include "protocol/packets/BasePacket.h"
#include "protocol/packets/IConnection.h"
#include "support/HandlerList.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <system_error>

namespace SocketConnection {

// Handler lists of the socket client. Handlers run on the thread that raises
// the event (socket threads, or the caller of TryConnect / Disconnect) and
// must only hand data over.
using ConnectionDelegate = Support::HandlerList<void()>;
using PacketDelegate =
    Support::HandlerList<void(const std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket>&)>;
using SocketErrorDelegate = Support::HandlerList<void(std::error_code)>;

// The game's view of its server connection.
class IConnection : public NorvanePacketLibrary::Packets::IConnection {
public:
    using NorvanePacketLibrary::Packets::IConnection::Send;
    using NorvanePacketLibrary::Packets::IConnection::SendAsync;

    virtual const std::string& Id() const = 0; // a GUID naming this connection object
    virtual bool IsConnected() const = 0;
    virtual const Engine::Net::IpEndpoint& Endpoint() const = 0;

    // Add and remove handlers through the returned lists.
    virtual SocketErrorDelegate& OnErrorEvent() = 0;
    virtual ConnectionDelegate& OnDisconnectedEvent() = 0;

    virtual bool Disconnect() = 0;
    // Sent before the call returns; the count of bytes sent.
    virtual std::int64_t Send(std::span<const std::uint8_t> buffer) = 0;
    // Queued for sending; false (bytes dropped) when not connected.
    virtual bool SendAsync(std::span<const std::uint8_t> buffer) = 0;
};

} // namespace SocketConnection
