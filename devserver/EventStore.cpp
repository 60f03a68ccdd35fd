/*
 * Keeps events, group results and the states of groups in progress in one SQLite database. Events
 * are inserted and read directly, while results and group states pass through two queues in memory
 * that WriteQueued empties in a single transaction. Retry wraps that write: after a StoreError the
 * queues stay as they were, and isWaiting makes Write hold back until Retry is called again.
 * HighScores and Groups lay the queues over the stored rows, so a caller gets the same answer
 * before and after a write. The constructor takes up the pending file of an earlier run, and the
 * destructor makes a last attempt before it falls back to that file.
 */
#include "devserver/EventStore.h"

#include "protocol/io/BinaryStreamReader.h"
#include "protocol/io/BinaryStreamWriter.h"
#include "protocol/io/Errors.h"
#include "support/AtomicFile.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>

namespace DevServer {

using NorvanePacketLibrary::IO::FormatError;
using NorvanePacketLibrary::IO::MemoryStream;
using NorvanePacketLibrary::IO::ProtocolError;
using NorvanePacketLibrary::IO::Impl::BinaryStreamReader;
using NorvanePacketLibrary::IO::Impl::BinaryStreamWriter;
using NorvanePacketLibrary::Packets::Objects::Event;
using NorvanePacketLibrary::Packets::Objects::GroupResult;
using NorvanePacketLibrary::Packets::Objects::Vector2;

namespace {

// Run at every opening. IF NOT EXISTS leaves a table that is there untouched, so a column added
// here does not reach an existing database. The index starts with the two columns HighScores
// compares for equality and ends with the one it sorts by. The primary key on group_key is what
// the upsert in WriteQueued needs for its ON CONFLICT.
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
CREATE TABLE IF NOT EXISTS groups_in_progress (
    group_key TEXT PRIMARY KEY,
    state BLOB NOT NULL
);
)sql";

// The order is a contract with ReadEvent, which reads these columns by position, 0 to 11. A column
// added in the middle shifts every index after it.
constexpr const char* EVENT_COLUMNS =
    "id, name, group_target_count, group_time_limit, run_target_limit, run_time_limit, "
    "area_width, area_length, min_target_height, max_target_height, start_ms, end_ms";

// Runs one or more statements that take no parameters; rows they return are dropped. `what` opens
// the text of the StoreError.
void Execute(sqlite3* database, const char* sql, const std::string& what) {
    char* error = nullptr;
    if (sqlite3_exec(database, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // SQLite may leave `error` null, as when it has no memory for the text; the connection's
        // own message serves then. The text is copied here because the next line frees it.
        const std::string message = error != nullptr ? error : sqlite3_errmsg(database);
        sqlite3_free(error);
        throw StoreError(what + ": " + message);
    }
}

// One prepared statement; parameters are numbered from 1, columns from 0.
class Statement {
public:
    // If this throws, the destructor does not run, but nothing leaks: SQLite sets the statement to
    // null when it cannot prepare it.
    Statement(sqlite3* database, const std::string& sql)
        : database{database} {
        if (sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            throw StoreError("Cannot prepare '" + sql + "': " + sqlite3_errmsg(database));
        }
    }
    // Finalizing also ends a query that was not read to its last row, as in FindEvent, so its read
    // lock does not outlive the Statement.
    ~Statement() { sqlite3_finalize(statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Callers write std::int64_t{...} around smaller integers, because a 16-bit value alone would
    // be ambiguous between this overload and the one for double.
    void Bind(int index, std::int64_t value) { Check(sqlite3_bind_int64(statement, index, value)); }
    void Bind(int index, double value) { Check(sqlite3_bind_double(statement, index, value)); }
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's buffer need
    // not live until Step.
    void Bind(int index, std::span<const std::uint8_t> value) {
        Check(sqlite3_bind_blob(statement, index, value.data(), static_cast<int>(value.size()),
                                SQLITE_TRANSIENT));
    }
    void Bind(int index, const std::string& value) {
        Check(sqlite3_bind_text(statement, index, value.data(), static_cast<int>(value.size()),
                                SQLITE_TRANSIENT));
    }

    // True while a row is available.
    bool Step() {
        // An INSERT, a DELETE or an upsert ends with SQLITE_DONE at the first step, so callers
        // that write ignore the returned false. A lock that outlasts the timeout or a full disk
        // arrives here as another code and leaves as StoreError.
        const int result = sqlite3_step(statement);
        if (result == SQLITE_ROW) {
            return true;
        }
        if (result == SQLITE_DONE) {
            return false;
        }
        throw StoreError(std::string{"Query failed: "} + sqlite3_errmsg(database));
    }

    // SQLite converts instead of failing: a NULL or a text that is no number reads as 0.
    std::int64_t Int(int column) const { return sqlite3_column_int64(statement, column); }
    double Real(int column) const { return sqlite3_column_double(statement, column); }
    std::string Text(int column) const {
        // The text is fetched before its size, since fetching may convert the value and the size
        // must be that of the converted form. NULL becomes an empty string.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        const int size = sqlite3_column_bytes(statement, column);
        return text == nullptr ? std::string{} : std::string{text, static_cast<std::size_t>(size)};
    }
    std::vector<std::uint8_t> Blob(int column) const {
        // SQLite gives a null pointer for NULL and for a blob of no bytes alike; both become an
        // empty vector.
        const auto* bytes =
            static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
        const int size = sqlite3_column_bytes(statement, column);
        return bytes == nullptr ? std::vector<std::uint8_t>{}
                                : std::vector<std::uint8_t>(bytes, bytes + size);
    }

private:
    // For the Bind overloads only; Step judges its own result, where SQLITE_OK is not the code of
    // success.
    void Check(int result) const {
        if (result != SQLITE_OK) {
            throw StoreError(std::string{"Cannot bind a parameter: "} + sqlite3_errmsg(database));
        }
    }

    // Borrowed from the EventStore, which has to outlive the statement; the statement itself is
    // owned.
    sqlite3* database;
    sqlite3_stmt* statement{nullptr};
};

// A column that must fit the event field's type; a row written by another
// program or damaged on disk may hold anything.
template <class T>
T IntColumn(const Statement& row, int column, const char* name) {
    // The comparison is made in 64 bits, before the cast. A stored 70000 read as a 16-bit count
    // would otherwise turn into 4464 without a sign of trouble.
    const std::int64_t value = row.Int(column);
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) {
        throw std::out_of_range(std::string{name} + " " + std::to_string(value) +
                                " is out of range");
    }
    return static_cast<T>(value);
}

// Fails with std::out_of_range for a row that holds no event.
Event ReadEvent(const Statement& row) {
    // Each index is the column's place in EVENT_COLUMNS. The first field out of range ends the
    // reading, so a half-filled event never gets out.
    Event event;
    event.EventId = IntColumn<std::int32_t>(row, 0, "the identifier");
    // Set even when the column holds NULL, which Text turns into an empty string.
    event.Name = row.Text(1);
    event.GroupTargetCount = IntColumn<std::uint16_t>(row, 2, "the group's target count");
    event.GroupTimeLimit = IntColumn<std::uint16_t>(row, 3, "the group's time limit");
    event.RunTargetLimit = IntColumn<std::uint8_t>(row, 4, "the run's target limit");
    event.RunTimeLimit = IntColumn<std::uint16_t>(row, 5, "the run's time limit");
    // Always a new object, also for an area of 0 by 0, so an event read from the database has an
    // AreaSize.
    event.AreaSize =
        std::make_shared<Vector2>(static_cast<float>(row.Real(6)), static_cast<float>(row.Real(7)));
    event.MinTargetHeight = static_cast<float>(row.Real(8));
    event.MaxTargetHeight = static_cast<float>(row.Real(9));
    event.StartTime = Support::DateTime::FromUnixMilliseconds(row.Int(10));
    event.EndTime = Support::DateTime::FromUnixMilliseconds(row.Int(11));
    return event;
}

// The event of a row, or nullopt with a log line for a row that holds none.
std::optional<Event> ReadEventRow(const Statement& row, const Log& log) {
    // Catches only the range errors of a single row, so one bad row does not spoil a whole list. A
    // StoreError from the query itself goes on to the caller.
    try {
        return ReadEvent(row);
    } catch (const std::out_of_range& error) {
        if (log) {
            // The identifier is read as the raw 64-bit value, so the line can be written even when
            // the identifier is the field that did not fit.
            log("event row " + std::to_string(row.Int(0)) + " is left out: " + error.what());
        }
        return std::nullopt;
    }
}

} // namespace

// The order of steps matters: the timeout before the first statement that may meet a lock, the
// tables before the pending file, whose changes go into them.
EventStore::EventStore(const std::string& path, Log log)
    : path{path}
    , log{std::move(log)} {
    if (sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        // SQLite hands back a connection even when opening fails, and it carries the message; it
        // is null only when there was no memory for it. The text is copied before the connection
        // is closed.
        const std::string message =
            database != nullptr ? sqlite3_errmsg(database) : "out of memory";
        sqlite3_close(database);
        throw StoreError("Cannot open the database '" + path + "': " + message);
    }
    try {
        // Set first, so that the statements below wait for another program's lock instead of
        // failing at once.
        sqlite3_busy_timeout(database, BUSY_TIMEOUT_MS);
        // Not for a database in memory, which has no log file.
        if (HasFile()) {
            Execute(database, "PRAGMA journal_mode=WAL",
                    "Cannot use a write-ahead log in '" + path + "'");
            // With the log, a commit survives the server's crash; only the
            // machine's could lose the latest ones.
            Execute(database, "PRAGMA synchronous=NORMAL",
                    "Cannot set the synchronisation of '" + path + "'");
        }
        Execute(database, SCHEMA, "Cannot create the tables in '" + path + "'");
        // 1 stands for read-only, 0 for writable.
        if (sqlite3_db_readonly(database, "main") == 1) {
            throw StoreError("The database '" + path + "' is read-only");
        }
        // Proves that a write can start: a file that SQLite opened read-only,
        // a folder where the log cannot be made, a lock that never ends.
        Execute(database, "BEGIN IMMEDIATE; ROLLBACK",
                "The database '" + path + "' cannot be written");
    } catch (const StoreError&) {
        // A constructor that throws gets no destructor call, so the connection has to be closed
        // here.
        sqlite3_close(database);
        throw;
    }
    // Stands outside the try block because its write goes through Retry, which turns a StoreError
    // into a wait: changes that cannot be written yet do not stop the opening.
    ReadPendingFile();
}

// Retry is called rather than Write, which would not try while isWaiting is set. Should it fail,
// the queue still includes what an earlier pending file brought, so the new file can take that
// one's place.
EventStore::~EventStore() {
    if (HasPending()) {
        sqlite3_busy_timeout(database, CLOSING_BUSY_TIMEOUT_MS);
        if (!Retry()) {
            SavePendingFile();
        }
    }
    sqlite3_close(database);
}

// SQLite keeps a database with an empty path in a temporary place and ":memory:" in memory.
// Neither gives a write-ahead log or a pending file a place that the next run would find.
bool EventStore::HasFile() const {
    return !path.empty() && path != ":memory:";
}

// A queued removal counts too: it is an entry of pendingGroups whose value is nullopt.
bool EventStore::HasPending() const {
    return !pendingResults.empty() || !pendingGroups.empty();
}

void EventStore::Note(const std::string& line) const {
    if (log) {
        log(line);
    }
}

void EventStore::LimitPages(int pages) {
    Execute(database, ("PRAGMA max_page_count=" + std::to_string(pages)).c_str(),
            "Cannot limit the database's size");
}

// Goes to the database at once and not through the queue, because the caller needs the identifier.
// A lock or a full disk is therefore a StoreError here.
std::int32_t EventStore::AddEvent(const Event& event) {
    Statement insert{database, "INSERT INTO events (name, group_target_count, group_time_limit, "
                               "run_target_limit, run_time_limit, area_width, area_length, "
                               "min_target_height, max_target_height, start_ms, end_ms) "
                               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"};
    // The column is NOT NULL, so a missing name is stored as an empty one and a missing area,
    // below, as 0 by 0.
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
    // The value belongs to this connection, and with one thread no other insert can come in
    // between.
    const std::int64_t id = sqlite3_last_insert_rowid(database);
    // SQLite counts in 64 bits, the protocol in 32. 2147483648 would turn negative in the cast and
    // name no stored event.
    if (id > std::numeric_limits<std::int32_t>::max()) {
        throw StoreError("Event identifier " + std::to_string(id) + " does not fit 32 bits");
    }
    return static_cast<std::int32_t>(id);
}

// nullopt means either no such row or a row that holds no event; only the second leaves a log
// line.
std::optional<Event> EventStore::FindEvent(std::int32_t eventId) {
    Statement query{database,
                    std::string{"SELECT "} + EVENT_COLUMNS + " FROM events WHERE id = ?1"};
    query.Bind(1, std::int64_t{eventId});
    if (!query.Step()) {
        return std::nullopt;
    }
    return ReadEventRow(query, log);
}

// Reads the whole table at each call. The identifier settles the order of events that start at the
// same time.
std::vector<Event> EventStore::Events() {
    Statement query{database,
                    std::string{"SELECT "} + EVENT_COLUMNS + " FROM events ORDER BY start_ms, id"};
    std::vector<Event> events;
    while (query.Step()) {
        if (auto event = ReadEventRow(query, log)) {
            events.push_back(std::move(*event));
        }
    }
    return events;
}

void EventStore::QueueGroupResult(const GroupResultRecord& result) {
    // The queue keeps the order in which results arrive, and WriteQueued inserts in that order.
    // Identifiers therefore rise with it, and HighScores uses them to settle equal times.
    pendingResults.push_back(result);
}

void EventStore::QueueGroup(const std::string& key, std::vector<std::uint8_t> state) {
    // One entry for each key, the last change wins: a state, a removal and a new state queued for
    // one key end as a single upsert.
    pendingGroups[key] = std::move(state);
}

void EventStore::QueueGroupRemoval(const std::string& key) {
    // The entry stays as nullopt instead of being erased, because an earlier state may be in the
    // table already and its row has to be deleted.
    pendingGroups[key] = std::nullopt;
}

// The outcome of Write is dropped on purpose: a result that could not be written stays queued and
// counts in HighScores meanwhile.
void EventStore::AddGroupResult(const GroupResultRecord& result) {
    QueueGroupResult(result);
    Write();
}

// While isWaiting is set this touches no database and returns false, so a held lock costs its
// waiting time once and not at every change.
bool EventStore::Write() {
    return !isWaiting ? Retry() : !HasPending();
}

// Tries the write whatever isWaiting says, and returns true when nothing is left in the queues. A
// StoreError does not leave this method.
bool EventStore::Retry() {
    if (!HasPending()) {
        isWaiting = false;
        return true;
    }
    // Counted before the write, which empties the queue on success.
    const std::size_t results = pendingResults.size();
    try {
        WriteQueued();
    } catch (const StoreError& error) {
        // A lock, a full disk, a failing device: all pass, and nothing is
        // dropped meanwhile. One line for each new reason.
        if (!isWaiting || error.what() != waitReason) {
            // The reason is kept to be compared next time: ten failures in a row with the same
            // text give one line, and a different text gives another.
            waitReason = error.what();
            Note("cannot write " + std::to_string(results) + " results and " +
                 std::to_string(pendingGroups.size()) +
                 " group changes yet; kept to retry: " + waitReason);
        }
        isWaiting = true;
        return false;
    }
    // An ordinary write stays silent; only the end of a wait, or the storing of an earlier run's
    // changes, is worth a line.
    if (isWaiting || hasPendingFile) {
        Note(std::to_string(results) + " results and the group changes that waited are stored");
    }
    // The file goes only after the commit. Removed sooner, a crash in between would take its
    // changes along.
    if (hasPendingFile) {
        std::error_code ignored;
        std::filesystem::remove(PendingFilePath(), ignored);
        hasPendingFile = false;
    }
    isWaiting = false;
    return true;
}

void EventStore::WriteQueued() {
    // IMMEDIATE takes the write lock now, so another program's lock is met before any row is
    // touched. It stands outside the try block, since there is nothing to roll back when the
    // transaction did not begin.
    Execute(database, "BEGIN IMMEDIATE", "Cannot begin a write");
    try {
        for (const GroupResultRecord& result : pendingResults) {
            Statement insert{database, "INSERT INTO group_results (event_id, group_name, "
                                       "total_time, removed_targets, is_success, finished_ms) "
                                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"};
            insert.Bind(1, std::int64_t{result.EventId});
            insert.Bind(2, result.GroupName);
            insert.Bind(3, static_cast<double>(result.TotalTimeSeconds));
            insert.Bind(4, std::int64_t{result.RemovedTargets});
            // HighScores looks for exactly 1.
            insert.Bind(5, std::int64_t{result.IsSuccess ? 1 : 0});
            insert.Bind(6, result.FinishedAt.ToUnixMilliseconds());
            insert.Step();
        }
        // The map has each key once, so the order among these changes makes no difference.
        for (const auto& [key, state] : pendingGroups) {
            if (state) {
                // `excluded` is SQLite's name for the row that could not be inserted, so the new
                // state replaces the stored one in place.
                Statement upsert{
                    database, "INSERT INTO groups_in_progress (group_key, state) VALUES (?1, ?2) "
                              "ON CONFLICT (group_key) DO UPDATE SET state = excluded.state"};
                upsert.Bind(1, key);
                upsert.Bind(2, std::span<const std::uint8_t>{*state});
                upsert.Step();
            } else {
                // Deleting a key that was never stored changes no row and is no error.
                Statement remove{database, "DELETE FROM groups_in_progress WHERE group_key = ?1"};
                remove.Bind(1, key);
                remove.Step();
            }
        }
        // The commit itself can fail, as on a full disk, so it belongs inside the try block like
        // the inserts.
        Execute(database, "COMMIT", "Cannot commit a write");
    } catch (const StoreError&) {
        // SQLite may have rolled back by itself already.
        sqlite3_exec(database, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // Reached only after the commit. On failure both queues are still whole, and the next attempt
    // starts again with all of them.
    pendingResults.clear();
    pendingGroups.clear();
}

// With A and B stored, a new state queued for A and a removal for B, the answer is A alone with
// its new state.
std::map<std::string, std::vector<std::uint8_t>> EventStore::Groups() {
    std::map<std::string, std::vector<std::uint8_t>> groups;
    Statement query{database, "SELECT group_key, state FROM groups_in_progress"};
    while (query.Step()) {
        groups[query.Text(0)] = query.Blob(1);
    }
    for (const auto& [key, state] : pendingGroups) {
        if (state) {
            groups[key] = *state;
        } else {
            groups.erase(key);
        }
    }
    return groups;
}

// Takes the best `limit` stored results, adds the queued ones, sorts and cuts again. A stored
// result beyond the first `limit` cannot come back in, since adding more only pushes it down.
std::vector<GroupResult> EventStore::HighScores(std::int32_t eventId, int limit) {
    Statement query{database, "SELECT group_name, total_time FROM group_results "
                              "WHERE event_id = ?1 AND is_success = 1 "
                              "ORDER BY total_time, id LIMIT ?2"};
    query.Bind(1, std::int64_t{eventId});
    query.Bind(2, std::int64_t{limit});
    std::vector<GroupResult> results;
    while (query.Step()) {
        // The column was filled from a float, so the way back gives the same value and a stored
        // time still compares equal to a queued one.
        results.emplace_back(query.Text(0), static_cast<float>(query.Real(1)));
    }
    // The queued ones finished after every stored one.
    for (const GroupResultRecord& pending : pendingResults) {
        // The same conditions as in the query above; a change to one needs the other.
        if (pending.EventId == eventId && pending.IsSuccess) {
            results.emplace_back(pending.GroupName, pending.TotalTimeSeconds);
        }
    }
    // Stable, so at equal times stored results stay before queued ones. With a limit of 2, stored
    // 40.0 and 45.0 and a queued 41.5, the list becomes 40.0, 41.5, 45.0 and is cut to 40.0 and
    // 41.5.
    std::stable_sort(results.begin(), results.end(),
                     [](const GroupResult& a, const GroupResult& b) {
                         return a.TotalTimeSeconds < b.TotalTimeSeconds;
                     });
    // A negative limit counts as 0 and gives an empty list; SQLite alone would take it as no
    // limit, and the bare cast as a huge number.
    if (results.size() > static_cast<std::size_t>(std::max(limit, 0))) {
        results.resize(static_cast<std::size_t>(std::max(limit, 0)));
    }
    return results;
}

// The pending file: a format line, then the queued results and group
// changes in the protocol's binary codec.

std::string EventStore::PendingFilePath() const {
    return path + ".pending";
}

// ReadPendingFile reads these fields back in the same order and types, and nothing in the file
// names them. A change here needs the same change there and a new PENDING_FILE_FORMAT.
void EventStore::SavePendingFile() {
    const std::string what = std::to_string(pendingResults.size()) + " results and " +
                             std::to_string(pendingGroups.size()) + " group changes";
    if (!HasFile()) {
        Note(what + " are lost: the database is not a file");
        return;
    }
    MemoryStream stream;
    {
        BinaryStreamWriter writer{stream};
        writer.Write(std::string_view{PENDING_FILE_FORMAT});
        writer.Write(static_cast<std::int32_t>(pendingResults.size()));
        for (const GroupResultRecord& result : pendingResults) {
            writer.Write(result.EventId);
            writer.Write(result.GroupName);
            writer.Write(result.TotalTimeSeconds);
            writer.Write(result.RemovedTargets);
            writer.Write(result.IsSuccess);
            writer.Write(result.FinishedAt);
        }
        writer.Write(static_cast<std::int32_t>(pendingGroups.size()));
        for (const auto& [key, state] : pendingGroups) {
            writer.Write(key);
            // Tells a state from a removal: after true come a size and the bytes, after false
            // nothing. An empty state is true with size 0 and thus no removal.
            writer.Write(state.has_value());
            if (state) {
                writer.Write(static_cast<std::int32_t>(state->size()));
                writer.Write(std::span<const std::uint8_t>{*state});
            }
        }
    }
    const std::string file = PendingFilePath();
    // A returned value is the error's text; none means the file is written.
    if (const auto error = Support::WriteFileAtomically(file, stream.Data())) {
        Note(what + " are lost: neither the database nor " + file + " can be written (" + *error +
             ")");
    } else {
        Note(what + " could not be written; kept in " + file + " for the next start");
    }
}

void EventStore::ReadPendingFile() {
    if (!HasFile()) {
        return;
    }
    const std::string file = PendingFilePath();
    std::ifstream input{file, std::ios::binary};
    // The usual case: the last run left nothing behind.
    if (!input) {
        return;
    }
    // These iterators read raw bytes and skip no white space, which binary data needs.
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>{input},
                                          std::istreambuf_iterator<char>{}};
    // Filled aside from the members, so a file that breaks off halfway adds nothing to the queues.
    std::vector<GroupResultRecord> results;
    std::map<std::string, std::optional<std::vector<std::uint8_t>>> groups;
    try {
        MemoryStream stream{bytes};
        BinaryStreamReader reader{stream};
        if (reader.ReadString() != PENDING_FILE_FORMAT) {
            throw FormatError("not a file of pending changes");
        }
        for (std::int32_t i = reader.ReadInt32(); i > 0; --i) {
            GroupResultRecord result;
            result.EventId = reader.ReadInt32();
            result.GroupName = reader.ReadString();
            result.TotalTimeSeconds = reader.ReadSingle();
            result.RemovedTargets = reader.ReadUInt16();
            result.IsSuccess = reader.ReadBoolean();
            result.FinishedAt = reader.ReadDateTime();
            results.push_back(std::move(result));
        }
        for (std::int32_t i = reader.ReadInt32(); i > 0; --i) {
            std::string key = reader.ReadString();
            if (reader.ReadBoolean()) {
                const std::int32_t size = reader.ReadInt32();
                auto state = reader.ReadBytes(size);
                // Fewer bytes than announced mean a file that ends early; the state must not be
                // taken for a whole one.
                if (size < 0 || state.size() != static_cast<std::size_t>(size)) {
                    throw FormatError("a group's state is cut short");
                }
                groups[key] = std::move(state);
            } else {
                groups[key] = std::nullopt;
            }
        }
    } catch (const ProtocolError& error) {
        // The new name keeps the content for a person to look at and frees the old name for the
        // next pending file.
        const std::string aside = file + ".damaged";
        std::error_code ignored;
        std::filesystem::rename(file, aside, ignored);
        Note(file + " cannot be read (" + error.what() + "); set aside as " + aside);
        return;
    }
    pendingResults.insert(pendingResults.end(), results.begin(), results.end());
    for (auto& [key, state] : groups) {
        pendingGroups.emplace(key, std::move(state)); // newer changes of this run win
    }
    // Set before Retry below, which removes the file only when it sees this flag.
    hasPendingFile = true;
    Note(std::to_string(results.size()) + " results and " + std::to_string(groups.size()) +
         " group changes from " + file + " wait to be written");
    // The result is not needed: what cannot be written now stays queued for a later call.
    Retry();
}

} // namespace DevServer
