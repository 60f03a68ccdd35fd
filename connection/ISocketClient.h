#pragma once

#include "connection/IConnection.h"

#include <chrono>
#include <cstddef>

namespace SocketConnection {

// The socket client as its owner sees it: connecting and stopping as well.
class ISocketClient : public IConnection {
public:
    virtual ConnectionDelegate& OnConnectedEvent() = 0;
    virtual PacketDelegate& OnPacketReceivedEvent() = 0;

    virtual bool IsConnecting() const = 0;
    virtual bool Connect() = 0;
    virtual bool ConnectAsync() = 0;
    // Blocks up to `timeout`; false at once when connected or connecting.
    virtual bool TryConnect(std::chrono::steady_clock::duration timeout) = 0;
    virtual bool Reconnect() = 0;
    virtual bool ReconnectAsync() = 0;
    // Disconnects and turns the automatic reconnect off for good; returns once
    // the connection is closed, without waiting for a reconnect.
    virtual void DisconnectAndStop() = 0;
    // After DisconnectAndStop: no reconnect is coming.
    virtual bool IsStopped() const { return false; }

    // While OnPacketReceivedEvent is raised, on its thread: the received bytes
    // that the packet accounts for; 0 where the client does not count them.
    virtual std::size_t CurrentPacketBytes() const { return 0; }
};

} // namespace SocketConnection
