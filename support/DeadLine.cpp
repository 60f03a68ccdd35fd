#include "support/DeadLine.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace Support::DeadLine {

namespace {

int SetOption(int socketHandle, int level, int name, int value) {
    return ::setsockopt(socketHandle, level, name, &value, sizeof value) == 0 ? 0 : errno;
}

int Seconds(std::chrono::seconds span) {
    return static_cast<int>(span.count());
}

} // namespace

int Watch(int socketHandle) {
    int error = SetOption(socketHandle, SOL_SOCKET, SO_KEEPALIVE, 1);
#ifdef TCP_KEEPIDLE
    if (error == 0) {
        error = SetOption(socketHandle, IPPROTO_TCP, TCP_KEEPIDLE, Seconds(KEEPALIVE_IDLE));
    }
#endif
#ifdef TCP_KEEPINTVL
    if (error == 0) {
        error = SetOption(socketHandle, IPPROTO_TCP, TCP_KEEPINTVL, Seconds(KEEPALIVE_INTERVAL));
    }
#endif
#ifdef TCP_KEEPCNT
    if (error == 0) {
        error = SetOption(socketHandle, IPPROTO_TCP, TCP_KEEPCNT, KEEPALIVE_PROBE_COUNT);
    }
#endif
#ifdef TCP_USER_TIMEOUT
    if (error == 0) {
        const auto milliseconds = std::chrono::milliseconds{USER_TIMEOUT};
        error = SetOption(socketHandle, IPPROTO_TCP, TCP_USER_TIMEOUT,
                          static_cast<int>(milliseconds.count()));
    }
#endif
    return error;
}

std::optional<std::chrono::milliseconds> SinceLastHeard(int socketHandle) {
#if defined(__linux__) && defined(TCP_INFO)
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(socketHandle, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
        size < offsetof(tcp_info, tcpi_last_ack_recv) + sizeof info.tcpi_last_ack_recv) {
        return std::nullopt;
    }
    return std::chrono::milliseconds{std::min(info.tcpi_last_data_recv, info.tcpi_last_ack_recv)};
#else
    (void)socketHandle;
    return std::nullopt;
#endif
}

} // namespace Support::DeadLine
