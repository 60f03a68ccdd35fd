#pragma once

#include "devserver/IPacketSink.h"
#include "protocol/objects/Event.h"
#include "protocol/objects/GroupResult.h"

#include <cstdint>
#include <map>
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
    // database cannot be written: every result would be lost. `log` hears of
    // rows that cannot be read and of changes kept for later.
    explicit EventStore(const std::string& path, Log log = {});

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
    // Every event, by start time, then identifier. A row that does not hold
    // an event (a time or a count out of range) is left out with a log line.
    std::vector<NorvanePacketLibrary::Packets::Objects::Event> Events();

    // Changes wait in a queue and are written together, in one transaction,
    // by Write. A write that meets a lock or a full disk leaves them queued,
    // and Write does not try again before Retry does: the server's thread
    // would wait for the lock at every change. At the end the queue is
    // written with a longer wait, or else kept in the file PATH.pending,
    // which the next opening writes. Other failures throw StoreError.
    void QueueGroupResult(const GroupResultRecord& result);
    // A group in progress, as Group::Snapshot gives it, replacing its earlier state.
    void QueueGroup(const std::string& key, std::vector<std::uint8_t> state);
    void QueueGroupRemoval(const std::string& key);
    // True when nothing waits any more.
    bool Write();
    bool Retry();
    // QueueGroupResult, then Write.
    void AddGroupResult(const GroupResultRecord& result);
    std::size_t PendingCount() const { return pendingResults.size(); }
    // The groups in progress by key, queued states included.
    std::map<std::string, std::vector<std::uint8_t>> Groups();

    // The event's successful groups with the shortest total times, best first;
    // equal times in the order they finished. Queued results count.
    std::vector<NorvanePacketLibrary::Packets::Objects::GroupResult>
    HighScores(std::int32_t eventId, int limit);

    // Lets the database grow to `pages` pages at most, as a full disk would:
    // for tests.
    void LimitPages(int pages);

    // How long the writes at the end wait for a lock.
    static constexpr int CLOSING_BUSY_TIMEOUT_MS = 2000;

private:
    bool HasFile() const;
    bool HasPending() const;
    void Note(const std::string& line) const;
    void WriteQueued();
    std::string PendingFilePath() const;
    void SavePendingFile();
    void ReadPendingFile();

    static constexpr const char* PENDING_FILE_FORMAT = "norvane-devserver pending changes 1";

    std::string path;
    Log log;
    sqlite3* database{nullptr};
    std::vector<GroupResultRecord> pendingResults;
    std::map<std::string, std::optional<std::vector<std::uint8_t>>>
        pendingGroups;     // nullopt: removed
    bool isWaiting{false}; // a write met a lock or a full disk since the last Retry
    std::string waitReason;
    bool hasPendingFile{false}; // read at the opening, removed once written
};

} // namespace DevServer
