#pragma once

#include "engine/net/IpEndpoint.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace Engine::Net {

// An asynchronous TCP client with its own I/O thread (one io_context and one
// thread per client, so a callback that blocks stalls only its own client).
//
// Threads:
//   - Public methods may be called from any thread. Socket work is posted to the
//     I/O thread; the blocking calls wait for it.
//   - OnConnected: on the caller's thread for Connect/TryConnect, on the I/O
//     thread for ConnectAsync. It runs before receiving starts.
//   - OnDisconnected: on the caller's thread for Disconnect, on the I/O thread
//     for a loss or a failed ConnectAsync. A failed Connect/TryConnect raises
//     no OnDisconnected.
//   - OnReceived: on the I/O thread; at most one receive is outstanding, so calls
//     never overlap.
//   - OnError: with the thread of the failure it reports. The quiet kinds
//     (connection aborted, reset, shut down, refused, operation aborted) and an
//     orderly close by the peer are not reported.
// No lock of the client is held while a callback runs, so callbacks may call
// back into the client (a blocking wait from the I/O thread excepted: see Send
// and TryConnect).
//
// Lifetime: a derived class whose callbacks use its own members calls
// Shutdown() first in its destructor, so that the I/O thread has ended before
// those members go. The client must not be destroyed on its own I/O thread.
class TcpClient {
public:
    // Throws std::invalid_argument when `address` is not a numeric IP address or
    // `port` is outside 1..65535.
    TcpClient(std::string_view address, int port);
    explicit TcpClient(const IpEndpoint& endpoint);
    virtual ~TcpClient();

    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    const std::string& Id() const; // a random GUID, "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx"
    const IpEndpoint& Endpoint() const;
    bool IsConnected() const;
    bool IsConnecting() const;

    // Socket options for the sockets opened from now on. Keep-alive starts off,
    // no-delay (Nagle's algorithm off) starts on. Keep-alive gives a line that
    // went silent up within Support::DeadLine::DETECTION_TIME, idle or not (the
    // loss is reported with a timed-out error, then as any loss).
    void SetKeepAlive(bool isEnabled);
    void SetNoDelay(bool isEnabled);

    // Blocks until connected or failed; false at once when connected or
    // connecting. From the I/O thread it cannot wait for itself and returns false.
    bool Connect();
    // Like Connect, but gives up after `timeout` (the error is then reported as
    // timed out).
    bool TryConnect(std::chrono::steady_clock::duration timeout);
    // Returns at once; false when connected or connecting or shutting down.
    bool ConnectAsync();
    // False when neither connected nor connecting. Otherwise closes the socket,
    // drops unsent bytes and raises OnDisconnected on the caller's thread before
    // returning true.
    bool Disconnect();
    // Disconnect, then Connect / ConnectAsync; false at once when Disconnect is.
    bool Reconnect();
    bool ReconnectAsync();

    // Blocks until the bytes have been handed to the operating system; returns
    // their count, 0 when not connected or when the connection went while
    // waiting. Called on the I/O thread it cannot wait and returns once the
    // bytes are written or queued. Throws std::out_of_range for a range outside
    // `buffer`.
    std::int64_t Send(std::span<const std::uint8_t> buffer);
    std::int64_t Send(std::span<const std::uint8_t> buffer, std::int64_t offset, std::int64_t size);
    // Returns at once; false (bytes dropped) when not connected. The bytes are
    // copied into the send queue, which the I/O thread writes; a write that
    // fails ends the connection there, as any loss. Bytes of successive calls
    // leave in call order. Throws std::out_of_range for a range outside `data`.
    bool SendAsync(std::span<const std::uint8_t> data);
    bool SendAsync(std::span<const std::uint8_t> data, std::int64_t offset, std::int64_t length);

protected:
    // Runs `onElapsed` on the I/O thread once `delay` has passed: a timer, so
    // no thread waits. The client has one such timer; starting it again drops
    // a callback still waiting, and none runs once Shutdown has begun.
    void StartTimer(std::chrono::steady_clock::duration delay, std::function<void()> onElapsed);

    virtual void OnConnected() {}
    virtual void OnDisconnected() {}
    // `buffer` is valid only during the call; the new bytes are buffer[offset, offset + size).
    virtual void OnReceived(std::span<const std::uint8_t> buffer, std::size_t offset,
                            std::size_t size);
    virtual void OnError(std::error_code error);

    // Ends the I/O thread without raising callbacks and closes the socket.
    // Idempotent; afterwards every connect call returns false.
    void Shutdown();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace Engine::Net
