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
    // Before any member goes: the I/O thread may be inside one of our callbacks.
    // A reconnect timer still waiting never fires.
    Shutdown();
}

void Client::DisconnectAndStop() {
    {
        std::lock_guard lock(reconnectMutex);
        stop.store(true);
    }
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
    if (stop.load()) {
        return;
    }
    StartTimer(reconnectDelay.load(), [this] {
        std::lock_guard lock(reconnectMutex);
        if (!stop.load()) {
            ConnectAsync();
        }
    });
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
