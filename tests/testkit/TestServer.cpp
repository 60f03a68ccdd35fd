/*
 * Runs a small TCP server for tests on one poll thread, with two helper ports that refuse or stall
 * connects. Calls that touch connections or the listening socket become commands: Execute queues
 * one under the mutex, wakes poll through a pipe and waits until Run has carried it out. Run also
 * accepts, reads and sends, and so needs no lock for the connections. The received bytes and
 * accept times are shared under the mutex, and each addition notifies the waiting test threads.
 */
#include "testkit/TestServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <future>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace Testkit {

namespace {

int BoundLoopbackSocket() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("socket failed: errno " + std::to_string(errno));
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which LocalPort reads back.
    address.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        throw std::runtime_error("bind failed: errno " + std::to_string(errno));
    }
    return fd;
}

int LocalPort(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// The accept, read and drain loops end when a call would block; on a blocking descriptor they
// would hang the server thread.
void SetNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

TestServer::TestServer(bool isEcho)
    : isEcho{isEcho} {
    listenFd = BoundLoopbackSocket();
    if (::listen(listenFd, 64) != 0) {
        throw std::runtime_error("listen failed: errno " + std::to_string(errno));
    }
    SetNonBlocking(listenFd);
    port = LocalPort(listenFd);
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // Started last, because Run uses the listening socket and the pipe at once.
    thread = std::thread([this] { Run(); });
}

TestServer::~TestServer() {
    {
        std::lock_guard lock(mutex);
        isStopping = true;
    }
    Wake();
    // After the join no other thread uses the connections, so they can be closed here without a
    // lock.
    thread.join();
    for (Connection& connection : connections) {
        ::close(connection.fd);
    }
    if (listenFd >= 0) {
        ::close(listenFd);
    }
    ::close(wakePipe[0]);
    ::close(wakePipe[1]);
}

// Makes poll return early. A full pipe may refuse the byte without harm, since the bytes already
// in it wake poll.
void TestServer::Wake() {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(wakePipe[1], &byte, 1);
}

// The queued lambda refers to this call's locals, which stay alive because the call waits for it.
// Must not be called from the server thread, which would wait for itself.
void TestServer::Execute(std::function<void()> command) {
    std::promise<void> done;
    auto isDone = done.get_future();
    {
        std::lock_guard lock(mutex);
        commands.push_back([&] {
            command();
            done.set_value();
        });
    }
    Wake();
    isDone.wait();
}

void TestServer::Send(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    Execute([this, &copy] {
        // Only queues the bytes, so the call can return before they are sent; without a connection
        // they are dropped.
        if (!connections.empty()) {
            auto& outgoing = connections.back().outgoing;
            outgoing.insert(outgoing.end(), copy.begin(), copy.end());
        }
    });
}

void TestServer::CloseConnections() {
    Execute([this] {
        for (Connection& connection : connections) {
            ::close(connection.fd);
        }
        connections.clear();
    });
}

void TestServer::StopListening() {
    Execute([this] {
        ::close(listenFd);
        // Tells Run to leave the socket out of its poll list and the destructor not to close it
        // again.
        listenFd = -1;
    });
}

int TestServer::AcceptCount() const {
    std::lock_guard lock(mutex);
    return static_cast<int>(acceptTimes.size());
}

std::vector<Clock::time_point> TestServer::AcceptTimes() const {
    std::lock_guard lock(mutex);
    return acceptTimes;
}

std::vector<std::uint8_t> TestServer::Received() const {
    std::lock_guard lock(mutex);
    return received;
}

std::vector<std::uint8_t> TestServer::ReceivedSoFar() {
    Execute([this] {
        for (Connection& connection : connections) {
            // Reads until nothing waits (-1) or the client has closed (0). ReadFrom takes the
            // mutex itself, which is free while a command runs.
            while (ReadFrom(connection) > 0) {
            }
        }
    });
    return Received();
}

ssize_t TestServer::ReadFrom(Connection& connection) {
    const auto count = ::read(connection.fd, chunk.data(), chunk.size());
    if (count > 0) {
        std::lock_guard lock(mutex);
        received.insert(received.end(), chunk.begin(), chunk.begin() + count);
        changed.notify_all();
        if (isEcho) {
            connection.outgoing.insert(connection.outgoing.end(), chunk.begin(),
                                       chunk.begin() + count);
        }
    }
    return count;
}

void TestServer::ClearReceived() {
    std::lock_guard lock(mutex);
    received.clear();
}

bool TestServer::WaitFor(const std::function<bool()>& condition, Clock::duration timeout) const {
    std::unique_lock lock(mutex);
    // The condition runs with the mutex held, so it must read the members directly: AcceptCount or
    // Received would lock the same mutex again.
    return changed.wait_for(lock, timeout, condition);
}

bool TestServer::WaitForAccepts(int count, Clock::duration timeout) const {
    return WaitFor([&] { return static_cast<int>(acceptTimes.size()) >= count; }, timeout);
}

bool TestServer::WaitForReceived(std::size_t size, Clock::duration timeout) const {
    return WaitFor([&] { return received.size() >= size; }, timeout);
}

void TestServer::Run() {
    while (true) {
        std::vector<std::function<void()>> pending;
        {
            std::lock_guard lock(mutex);
            if (isStopping) {
                return;
            }
            // Taken out under the lock but run after it is released, since commands may lock the
            // mutex themselves.
            pending.swap(commands);
        }
        for (auto& command : pending) {
            command();
        }

        std::vector<pollfd> polls;
        polls.push_back({wakePipe[0], POLLIN, 0});
        if (listenFd >= 0) {
            polls.push_back({listenFd, POLLIN, 0});
        }
        // 2 while listening, 1 after StopListening. With 2, polls[3] belongs to connections[1].
        const std::size_t firstConnection = polls.size();
        for (const Connection& connection : connections) {
            // Asks for POLLOUT only when bytes are queued; an idle socket is nearly always
            // writable and would make poll return at once, over and over.
            const short events =
                static_cast<short>(POLLIN | (connection.outgoing.empty() ? 0 : POLLOUT));
            polls.push_back({connection.fd, events, 0});
        }
        if (::poll(polls.data(), polls.size(), 1000) < 0) {
            continue;
        }
        if (polls[0].revents & POLLIN) {
            char drain[64];
            // Empties the pipe, so several wakes cost one round and poll can sleep again.
            while (::read(wakePipe[0], drain, sizeof drain) > 0) {
            }
        }
        if (listenFd >= 0 && (polls[1].revents & POLLIN)) {
            while (true) {
                const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) {
                    break;
                }
                // Appending keeps the positions of the connections already polled, which the loop
                // below relies on.
                connections.push_back(Connection{fd, {}});
                std::lock_guard lock(mutex);
                acceptTimes.push_back(Clock::now());
                changed.notify_all();
            }
        }
        // Connections accepted in this round are polled from the next one on.
        std::vector<int> closed;
        for (std::size_t i = firstConnection; i < polls.size(); ++i) {
            Connection& connection = connections[i - firstConnection];
            if (polls[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                const auto count = ReadFrom(connection);
                // 0 is the client's orderly close. EAGAIN and EINTR only mean no data this time,
                // so the connection stays.
                if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) {
                    closed.push_back(connection.fd);
                    continue;
                }
            }
            // Tried without looking at POLLOUT, so bytes just echoed can leave in the same round;
            // if the socket would block they stay queued.
            if (!connection.outgoing.empty()) {
                const auto count = ::send(connection.fd, connection.outgoing.data(),
                                          connection.outgoing.size(), MSG_NOSIGNAL);
                if (count > 0) {
                    // A send may take only part: of 100 queued bytes with 60 taken, the last 40
                    // wait for the next round.
                    connection.outgoing.erase(connection.outgoing.begin(),
                                              connection.outgoing.begin() + count);
                }
            }
        }
        // Removed only after the loop, because erasing inside it would shift the connections
        // against their poll entries.
        for (const int fd : closed) {
            ::close(fd);
            std::erase_if(connections, [fd](const Connection& c) { return c.fd == fd; });
        }
    }
}

ClosedPort::ClosedPort() {
    // Holding the bound socket open keeps the port from being given to another program.
    fd = BoundLoopbackSocket();
    port = LocalPort(fd);
}

ClosedPort::~ClosedPort() {
    ::close(fd);
}

StalledPort::StalledPort() {
    listenFd = BoundLoopbackSocket();
    ::listen(listenFd, 0);
    port = LocalPort(listenFd);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // Fill the accept queue; further handshakes are then left unanswered.
    for (int i = 0; i < 4; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // Kept open so that each goes on holding its place in the queue; the non-blocking connects
        // return without waiting.
        fillers.push_back(fd);
    }
    // Gives the kernel time to finish the handshakes that fill the queue before a test connects.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

StalledPort::~StalledPort() {
    for (const int fd : fillers) {
        ::close(fd);
    }
    ::close(listenFd);
}

} // namespace Testkit
