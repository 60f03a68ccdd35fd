/*
 * Serves requests over a loopback TCP socket, one client at a time. The constructor binds and
 * listens, and Open starts a thread that accepts a client, reads its lines until it leaves, then
 * accepts the next. That thread shares the current client's descriptor and source number with
 * WriteLine under clientMutex, so a reply reaches only the connection that asked.
 */
#include "engine/automation/TcpChannel.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace Engine::Automation {

namespace {

[[noreturn]] void ThrowSystemError(const std::string& what, std::uint16_t port) {
    // Saved first, because building the message may change errno.
    const int error = errno;
    throw std::system_error(error, std::generic_category(),
                            "automation: " + what + " 127.0.0.1:" + std::to_string(port));
}

} // namespace

TcpChannel::TcpChannel(std::uint16_t port) {
    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0) {
        ThrowSystemError("cannot open a socket for", port);
    }
    // Lets a restarted program bind the port while old connections still linger in TIME_WAIT.
    const int yes = 1;
    ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listenFd, 4) != 0) {
        // close() may overwrite the errno that ThrowSystemError reports.
        const int error = errno;
        ::close(listenFd);
        errno = error;
        ThrowSystemError("cannot listen on", port);
    }
    // For port 0 the system picks a free port; reading the address back yields the real number.
    socklen_t length = sizeof(address);
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    boundPort = ntohs(address.sin_port);
}

TcpChannel::~TcpChannel() {
    Close();
    ::close(listenFd);
}

void TcpChannel::Open(LineQueue& queue) {
    reader = std::thread([this, &queue] { Serve(queue); });
}

void TcpChannel::Serve(LineQueue& queue) {
    // Numbers are not reused: a late reply for client 1 no longer matches once client 2 is
    // connected, and WriteLine drops it.
    std::uint64_t nextSource = 1;
    while (true) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wake.fd(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            break;
        }
        const int client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            // A client that gave up before being accepted, or a passing
            // shortage of descriptors: keep listening.
            continue;
        }
        {
            std::lock_guard lock(clientMutex);
            clientFd = client;
            clientSource = nextSource++;
        }
        // Read without the lock, since only this thread changes clientSource.
        const ReadEnd end = ReadLines(client, wake, queue, clientSource, MAX_REQUEST_BYTES);
        {
            // Closing and resetting under the lock keeps WriteLine from sending to a closed
            // descriptor, whose number the system may already have given to something else.
            std::lock_guard lock(clientMutex);
            ::close(clientFd);
            clientFd = -1;
        }
        // The wake pipe stays readable, but leaving here saves another round of poll. A client's
        // end or failure goes back to accepting.
        if (end == ReadEnd::Woken) {
            break;
        }
    }
    queue.PushEnd();
}

void TcpChannel::WriteLine(std::string_view line, std::uint64_t source) {
    std::lock_guard lock(clientMutex);
    if (clientFd < 0 || source != clientSource) {
        return;
    }
    std::string data(line);
    data += '\n';
    std::size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL turns a write to a vanished client into an error return instead of a
        // SIGPIPE, which would end the process by default.
        const ssize_t count =
            ::send(clientFd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            // The reader sees the end of this client and waits for the next.
            ::shutdown(clientFd, SHUT_RDWR);
            return;
        }
        sent += static_cast<std::size_t>(count);
    }
}

void TcpChannel::Close() {
    // Woken before the join, as the reader may be blocked in poll() without a timeout. A second
    // call finds nothing to join, so the destructor can follow an explicit Close.
    wake.Wake();
    if (reader.joinable()) {
        reader.join();
    }
}

} // namespace Engine::Automation
