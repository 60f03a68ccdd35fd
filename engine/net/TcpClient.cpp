/*
 * Runs one TCP connection at a time on a private I/O thread and reports its course through the
 * owner's callbacks. Public calls change the state under the mutex and post the socket work;
 * connecting, receiving and writing then continue from completion handlers. A loss, a failed
 * attempt or a Disconnect returns the state to idle, from where a new attempt may start, until
 * Shutdown ends that for good. Callbacks are raised with the mutex released, on the I/O thread or,
 * for a blocking connect and for Disconnect, on the caller's thread.
 */
#include "engine/net/TcpClient.h"

#include "engine/Debug.h"
#include "engine/net/ClientId.h"
#include "support/DeadLine.h"

// Asio's handler completion uses fences, which GCC warns about under
// ThreadSanitizer; the handlers are handed over under the scheduler's mutex,
// which the sanitizer does see.
#if defined(__GNUC__) && !defined(__clang__) && defined(__SANITIZE_THREAD__)
#pragma GCC diagnostic ignored "-Wtsan"
#endif

#include <asio/connect.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include <array>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

// Every socket operation runs on the I/O thread, in the order in which the
// public methods changed the state: they post their socket work while holding
// the state lock. Each connection attempt and each end of a connection starts a
// new generation; a completion handler of an older generation returns without
// touching anything, because the socket may already belong to a newer attempt.

namespace Engine::Net {

namespace {

// The most that one OnReceived call can carry. TCP keeps no message borders, so a longer message
// arrives in pieces and the receiver has to join them.
constexpr std::size_t RECEIVE_BUFFER_SIZE = 8192;

// Only BeginAttemptLocked leaves Idle, and only EndGenerationLocked returns to it.
enum class State { Idle, Connecting, Connected };

// Errors that count as an ordinary end: OnError is not raised for them. A refused connect thus
// shows only as OnDisconnected or, in a blocking connect, as the result false.
bool IsQuiet(const std::error_code& error) {
    return error == asio::error::connection_aborted || error == asio::error::connection_reset ||
           error == asio::error::shut_down || error == asio::error::connection_refused ||
           error == asio::error::operation_aborted;
}

// Asio's own system category does not map to std::errc; callers get the
// standard one, so `error == std::errc::timed_out` holds.
std::error_code Portable(const std::error_code& error) {
    if (error.category() == asio::system_category()) {
        return {error.value(), std::system_category()};
    }
    return error;
}

// Throws before the Impl is built, so a bad address never starts a thread.
IpEndpoint ParseOrThrow(std::string_view address, int port) {
    auto endpoint = IpEndpoint::Parse(address, port);
    if (!endpoint) {
        throw std::invalid_argument("Not a numeric IP endpoint: address '" + std::string{address} +
                                    "', port " + std::to_string(port));
    }
    return *endpoint;
}

std::span<const std::uint8_t> Slice(std::span<const std::uint8_t> buffer, std::int64_t offset,
                                    std::int64_t size) {
    const auto length = static_cast<std::int64_t>(buffer.size());
    // Comparing size with length - offset avoids the overflow that offset + size could have. With
    // 10 bytes and offset 4, size 6 passes and 7 throws; offset 10 with size 0 gives an empty
    // span.
    if (offset < 0 || size < 0 || offset > length || size > length - offset) {
        throw std::out_of_range("Byte range outside the buffer: offset " + std::to_string(offset) +
                                ", size " + std::to_string(size) + ", buffer length " +
                                std::to_string(length));
    }
    return buffer.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
}

} // namespace

// Methods ending in Locked expect the caller to hold the mutex. It is not recursive, so they must
// not call IsCurrent, which takes it.
struct TcpClient::Impl {
    // A blocking connect: the I/O thread makes the attempt and hands the result
    // to the waiting caller, which then changes the state and raises callbacks.
    struct SyncAttempt {
        // Empty for Connect, which then waits as long as the system's own connect does.
        std::optional<std::chrono::steady_clock::time_point> deadline;
        std::optional<asio::steady_timer> timer; // I/O thread only
        bool isFinished{false};                  // I/O thread only
        bool hasTimedOut{false};                 // I/O thread only
        std::promise<std::error_code> result;
    };

    Impl(TcpClient& owner, const IpEndpoint& endpoint)
        : owner{owner}
        , endpoint{endpoint}
        , asioEndpoint{asio::ip::make_address(endpoint.Address()), endpoint.Port()}
        , id{NewClientId()} {
        thread = std::thread([this] { Run(); });
    }

    void Run() {
        while (true) {
            try {
                // Returns normally only once the context is stopped or out of work. After an
                // exception it may be called again without a restart, and the handlers still
                // queued then run.
                io.run();
                return;
            } catch (const std::exception& exception) {
                // A callback threw; keep the loop alive for the other handlers.
                Debug::LogError(std::string{"Exception on the TCP client's I/O thread: "} +
                                exception.what());
            }
        }
    }

    // True inside a handler. Waiting there for posted work would never end, since this thread is
    // the one that has to run it.
    bool IsIoThread() { return io.get_executor().running_in_this_thread(); }

    // The answer may be out of date once the lock is released, so code that goes on to change the
    // state compares the generation again under its own lock.
    bool IsCurrent(std::uint64_t attemptGeneration) const {
        std::lock_guard lock(mutex);
        return attemptGeneration == generation;
    }

    // Under `mutex`. Starts a new generation with no connection.
    void EndGenerationLocked() {
        ++generation;
        SetStateLocked(State::Idle);
        // Bytes not yet handed to a write are dropped with the connection. Senders woken below see
        // the new generation and return 0.
        pendingBytes.clear();
        // The old write chain returns without clearing this flag, so it is reset here; otherwise
        // the next connection would never start a chain of its own.
        isWriting = false;
        sentCondition.notify_all();
    }

    // Under `mutex`, for the attempt of the current generation: connected, or
    // back to idle in a new generation.
    void EndAttemptLocked(const std::error_code& error) {
        if (error) {
            EndGenerationLocked();
        } else {
            SetStateLocked(State::Connected);
            // Left over totals would block Send: with 100 bytes queued and 40 sent at a loss, a
            // Send of 10 on the next connection would wait for 110 while the sent count stops at
            // 50.
            queuedTotal = 0;
            sentTotal = 0;
        }
    }

    // Every later change of the state goes through here, which keeps the mirrors in step. A reader
    // without the lock may briefly see both as true while Connecting becomes Connected.
    void SetStateLocked(State next) {
        state = next;
        isConnected.store(next == State::Connected);
        isConnecting.store(next == State::Connecting);
    }

    // I/O thread, or after the I/O thread has ended.
    void CloseSocket() {
        std::error_code ignored;
        // Closing makes pending socket operations complete with operation_aborted; their handlers
        // still run, later, from the event loop.
        socket.close(ignored);
    }

    // Returns the new generation, or nothing when an attempt cannot start.
    std::optional<std::uint64_t> BeginAttemptLocked() {
        if (state != State::Idle || isShuttingDown) {
            return std::nullopt;
        }
        // From generation 4 an attempt gets 5 and keeps it while connected. A loss makes it 6, so
        // a read handler that captured 5 returns without effect.
        ++generation;
        SetStateLocked(State::Connecting);
        return generation;
    }

    // The attempt is null for ConnectAsync. Each step below runs only if those before it
    // succeeded, and the first error goes to FinishConnect.
    void DoConnect(std::uint64_t attemptGeneration, const std::shared_ptr<SyncAttempt>& attempt) {
        if (!IsCurrent(attemptGeneration)) {
            if (attempt) {
                // The caller still waits on the future even though its attempt is over, so a
                // result has to be set. Its value does not matter, as the caller finds the
                // generation changed.
                attempt->result.set_value(asio::error::operation_aborted);
            }
            return;
        }
        // Opening a socket that is already open fails, so anything left is closed first.
        CloseSocket();
        std::error_code error;
        socket.open(asioEndpoint.protocol(), error);
        // Both options are read here, before the handshake; a change made later takes effect with
        // the next attempt.
        if (!error && isKeepAlive.load()) {
            if (const int code = Support::DeadLine::Watch(socket.native_handle())) {
                error = std::error_code{code, std::system_category()};
            }
        }
        if (!error) {
            socket.set_option(asio::ip::tcp::no_delay(isNoDelay.load()), error);
        }
        // The deadline was fixed on the caller's thread, so time spent in the queue counts. A
        // timeout of zero ends here, before any connect starts.
        if (!error && attempt && attempt->deadline &&
            std::chrono::steady_clock::now() >= *attempt->deadline) {
            error = asio::error::timed_out;
        }
        if (error) {
            FinishConnect(attemptGeneration, attempt, error);
            return;
        }
        if (attempt && attempt->deadline) {
            // The timeout is a sibling operation: it closes the socket, which
            // ends the pending connect with operation_aborted.
            attempt->timer.emplace(io, *attempt->deadline);
            attempt->timer->async_wait(
                [this, attemptGeneration, attempt](std::error_code waitError) {
                    // Cancelling cannot recall a wait that has already expired and whose handler
                    // is queued; isFinished stops that handler from closing a socket that has just
                    // connected.
                    if (waitError || attempt->isFinished || !IsCurrent(attemptGeneration)) {
                        return;
                    }
                    attempt->hasTimedOut = true;
                    CloseSocket();
                });
        }
        socket.async_connect(asioEndpoint,
                             [this, attemptGeneration, attempt](std::error_code connectError) {
                                 if (attempt) {
                                     attempt->isFinished = true;
                                     if (attempt->timer) {
                                         attempt->timer->cancel();
                                     }
                                     // The abort came from the timer, so the caller is told
                                     // timed_out rather than a quiet error. This also overrides a
                                     // success that was queued just before the timer closed the
                                     // socket.
                                     if (attempt->hasTimedOut) {
                                         connectError = asio::error::timed_out;
                                     }
                                 }
                                 FinishConnect(attemptGeneration, attempt, connectError);
                             });
    }

    // For a blocking attempt only the result is handed over, and the waiting caller changes the
    // state. Otherwise the state changes here and the callbacks run on the I/O thread.
    void FinishConnect(std::uint64_t attemptGeneration, const std::shared_ptr<SyncAttempt>& attempt,
                       std::error_code error) {
        if (attempt) {
            if (!IsCurrent(attemptGeneration)) {
                attempt->result.set_value(asio::error::operation_aborted);
                return;
            }
            // Closed before the result is set, because the waiting caller's thread may not touch
            // the socket.
            if (error) {
                CloseSocket();
            }
            attempt->result.set_value(error);
            return;
        }
        {
            // The check and the state change share one lock, so a Disconnect from another thread
            // cannot fall between them and be overwritten.
            std::lock_guard lock(mutex);
            if (attemptGeneration != generation) {
                return;
            }
            EndAttemptLocked(error);
        }
        if (error) {
            CloseSocket();
            if (!IsQuiet(error)) {
                owner.OnError(Portable(error));
            }
            // Also raised for an attempt that never connected, whereas a failed blocking connect
            // just returns false.
            owner.OnDisconnected();
            return;
        }
        // Receiving starts after this returns, so OnReceived cannot come before OnConnected has
        // ended. If the callback disconnects, DoReceive finds an older generation and does
        // nothing.
        owner.OnConnected();
        DoReceive(attemptGeneration);
    }

    // Connect and TryConnect: blocks the caller until the attempt has ended.
    bool ConnectBlocking(std::optional<std::chrono::steady_clock::time_point> deadline) {
        // The I/O thread would wait for a result that only it can produce.
        if (IsIoThread()) {
            return false;
        }
        auto attempt = std::make_shared<SyncAttempt>();
        attempt->deadline = deadline;
        std::future<std::error_code> result = attempt->result.get_future();
        std::uint64_t attemptGeneration = 0;
        {
            std::lock_guard lock(mutex);
            const auto started = BeginAttemptLocked();
            if (!started) {
                return false;
            }
            attemptGeneration = *started;
            asio::post(
                io, [this, attemptGeneration, attempt] { DoConnect(attemptGeneration, attempt); });
        }
        // Waited for without the mutex, which DoConnect needs to take.
        const std::error_code error = result.get();
        {
            std::lock_guard lock(mutex);
            if (attemptGeneration != generation) {
                return false; // a Disconnect or Shutdown ended the attempt and reported it
            }
            EndAttemptLocked(error);
        }
        if (error) {
            if (!IsQuiet(error)) {
                owner.OnError(Portable(error));
            }
            return false;
        }
        owner.OnConnected();
        // Posted because the socket belongs to the I/O thread; nothing is read until the callback
        // above has returned.
        asio::post(io, [this, attemptGeneration] { DoReceive(attemptGeneration); });
        return true;
    }

    // One read is pending at a time, and the next starts only after OnReceived returns. The buffer
    // is then reused, so the callback has to copy what it wants to keep.
    void DoReceive(std::uint64_t connectionGeneration) {
        if (!IsCurrent(connectionGeneration)) {
            return;
        }
        socket.async_read_some(
            asio::buffer(receiveBuffer),
            [this, connectionGeneration](std::error_code error, std::size_t size) {
                if (!IsCurrent(connectionGeneration)) {
                    return;
                }
                if (error) {
                    HandleLoss(connectionGeneration, error);
                    return;
                }
                owner.OnReceived(std::span<const std::uint8_t>{receiveBuffer}, 0, size);
                DoReceive(connectionGeneration);
            });
    }

    // Writes all that is pending as one block and repeats until nothing is left. If 3 and 5 bytes
    // are queued during a write of 10, the next write carries 8.
    void DoWrite(std::uint64_t connectionGeneration) {
        {
            std::lock_guard lock(mutex);
            if (connectionGeneration != generation) {
                return;
            }
            writingBytes.clear();
            // The block in flight needs memory that stays put until the handler runs, while Queue
            // may go on appending to the other vector.
            std::swap(writingBytes, pendingBytes);
        }
        asio::async_write(socket, asio::buffer(writingBytes),
                          [this, connectionGeneration](std::error_code error, std::size_t size) {
                              {
                                  std::lock_guard lock(mutex);
                                  if (connectionGeneration != generation) {
                                      return;
                                  }
                                  if (!error) {
                                      // Without an error the whole block was written. All waiting
                                      // senders are woken, as each has its own target.
                                      sentTotal += size;
                                      sentCondition.notify_all();
                                      // Tested and cleared under the same lock that Queue takes.
                                      // Otherwise bytes appended in between would find the flag
                                      // still set and stay unsent.
                                      if (pendingBytes.empty()) {
                                          isWriting = false;
                                          return;
                                      }
                                  }
                              }
                              if (error) {
                                  HandleLoss(connectionGeneration, error);
                              } else {
                                  DoWrite(connectionGeneration);
                              }
                          });
    }

    // I/O thread: the peer closed, the connection broke or a write failed.
    void HandleLoss(std::uint64_t connectionGeneration, std::error_code error) {
        {
            std::lock_guard lock(mutex);
            // A broken connection can fail both the read and the write. The first handler ends the
            // generation and the second returns here, so OnDisconnected comes once.
            if (connectionGeneration != generation) {
                return;
            }
            EndGenerationLocked();
        }
        CloseSocket();
        // End of file is the peer's orderly close and no error. The state is already idle and the
        // socket closed, so the callbacks may call ConnectAsync.
        if (error != asio::error::eof && !IsQuiet(error)) {
            owner.OnError(Portable(error));
        }
        owner.OnDisconnected();
    }

    // Returns the bytes accepted (0 or data.size()); with `waitForSend`, blocks
    // until they have been written.
    std::int64_t Queue(std::span<const std::uint8_t> data, bool waitForSend) {
        std::unique_lock lock(mutex);
        if (state != State::Connected) {
            return 0;
        }
        if (data.empty()) {
            return 0;
        }
        const std::uint64_t connectionGeneration = generation;
        queuedTotal += data.size();
        // The running total that has to be written before this call's bytes are out: with 100
        // queued earlier and 30 now, it is 130, so the wait covers the earlier bytes too.
        const std::uint64_t target = queuedTotal;
        // The bytes are copied, so the caller may reuse its buffer as soon as the call returns.
        pendingBytes.insert(pendingBytes.end(), data.begin(), data.end());
        // Two writes at once could mix their bytes in the stream, so a running chain picks the new
        // bytes up instead.
        if (!isWriting) {
            isWriting = true;
            asio::post(io, [this, connectionGeneration] { DoWrite(connectionGeneration); });
        }
        if (waitForSend) {
            sentCondition.wait(
                lock, [&] { return generation != connectionGeneration || sentTotal >= target; });
            // Checked first because the totals may already belong to a newer connection. The
            // result is 0 even if part of the data had gone out.
            if (generation != connectionGeneration) {
                return 0;
            }
        }
        return static_cast<std::int64_t>(data.size());
    }

    bool Disconnect() {
        {
            std::unique_lock lock(mutex);
            if (state == State::Idle || isShuttingDown) {
                return false;
            }
            // Ends the generation before the socket closes, so the aborted handlers stay silent
            // and the loss is reported only below. This also cancels an attempt still under way.
            EndGenerationLocked();
            if (IsIoThread()) {
                lock.unlock();
                CloseSocket();
            } else {
                std::promise<void> closed;
                std::future<void> isClosed = closed.get_future();
                // Posted under the lock, so a new attempt from another thread queues its connect
                // behind this close and does not lose its fresh socket to it.
                asio::post(io, [this, &closed] {
                    CloseSocket();
                    closed.set_value();
                });
                // Handlers queued ahead may need the mutex, so waiting with it held would
                // deadlock. The wait also keeps the promise alive for the lambda that refers to
                // it.
                lock.unlock();
                isClosed.wait();
            }
        }
        owner.OnDisconnected();
        return true;
    }

    // There is one timer for the client, so a new start replaces a waiting callback. It is not
    // tied to a connection: Disconnect leaves it running.
    void StartTimer(std::chrono::steady_clock::duration delay, std::function<void()> onElapsed) {
        asio::post(io, [this, delay, onElapsed = std::move(onElapsed)]() mutable {
            // Setting the expiry ends the wait of a callback started before.
            timer.expires_after(delay);
            timer.async_wait([onElapsed = std::move(onElapsed)](std::error_code error) {
                // A replaced wait completes with operation_aborted, and its callback is dropped.
                if (!error) {
                    onElapsed();
                }
            });
        });
    }

    // Can be called again: the flag is then set and the thread no longer joinable. No
    // OnDisconnected is raised for a connection that ends here.
    void Shutdown() {
        {
            std::lock_guard lock(mutex);
            if (!isShuttingDown) {
                isShuttingDown = true;
                EndGenerationLocked();
            }
        }
        work.reset();
        // Lets the handler in progress finish and leaves the queued ones unrun. After the join no
        // other thread uses the socket, so it can be closed from here.
        io.stop();
        if (thread.joinable()) {
            assert(!IsIoThread() && "a TcpClient must not be destroyed on its own I/O thread");
            thread.join();
        }
        CloseSocket();
    }

    TcpClient& owner;
    const IpEndpoint endpoint;
    const asio::ip::tcp::endpoint asioEndpoint;
    const std::string id;
    std::atomic<bool> isKeepAlive{false};
    std::atomic<bool> isNoDelay{true};

    asio::io_context io{1};
    // Keeps the loop running while no operation is pending, as before the first connect.
    asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
    asio::ip::tcp::socket socket{io};                              // I/O thread only
    std::array<std::uint8_t, RECEIVE_BUFFER_SIZE> receiveBuffer{}; // I/O thread only
    std::vector<std::uint8_t> writingBytes; // I/O thread only: the write in flight
    asio::steady_timer timer{io};           // I/O thread only: StartTimer's

    mutable std::mutex mutex; // guards everything below
    std::condition_variable sentCondition;
    State state{State::Idle};
    std::uint64_t generation{0};
    bool isShuttingDown{false};
    std::vector<std::uint8_t> pendingBytes; // queued, not yet handed to a write
    bool isWriting{false};                  // a DoWrite chain is running for this generation
    std::uint64_t queuedTotal{0};           // bytes queued on the current connection
    std::uint64_t sentTotal{0};             // bytes of them written

    // Mirrors of `state`, readable without the lock.
    std::atomic<bool> isConnected{false};
    std::atomic<bool> isConnecting{false};

    std::thread thread; // last: started when everything else exists
};

TcpClient::TcpClient(std::string_view address, int port)
    : TcpClient(ParseOrThrow(address, port)) {}

TcpClient::TcpClient(const IpEndpoint& endpoint)
    : impl{std::make_unique<Impl>(*this, endpoint)} {}

TcpClient::~TcpClient() {
    // The I/O thread has to be joined before the Impl is freed, since its handlers hold plain
    // pointers to it.
    Shutdown();
}

const std::string& TcpClient::Id() const {
    return impl->id;
}

const IpEndpoint& TcpClient::Endpoint() const {
    return impl->endpoint;
}

bool TcpClient::IsConnected() const {
    return impl->isConnected.load();
}

bool TcpClient::IsConnecting() const {
    return impl->isConnecting.load();
}

void TcpClient::SetKeepAlive(bool isEnabled) {
    impl->isKeepAlive.store(isEnabled);
}

void TcpClient::SetNoDelay(bool isEnabled) {
    impl->isNoDelay.store(isEnabled);
}

bool TcpClient::Connect() {
    return impl->ConnectBlocking(std::nullopt);
}

bool TcpClient::TryConnect(std::chrono::steady_clock::duration timeout) {
    return impl->ConnectBlocking(std::chrono::steady_clock::now() + timeout);
}

// True means only that the attempt has started; OnConnected or OnDisconnected tells how it ended.
bool TcpClient::ConnectAsync() {
    std::lock_guard lock(impl->mutex);
    const auto started = impl->BeginAttemptLocked();
    if (!started) {
        return false;
    }
    asio::post(impl->io, [impl = impl.get(), attemptGeneration = *started] {
        impl->DoConnect(attemptGeneration, nullptr);
    });
    return true;
}

bool TcpClient::Disconnect() {
    return impl->Disconnect();
}

// False without an attempt when the client is idle. On the I/O thread it disconnects and then
// fails, as Connect is refused there; ReconnectAsync works on either thread.
bool TcpClient::Reconnect() {
    return Disconnect() && Connect();
}

bool TcpClient::ReconnectAsync() {
    return Disconnect() && ConnectAsync();
}

std::int64_t TcpClient::Send(std::span<const std::uint8_t> buffer) {
    // On the I/O thread waiting would block the very write it waits for, so the bytes are only
    // queued and the result means accepted, not written.
    return impl->Queue(buffer, !impl->IsIoThread());
}

std::int64_t TcpClient::Send(std::span<const std::uint8_t> buffer, std::int64_t offset,
                             std::int64_t size) {
    return Send(Slice(buffer, offset, size));
}

bool TcpClient::SendAsync(std::span<const std::uint8_t> data) {
    // Queue returns 0 for empty data even when connected, so the connection itself gives the
    // answer here.
    return data.empty() ? IsConnected() : impl->Queue(data, false) > 0;
}

bool TcpClient::SendAsync(std::span<const std::uint8_t> data, std::int64_t offset,
                          std::int64_t length) {
    return SendAsync(Slice(data, offset, length));
}

void TcpClient::StartTimer(std::chrono::steady_clock::duration delay,
                           std::function<void()> onElapsed) {
    impl->StartTimer(delay, std::move(onElapsed));
}

void TcpClient::OnReceived(std::span<const std::uint8_t> /*buffer*/, std::size_t /*offset*/,
                           std::size_t /*size*/) {}

void TcpClient::OnError(std::error_code /*error*/) {}

void TcpClient::Shutdown() {
    if (impl) {
        impl->Shutdown();
    }
}

} // namespace Engine::Net
