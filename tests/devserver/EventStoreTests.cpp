#include "TestSupport.h"
#include "devserver/EventStore.h"
#include "devserver/GameService.h"
#include "testkit/Files.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace DevServerTests {
namespace {

using DevServer::EventStore;
using DevServer::GroupResultRecord;

TEST(EventStoreTest, EventsComeBackAsStoredWithNewIdentifiers) {
    EventStore store{":memory:"};
    auto later = MakeEvent("Later", 5, 6);
    later.EventId = 77; // ignored: the store assigns identifiers
    // 0.1F has no exact binary form, so the exact comparison below fails if storing rounds the
    // value, for instance through a short decimal text.
    later.MinTargetHeight = 0.1F;
    later.MaxTargetHeight = 2.25F;
    const auto laterId = store.AddEvent(later);
    const auto earlierId = store.AddEvent(MakeEvent("Earlier", -1, 1));

    EXPECT_NE(laterId, 77);
    EXPECT_NE(laterId, earlierId);
    const auto found = store.FindEvent(laterId);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Name, "Later");
    EXPECT_EQ(found->GroupTargetCount, 6);
    EXPECT_EQ(found->GroupTimeLimit, 300);
    EXPECT_EQ(found->RunTargetLimit, 4);
    EXPECT_EQ(found->RunTimeLimit, 60);
    EXPECT_EQ(found->AreaSize->X, 3.0F);
    EXPECT_EQ(found->AreaSize->Y, 2.0F);
    EXPECT_EQ(found->MinTargetHeight, 0.1F);
    EXPECT_EQ(found->MaxTargetHeight, 2.25F);
    EXPECT_EQ(found->StartTime, later.StartTime);
    EXPECT_EQ(found->EndTime, later.EndTime);
    EXPECT_EQ(found->StartTime.Kind(), Support::DateTimeKind::Utc);
    // An unknown identifier gives an empty result, not an exception.
    EXPECT_FALSE(store.FindEvent(12345));

    const auto all = store.Events();
    ASSERT_EQ(all.size(), 2U);
    // Stored second but starting at -1 against 5, so the order of insertion cannot produce this
    // result.
    EXPECT_EQ(all[0].Name, "Earlier"); // by start time
    EXPECT_EQ(all[1].Name, "Later");
}

TEST(EventStoreTest, TextIsBoundNeverSpliced) {
    EventStore store{":memory:"};
    // Quotes, a closing bracket, a comment marker, a line break and non-ASCII bytes: spliced into
    // a statement, these would end the literal early and run the DROP.
    const std::string hostile = "Bob's '); DROP TABLE events; --\"\n\xE2\x82\xAC";
    const auto eventId = store.AddEvent(MakeEvent(hostile, 0, 1));
    store.AddGroupResult(GroupResultRecord{eventId, hostile + "'; DROP TABLE group_results; --",
                                           12.5F, 6, true, StartTime()});

    // Still one event, so the table was not dropped; the text must also come back byte for byte.
    ASSERT_EQ(store.Events().size(), 1U);
    EXPECT_EQ(store.FindEvent(eventId)->Name, hostile);
    const auto scores = store.HighScores(eventId, 10);
    ASSERT_EQ(scores.size(), 1U);
    EXPECT_EQ(scores[0].GroupName, hostile + "'; DROP TABLE group_results; --");
}

TEST(EventStoreTest, HighScoresAreTheBestSuccessfulGroupsOfTheEvent) {
    EventStore store{":memory:"};
    const auto eventId = store.AddEvent(MakeEvent("Main", 0, 1));
    const auto otherId = store.AddEvent(MakeEvent("Other", 0, 1));
    // Stored slowest first, with times from 120 s down to 10 s, so the ranking has to come from
    // the times and not from the order of insertion.
    for (int i = 12; i >= 1; --i) {
        store.AddGroupResult(
            {eventId, "G" + std::to_string(i), static_cast<float>(i * 10), 6, true, StartTime()});
    }
    // The two fastest times of all, 1 s and 2 s, must not show up: one group failed and the other
    // played another event.
    store.AddGroupResult({eventId, "Failed fast", 1.0F, 2, false, StartTime()});
    store.AddGroupResult({otherId, "Elsewhere", 2.0F, 6, true, StartTime()});
    store.AddGroupResult({eventId, "Tie", 30.0F, 6, true, StartTime()});

    // Thirteen successful groups compete for ten places. "Tie" shares 30 s with G3 and is expected
    // right after it, which pushes G10, G11 and G12 off the list.
    const auto scores = store.HighScores(eventId, 10);
    ASSERT_EQ(scores.size(), 10U);
    const std::vector<std::string> expected{"G1", "G2", "G3", "Tie", "G4",
                                            "G5", "G6", "G7", "G8",  "G9"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(scores[i].GroupName, expected[i]) << "place " << i;
    }
    EXPECT_EQ(scores[0].TotalTimeSeconds, 10.0F);
}

TEST(EventStoreTest, AFileKeepsItsEventsAcrossOpenings) {
    const Testkit::ScratchFolder folder{"event-store"};
    const auto path = folder / "events.db";
    {
        // The inner block destroys the store, so the second one reads what reached the file and
        // not what the first still held.
        EventStore store{path.string()};
        store.AddEvent(MakeEvent("Kept", 0, 1));
    }
    {
        EventStore store{path.string()};
        ASSERT_EQ(store.Events().size(), 1U);
        EXPECT_EQ(store.Events()[0].Name, "Kept");
    }
}

// A file the server may not write: every result would be lost, so the store
// refuses to open it rather than serve without saying so.
TEST(EventStoreTest, ADatabaseThatCannotBeWrittenIsAStoreError) {
    const Testkit::ScratchFolder folder{"event-store-readonly"};
    const auto path = folder / "events.db";
    { EventStore{path.string()}.AddEvent(MakeEvent("Kept", 0, 1)); }
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    // The super-user writes files whatever their mode; the immutable flag stops it too.
    int flags = 0;
    // Opened for reading, which the mode still allows; the descriptor is needed just to get and
    // set the file's flags.
    const int descriptor = ::open(path.c_str(), O_RDONLY);
    bool isImmutable = false;
    if (::geteuid() == 0 && descriptor >= 0 && ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0) {
        // Added to the flags just read, so that the others the file carries stay as they are.
        flags |= FS_IMMUTABLE_FL;
        isImmutable = ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    }
    // For an ordinary user the mode is enough. The super-user needs the flag, which a file system
    // or a lack of privilege may deny; the test then fails openly, since opening would prove
    // nothing.
    if (::geteuid() != 0 || isImmutable) {
        EXPECT_THROW(EventStore{path.string()}, DevServer::StoreError);
    } else {
        ADD_FAILURE() << "cannot make " << path << " read-only for the super-user";
    }
    // The flag has to go first: while it is set, not even the super-user can change the mode or
    // remove the file. The checks above are EXPECTs, which carry on after a failure, so this
    // clean-up is still reached.
    if (isImmutable) {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags);
    }
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    std::filesystem::remove(path);
}

// Another program that holds the write lock: reads go on, a result waits in
// memory and is written once the lock is gone, and nothing waits for long.
TEST(EventStoreTest, ALockHeldElsewhereDelaysResultsWithoutLosingThem) {
    const Testkit::ScratchFolder folder{"event-store-locked"};
    const auto path = folder / "events.db";
    {
        EventStore store{path.string()};
        const std::int32_t eventId = store.AddEvent(MakeEvent("Locked", 0, 1));
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(store.Events().size(), 1U);
        store.AddGroupResult({eventId, "Patient", 12.0F, 6, true, StartTime()});
        EXPECT_EQ(store.PendingCount(), 1U);
        EXPECT_FALSE(store.Retry());
        EXPECT_THROW(store.AddEvent(MakeEvent("Blocked", 0, 1)), DevServer::StoreError);
        // Each statement waits 50 ms at most; a two-second wait per request was the fault.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds{1});

        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        EXPECT_TRUE(store.Retry());
        ASSERT_EQ(store.HighScores(eventId, 10).size(), 1U);
        EXPECT_EQ(store.HighScores(eventId, 10)[0].GroupName, "Patient");
    }
    std::filesystem::remove(path);
}

// Results and group changes that cannot be written when the store closes
// (another program holds the lock to the end) are kept in a file beside the
// database, which the next opening writes and removes.
TEST(EventStoreTest, WhatWaitsAtTheEndIsKeptForTheNextOpening) {
    const Testkit::ScratchFolder folder{"event-store-closing"};
    const auto path = folder / "events.db";
    const auto pendingFile = folder / "events.db.pending";
    std::int32_t eventId = 0;
    sqlite3* other = nullptr;
    {
        EventStore store{path.string()};
        eventId = store.AddEvent(MakeEvent("Busy", 0, 1));
        store.QueueGroup("GONE01", {1, 2, 3});
        ASSERT_TRUE(store.Write());
        ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        for (const char* name : {"First", "Second", "Third"}) {
            store.AddGroupResult({eventId, name, 30.0F, 6, true, StartTime()});
        }
        store.QueueGroup("KEPT01", {4, 5});
        store.QueueGroupRemoval("GONE01");
        EXPECT_EQ(store.HighScores(eventId, 10).size(), 3U); // waiting, yet counted
        EXPECT_EQ(store.Groups().size(), 1U);
    }
    EXPECT_TRUE(std::filesystem::exists(pendingFile));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    std::vector<std::string> log;
    {
        EventStore store{path.string(), [&](const std::string& line) { log.push_back(line); }};
        EXPECT_EQ(store.PendingCount(), 0U);
        EXPECT_FALSE(std::filesystem::exists(pendingFile));
        const auto scores = store.HighScores(eventId, 10);
        ASSERT_EQ(scores.size(), 3U);
        EXPECT_EQ(scores[0].GroupName, "First");
        const auto groups = store.Groups();
        ASSERT_EQ(groups.size(), 1U);
        EXPECT_EQ(groups.at("KEPT01"), (std::vector<std::uint8_t>{4, 5}));
    }
    { EXPECT_EQ(EventStore{path.string()}.HighScores(eventId, 10).size(), 3U); } // once
    EXPECT_FALSE(log.empty());
}

// A disk that fills (here a database that may not grow) is no reason to drop
// a finished game: it waits and is written once there is room.
TEST(EventStoreTest, AFullDiskDelaysResultsWithoutLosingThem) {
    const Testkit::ScratchFolder folder{"event-store-full"};
    const auto path = folder / "events.db";
    EventStore store{path.string()};
    const std::int32_t eventId = store.AddEvent(MakeEvent("Full", 0, 1));
    store.LimitPages(1);                  // no page beyond those it has
    const std::string longName(900, 'x'); // four fill a page
    for (int i = 0; i < 10; ++i) {
        store.AddGroupResult({eventId, longName + std::to_string(i), 30.0F + static_cast<float>(i),
                              6, true, StartTime()});
    }
    EXPECT_GE(store.PendingCount(), 5U); // those beyond the free room
    EXPECT_FALSE(store.Retry());
    store.LimitPages(100000);
    EXPECT_TRUE(store.Retry());
    EXPECT_EQ(store.PendingCount(), 0U);
    EXPECT_EQ(EventStore{path.string()}.HighScores(eventId, 20).size(), 10U);
}

// Rows that another program wrote or the disk damaged: each is left out with
// a log line, and the rest are served.
TEST(EventStoreTest, AnEventRowOutOfRangeIsLeftOutWithOneLine) {
    const Testkit::ScratchFolder folder{"event-store-damaged"};
    const auto path = folder / "events.db";
    std::int32_t goodId = 0;
    {
        EventStore store{path.string()};
        goodId = store.AddEvent(MakeEvent("Good", -1, 1));
        store.AddEvent(MakeEvent("Bad end", -1, 1));
        store.AddEvent(MakeEvent("Bad count", -1, 1));
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "UPDATE events SET end_ms = 9000000000000000 WHERE name = 'Bad end';"
                           "UPDATE events SET group_target_count = 70000 WHERE name = 'Bad count'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);

    std::vector<std::string> log;
    EventStore store{path.string(), [&](const std::string& line) { log.push_back(line); }};
    const auto events = store.Events();
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].EventId, goodId);
    EXPECT_EQ(log.size(), 2U);
    EXPECT_FALSE(store.FindEvent(goodId + 1));
    // The demonstration event is made as if the bad rows were not there.
    EXPECT_NE(DevServer::GameService::EnsureDemoEvent(store, StartTime()), 0);
}

TEST(EventStoreTest, AnUnopenableFileIsAStoreError) {
    // SQLite creates a missing file but not a missing folder, so this path cannot be opened
    // whoever runs the test.
    EXPECT_THROW(EventStore{"/nonexistent-folder/for/sure/devserver.db"}, DevServer::StoreError);
}

} // namespace
} // namespace DevServerTests
