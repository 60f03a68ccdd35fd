#pragma once

#include <chrono>

namespace Support::DeadLine {

// A phone that moves from one network to another leaves its TCP connection
// open with nobody at the far end: no close and no reset ever comes, and with
// the system's settings the loss would show after two hours of quiet (keep-
// alive) or a quarter of an hour of retransmissions (unacknowledged data). A
// player waits seconds, not minutes, so both ends give a silent line up within
// about DETECTION_TIME and the client's reconnect and rejoin take over.

// Quiet before the first keep-alive probe.
inline constexpr std::chrono::seconds KEEPALIVE_IDLE{4};
// Between unanswered probes.
inline constexpr std::chrono::seconds KEEPALIVE_INTERVAL{2};
// Unanswered probes that end the connection where no user time-out is honoured.
inline constexpr int KEEPALIVE_PROBE_COUNT = 4;
// Sent data (or probes) that nobody has acknowledged for this long end the
// connection. Longer than any pause of a mobile line that still carries on,
// and equal to the keep-alive's idle time plus its probes, so a quiet line and
// a busy one are given up alike.
inline constexpr std::chrono::seconds USER_TIMEOUT =
    KEEPALIVE_IDLE + KEEPALIVE_PROBE_COUNT * KEEPALIVE_INTERVAL;
// From the last sign of the peer to the loss, at most: the user time-out, and
// one probe interval at which the kernel checks it.
inline constexpr std::chrono::seconds DETECTION_TIME = USER_TIMEOUT + KEEPALIVE_INTERVAL;

// Turns keep-alive on for the socket with the timers above and sets the user
// time-out. Returns 0, or the errno of the first option that failed (a
// platform without one of the options skips it).
int Watch(int socketHandle);

} // namespace Support::DeadLine
