/*
 * Applies the keep-alive and time-out settings to a socket one after another; the first failure
 * skips the remaining options and its errno is returned, while options set before it stay in
 * force.
 */
#include "support/DeadLine.h"

#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace Support::DeadLine {

namespace {

// Reads errno right after the failed call, before another call can overwrite it.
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
        // This option takes milliseconds, unlike the keep-alive timers in seconds: 4 + 4 * 2 = 12
        // s becomes 12'000.
        const auto milliseconds = std::chrono::milliseconds{USER_TIMEOUT};
        error = SetOption(socketHandle, IPPROTO_TCP, TCP_USER_TIMEOUT,
                          static_cast<int>(milliseconds.count()));
    }
#endif
    return error;
}

} // namespace Support::DeadLine
