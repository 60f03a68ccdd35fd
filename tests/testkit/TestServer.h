#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace Testkit {

using Clock = std::chrono::steady_clock;

// A TCP server on 127.0.0.1 with a port the OS picks, run by one thread of its
// own (poll over the listening socket and every accepted connection).
// Received bytes of all connections are kept in arrival order; sends go to the
// newest connection. With echo on, every received byte is sent straight back.
class TestServer {
public:
    explicit TestServer(bool isEcho = false);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int Port() const { return port; }

    void Send(std::span<const std::uint8_t> bytes);
    // Closes every accepted connection (the clients see an orderly close).
    void CloseConnections();
    // Closes the listening socket: connects to the port are refused from now on.
    void StopListening();

    int AcceptCount() const;
    std::vector<Clock::time_point> AcceptTimes() const;
    std::vector<std::uint8_t> Received() const;
    // Received() once the server thread has read everything that waits on
    // its connections: every byte a client had handed to its socket before
    // the call.
    std::vector<std::uint8_t> ReceivedSoFar();
    void ClearReceived();

    // Waits until `condition` (called under the server's lock) holds; false on timeout.
    bool WaitFor(const std::function<bool()>& condition,
                 Clock::duration timeout = std::chrono::seconds(5)) const;
    bool WaitForAccepts(int count, Clock::duration timeout = std::chrono::seconds(5)) const;
    bool WaitForReceived(std::size_t size, Clock::duration timeout = std::chrono::seconds(5)) const;

private:
    struct Connection {
        int fd{-1};
        std::vector<std::uint8_t> outgoing;
    };

    void Run();
    // One read of the connection's waiting bytes into `received` (and back out
    // with echo on); the read's result. Server thread only.
    ssize_t ReadFrom(Connection& connection);
    // Runs `command` on the server thread and waits for it.
    void Execute(std::function<void()> command);
    void Wake();

    bool isEcho{false};
    int listenFd{-1};
    int wakePipe[2]{-1, -1};
    int port{0};

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool isStopping{false};
    std::vector<std::function<void()>> commands;
    std::vector<Connection> connections;                                    // server thread only
    std::vector<std::uint8_t> chunk = std::vector<std::uint8_t>(64 * 1024); // server thread only
    std::vector<Clock::time_point> acceptTimes;
    std::vector<std::uint8_t> received;

    std::thread thread;
};

// A port on 127.0.0.1 that is bound but not listening, so connects to it are
// refused while the object lives.
class ClosedPort {
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    int Port() const { return port; }

private:
    int fd{-1};
    int port{0};
};

// A listening port whose accept queue is full and never drained: a new connect
// to it neither succeeds nor is refused, so it runs into its timeout.
class StalledPort {
public:
    StalledPort();
    ~StalledPort();
    StalledPort(const StalledPort&) = delete;
    StalledPort& operator=(const StalledPort&) = delete;
    int Port() const { return port; }

private:
    int listenFd{-1};
    std::vector<int> fillers;
    int port{0};
};

} // namespace Testkit
