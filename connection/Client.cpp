#include "connection/Client.h"

#include <utility>

namespace SocketConnection {

Client::Client(std::string_view address, std::int32_t port)
    : TcpClient(address, port) {
    packetReader.OnPacketReceived.Add(
        [this](const std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket>& packet) {
            currentPacketBytes = std::exchange(unclaimedBytes, 0);
            onPacketReceivedEvent.Raise(packet);
        });
    SetKeepAlive(true);
}

Client::~Client() {
    {
        std::lock_guard lock(reconnectMutex);
        isDisposing = true;
    }
    reconnectWake.notify_all();
    // Before any member goes: the I/O thread may be inside one of our callbacks.
    Shutdown();
}

void Client::DisconnectAndStop() {
    {
        std::lock_guard lock(reconnectMutex);
        stop.store(true);
    }
    reconnectWake.notify_all();
    // A connection open or being made ends here, and the disconnected callback
    // runs on this thread.
    Disconnect();
}

void Client::OnConnected() {
    // The rest of a frame that the last connection broke off would be read
    // as the start of this stream's first frame.
    packetReader.WriteToStart({});
    unclaimedBytes = 0;
    isConnected.store(true);
    onConnectedEvent.Raise();
}

void Client::OnDisconnected() {
    if (isConnected.exchange(false)) {
        onDisconnectedEvent.Raise();
    }
    std::unique_lock lock(reconnectMutex);
    if (reconnectWake.wait_for(lock, RECONNECT_DELAY,
                               [this] { return isDisposing || stop.load(); })) {
        return;
    }
    ConnectAsync();
}

void Client::OnReceived(std::span<const std::uint8_t> buffer, std::size_t offset,
                        std::size_t size) {
    // Chunks are at most the facility's receive buffer (a few KiB), so they fit an int.
    unclaimedBytes += size;
    packetReader.AddData(buffer, static_cast<int>(offset), static_cast<int>(size));
    packetReader.ReadPackets(0);
}

void Client::OnError(std::error_code error) {
    onErrorEvent.Raise(error);
}

} // namespace SocketConnection
