#pragma once

#include "protocol/objects/Event.h"
#include "protocol/objects/GroupResult.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

namespace DevServer {

// A failure of the database; the message carries SQLite's own text.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One finished group game, as kept for the high-score lists.
struct GroupResultRecord {
    std::int32_t EventId{0};
    std::string GroupName;
    float TotalTimeSeconds{0.0F};
    std::uint16_t RemovedTargets{0};
    bool IsSuccess{false}; // the group removed its target count in time
    Support::DateTime FinishedAt;
};

// Events and group results in one SQLite database. Every value reaches SQL
// through a bound parameter, never through the statement text. Not
// thread-safe: the server uses it from its I/O thread only.
class EventStore {
public:
    // Opens or creates the database at `path` (":memory:" for a private one
    // that lives as long as the store). Fails with StoreError, also when the
    // database cannot be written: every result would be lost.
    explicit EventStore(const std::string& path);

    // How long a statement waits for a lock that another program holds: the
    // server's one thread must not stall for long. Readers do not wait for
    // writers at all (write-ahead log).
    static constexpr int BUSY_TIMEOUT_MS = 50;
    ~EventStore();
    EventStore(const EventStore&) = delete;
    EventStore& operator=(const EventStore&) = delete;

    // Stores the event under a new identifier (its own EventId is ignored) and
    // returns that identifier. Times are kept as UTC milliseconds.
    std::int32_t AddEvent(const NorvanePacketLibrary::Packets::Objects::Event& event);
    std::optional<NorvanePacketLibrary::Packets::Objects::Event> FindEvent(std::int32_t eventId);
    // Every event, by start time, then identifier.
    std::vector<NorvanePacketLibrary::Packets::Objects::Event> Events();

    // A result that meets a lock waits in memory and is written by a later
    // AddGroupResult or RetryPending; other failures throw StoreError.
    void AddGroupResult(const GroupResultRecord& result);
    // Writes the results that waited for a lock; false while some still wait.
    bool RetryPending();
    std::size_t PendingCount() const { return pending.size(); }
    // The event's successful groups with the shortest total times, best first;
    // equal times in the order they finished.
    std::vector<NorvanePacketLibrary::Packets::Objects::GroupResult>
    HighScores(std::int32_t eventId, int limit);

private:
    void Insert(const GroupResultRecord& result);

    sqlite3* database{nullptr};
    std::vector<GroupResultRecord> pending;
};

} // namespace DevServer
