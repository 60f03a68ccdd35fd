/*
 * Keeps events and group results in an SQLite database, preparing a statement for each operation.
 * The constructor creates the tables and proves that a write can start, so a store that exists has
 * passed that test. Events travel as rows whose column order EVENT_COLUMNS and ReadEvent share.
 * Group results first enter a queue in memory and leave it one by one, oldest first, so a result
 * that meets a lock waits there while other failures reach the caller as StoreError.
 */
#include "devserver/EventStore.h"

#include <sqlite3.h>

#include <limits>
#include <memory>
#include <utility>

namespace DevServer {

using NorvanePacketLibrary::Packets::Objects::Event;
using NorvanePacketLibrary::Packets::Objects::GroupResult;
using NorvanePacketLibrary::Packets::Objects::Vector2;

namespace {

// Runs at every start. IF NOT EXISTS leaves a table that is already there as it is, so a column
// changed here does not reach an existing database. The index begins with the two columns
// HighScores compares for equality and goes on with the one it sorts by.
constexpr const char* SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS events (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    group_target_count INTEGER NOT NULL,
    group_time_limit INTEGER NOT NULL,
    run_target_limit INTEGER NOT NULL,
    run_time_limit INTEGER NOT NULL,
    area_width REAL NOT NULL,
    area_length REAL NOT NULL,
    min_target_height REAL NOT NULL,
    max_target_height REAL NOT NULL,
    start_ms INTEGER NOT NULL,
    end_ms INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS group_results (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    event_id INTEGER NOT NULL REFERENCES events(id),
    group_name TEXT NOT NULL,
    total_time REAL NOT NULL,
    removed_targets INTEGER NOT NULL,
    is_success INTEGER NOT NULL,
    finished_ms INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS group_results_by_event ON group_results (event_id, is_success, total_time);
)sql";

// ReadEvent reads these by position: a column added or moved here must be added or moved there
// too.
constexpr const char* EVENT_COLUMNS =
    "id, name, group_target_count, group_time_limit, run_target_limit, run_time_limit, "
    "area_width, area_length, min_target_height, max_target_height, start_ms, end_ms";

// A lock held by another program; worth trying again later.
class StoreBusy : public StoreError {
public:
    using StoreError::StoreError;
};

// Runs one or more statements separated by semicolons and ignores rows they return. A lock also
// ends in a plain StoreError here, not in StoreBusy.
void Execute(sqlite3* database, const char* sql, const std::string& what) {
    char* error = nullptr;
    if (sqlite3_exec(database, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The text is copied before it is freed. SQLite may leave `error` null, and then the
        // connection's own last message serves; freeing null does nothing.
        const std::string message = error != nullptr ? error : sqlite3_errmsg(database);
        sqlite3_free(error);
        throw StoreError(what + ": " + message);
    }
}

// One prepared statement; parameters are numbered from 1, columns from 0.
class Statement {
public:
    Statement(sqlite3* database, const std::string& sql)
        : database{database} {
        // The destructor does not run when a constructor throws, but nothing leaks: SQLite sets
        // the statement to null when preparing fails.
        if (sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            throw StoreError("Cannot prepare '" + sql + "': " + sqlite3_errmsg(database));
        }
    }
    // Also ends a query that was not stepped to its end, such as FindEvent's, which stops at its
    // first row.
    ~Statement() { sqlite3_finalize(statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void Bind(int index, std::int64_t value) { Check(sqlite3_bind_int64(statement, index, value)); }
    void Bind(int index, double value) { Check(sqlite3_bind_double(statement, index, value)); }
    void Bind(int index, const std::string& value) {
        // SQLITE_TRANSIENT makes SQLite copy the text at once. AddEvent binds a temporary string
        // that is gone before Step runs.
        Check(sqlite3_bind_text(statement, index, value.data(), static_cast<int>(value.size()),
                                SQLITE_TRANSIENT));
    }

    // True while a row is available.
    bool Step() {
        const int result = sqlite3_step(statement);
        if (result == SQLITE_ROW) {
            return true;
        }
        if (result == SQLITE_DONE) {
            return false;
        }
        // A type of its own lets RetryPending keep the result for later instead of dropping it.
        if (result == SQLITE_BUSY || result == SQLITE_LOCKED) {
            throw StoreBusy(std::string{"The database is locked: "} + sqlite3_errmsg(database));
        }
        throw StoreError(std::string{"Query failed: "} + sqlite3_errmsg(database));
    }

    std::int64_t Int(int column) const { return sqlite3_column_int64(statement, column); }
    double Real(int column) const { return sqlite3_column_double(statement, column); }
    std::string Text(int column) const {
        // The text must be fetched before its size, since fetching may convert the value and so
        // change its length. NULL becomes an empty string.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        const int size = sqlite3_column_bytes(statement, column);
        return text == nullptr ? std::string{} : std::string{text, static_cast<std::size_t>(size)};
    }

private:
    void Check(int result) const {
        if (result != SQLITE_OK) {
            throw StoreError(std::string{"Cannot bind a parameter: "} + sqlite3_errmsg(database));
        }
    }

    sqlite3* database;
    sqlite3_stmt* statement{nullptr};
};

// The casts narrow without loss for rows written by AddEvent, which takes the values from fields
// of the same types and refuses identifiers above 32 bits.
Event ReadEvent(const Statement& row) {
    Event event;
    event.EventId = static_cast<std::int32_t>(row.Int(0));
    event.Name = row.Text(1);
    event.GroupTargetCount = static_cast<std::uint16_t>(row.Int(2));
    event.GroupTimeLimit = static_cast<std::uint16_t>(row.Int(3));
    event.RunTargetLimit = static_cast<std::uint8_t>(row.Int(4));
    event.RunTimeLimit = static_cast<std::uint16_t>(row.Int(5));
    event.AreaSize =
        std::make_shared<Vector2>(static_cast<float>(row.Real(6)), static_cast<float>(row.Real(7)));
    event.MinTargetHeight = static_cast<float>(row.Real(8));
    event.MaxTargetHeight = static_cast<float>(row.Real(9));
    event.StartTime = Support::DateTime::FromUnixMilliseconds(row.Int(10));
    event.EndTime = Support::DateTime::FromUnixMilliseconds(row.Int(11));
    return event;
}

} // namespace

// The destructor does not run for a store whose constructor throws, so each failing path closes
// the handle itself. SQLite usually gives a handle even when opening fails, and it carries the
// message.
EventStore::EventStore(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        const std::string message =
            database != nullptr ? sqlite3_errmsg(database) : "out of memory";
        sqlite3_close(database);
        throw StoreError("Cannot open the database '" + path + "': " + message);
    }
    try {
        // Set before the first statement, so that the set-up below also waits for a short lock.
        sqlite3_busy_timeout(database, BUSY_TIMEOUT_MS);
        // Not for a database in memory, which has no log file.
        if (path != ":memory:") {
            Execute(database, "PRAGMA journal_mode=WAL",
                    "Cannot use a write-ahead log in '" + path + "'");
        }
        Execute(database, SCHEMA, "Cannot create the tables in '" + path + "'");
        if (sqlite3_db_readonly(database, "main") == 1) {
            throw StoreError("The database '" + path + "' is read-only");
        }
        // Proves that a write can start: a file that SQLite opened read-only,
        // a folder where the log cannot be made, a lock that never ends.
        Execute(database, "BEGIN IMMEDIATE; ROLLBACK",
                "The database '" + path + "' cannot be written");
    } catch (const StoreError&) {
        sqlite3_close(database);
        throw;
    }
}

EventStore::~EventStore() {
    sqlite3_close(database);
}

std::int32_t EventStore::AddEvent(const Event& event) {
    Statement insert{database, "INSERT INTO events (name, group_target_count, group_time_limit, "
                               "run_target_limit, run_time_limit, area_width, area_length, "
                               "min_target_height, max_target_height, start_ms, end_ms) "
                               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"};
    // The columns are NOT NULL, so a missing name is stored as an empty text and a missing area as
    // 0 by 0. Reading the event back gives those values, not absent ones.
    insert.Bind(1, event.Name.value_or(std::string{}));
    insert.Bind(2, std::int64_t{event.GroupTargetCount});
    insert.Bind(3, std::int64_t{event.GroupTimeLimit});
    insert.Bind(4, std::int64_t{event.RunTargetLimit});
    insert.Bind(5, std::int64_t{event.RunTimeLimit});
    insert.Bind(6, static_cast<double>(event.AreaSize ? event.AreaSize->X : 0.0F));
    insert.Bind(7, static_cast<double>(event.AreaSize ? event.AreaSize->Y : 0.0F));
    insert.Bind(8, static_cast<double>(event.MinTargetHeight));
    insert.Bind(9, static_cast<double>(event.MaxTargetHeight));
    insert.Bind(10, event.StartTime.ToUnixMilliseconds());
    insert.Bind(11, event.EndTime.ToUnixMilliseconds());
    insert.Step();
    // This value belongs to the connection, so inserts by other programs cannot change it.
    const std::int64_t id = sqlite3_last_insert_rowid(database);
    if (id > std::numeric_limits<std::int32_t>::max()) {
        throw StoreError("Event identifier " + std::to_string(id) + " does not fit 32 bits");
    }
    return static_cast<std::int32_t>(id);
}

std::optional<Event> EventStore::FindEvent(std::int32_t eventId) {
    Statement query{database,
                    std::string{"SELECT "} + EVENT_COLUMNS + " FROM events WHERE id = ?1"};
    query.Bind(1, std::int64_t{eventId});
    if (!query.Step()) {
        return std::nullopt;
    }
    return ReadEvent(query);
}

// This is the order by start time that EventRules::Select requires of its input.
std::vector<Event> EventStore::Events() {
    Statement query{database,
                    std::string{"SELECT "} + EVENT_COLUMNS + " FROM events ORDER BY start_ms, id"};
    std::vector<Event> events;
    while (query.Step()) {
        events.push_back(ReadEvent(query));
    }
    return events;
}

// Queued before writing, so older results go first and identifiers follow the order of arrival.
// With A and B waiting and C added, a free database gets A, B, C. If A fails for a reason other
// than a lock, A is dropped and the call throws, while B and C stay queued.
void EventStore::AddGroupResult(const GroupResultRecord& result) {
    pending.push_back(result);
    RetryPending();
}

bool EventStore::RetryPending() {
    while (!pending.empty()) {
        try {
            Insert(pending.front());
        } catch (const StoreBusy&) {
            return false;
        } catch (const StoreError&) {
            // A result that can never be stored must not block those behind it.
            pending.erase(pending.begin());
            throw;
        }
        // Removed only after Insert has returned, so a lock leaves it at the front.
        pending.erase(pending.begin());
    }
    return true;
}

void EventStore::Insert(const GroupResultRecord& result) {
    Statement insert{database, "INSERT INTO group_results (event_id, group_name, total_time, "
                               "removed_targets, is_success, finished_ms) "
                               "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"};
    insert.Bind(1, std::int64_t{result.EventId});
    insert.Bind(2, result.GroupName);
    insert.Bind(3, static_cast<double>(result.TotalTimeSeconds));
    insert.Bind(4, std::int64_t{result.RemovedTargets});
    insert.Bind(5, std::int64_t{result.IsSuccess ? 1 : 0});
    insert.Bind(6, result.FinishedAt.ToUnixMilliseconds());
    insert.Step();
}

// The identifier settles equal times: rows 3, 5 and 7 with 41.5, 41.5 and 39.0 seconds come out as
// 7, 3, 5, and a limit of 2 keeps 7 and 3.
std::vector<GroupResult> EventStore::HighScores(std::int32_t eventId, int limit) {
    Statement query{database, "SELECT group_name, total_time FROM group_results "
                              "WHERE event_id = ?1 AND is_success = 1 "
                              "ORDER BY total_time, id LIMIT ?2"};
    query.Bind(1, std::int64_t{eventId});
    query.Bind(2, std::int64_t{limit});
    std::vector<GroupResult> results;
    while (query.Step()) {
        results.emplace_back(query.Text(0), static_cast<float>(query.Real(1)));
    }
    return results;
}

} // namespace DevServer
