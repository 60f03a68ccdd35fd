#pragma once

#include "support/DateTime.h"

#include <atomic>
#include <cstdint>

namespace DevServer {

// The server's notion of "now" (UTC) for event periods, run limits and kept
// member slots. Read on the server's I/O thread only.
class IClock {
public:
    virtual ~IClock() = default;
    virtual Support::DateTime UtcNow() const = 0;
};

class SystemClock final : public IClock {
public:
    Support::DateTime UtcNow() const override { return Support::DateTime::UtcNow(); }
};

// A clock that moves only when told to; tests set it from their own thread
// while the server reads it on its I/O thread.
class ManualClock final : public IClock {
public:
    explicit ManualClock(Support::DateTime start)
        : ticks{start.Ticks()} {}

    Support::DateTime UtcNow() const override {
        return Support::DateTime{ticks.load(), Support::DateTimeKind::Utc};
    }
    void Advance(Support::TimeSpan span) { ticks.fetch_add(span.count()); }

private:
    std::atomic<std::int64_t> ticks{0};
};

} // namespace DevServer
