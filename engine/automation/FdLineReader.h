#pragma once

#include "engine/automation/LineQueue.h"

#include <cstddef>
#include <cstdint>

namespace Engine::Automation {

// A pipe whose only job is to wake a reader blocked in poll(); once woken it
// stays readable, so every later poll returns at once.
class WakePipe {
public:
    WakePipe(); // throws std::system_error
    ~WakePipe();
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;

    void Wake(); // any thread
    int fd() const { return readFd; }

private:
    int readFd{-1};
    int writeFd{-1};
};

enum class ReadEnd { EndOfStream, Woken, Failed };

// Reads lines from fd until its end, an error, or the wake pipe; every
// complete line (a last line without a break included) goes into queue with
// the given source. "\r\n" counts as a break. A line longer than maxBytes is
// pushed as too long, without its text. Blocks the calling thread.
ReadEnd ReadLines(int fd, const WakePipe& wake, LineQueue& queue, std::uint64_t source,
                  std::size_t maxBytes);

} // namespace Engine::Automation
