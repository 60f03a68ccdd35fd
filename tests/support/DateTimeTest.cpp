/*
 * Checks calendar dates stored as ticks, their text form and their conversion to Unix time and
 * between local time and UTC. Tables of cases pair dates with numbers that can be worked out by
 * hand, with the weight on the ends of the range, leap years and times before 1970. Tests that
 * depend on the time zone set one through ScopedTimeZone, so the results do not follow the zone of
 * the machine.
 */
#include "support/DateTime.h"

#include "testkit/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>

using Support::DateTime;
using Support::DateTimeKind;
using Support::TimeSpan;

namespace {

using Testkit::ScopedTimeZone;

// A POSIX zone rule, where the sign counts westward: CET-1 is one hour east of UTC. Summer time
// runs from the last Sunday in March to the last Sunday in October, ending at 3:00.
constexpr const char* CENTRAL_EUROPE = "CET-1CEST,M3.5.0,M10.5.0/3";

} // namespace

TEST(DateTimeTest, CivilFieldsAndIsoText) {
    struct Case {
        int year, month, day, hour, minute, second, millisecond;
        DateTimeKind kind;
        const char* iso;
        int dayOfWeek;
    };
    // Only the Utc dates end in "Z"; Local and Unspecified carry no mark. Days of the week count
    // from Sunday as 0, so the Thursday 1970-01-01 is 4.
    const Case cases[] = {
        {1, 1, 1, 0, 0, 0, 0, DateTimeKind::Unspecified, "0001-01-01T00:00:00.000", 1},
        {1970, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc, "1970-01-01T00:00:00.000Z", 4},
        {2000, 2, 29, 23, 59, 59, 999, DateTimeKind::Local, "2000-02-29T23:59:59.999", 2},
        {2024, 3, 1, 12, 0, 0, 5, DateTimeKind::Utc, "2024-03-01T12:00:00.005Z", 5},
        {9999, 12, 31, 23, 59, 59, 999, DateTimeKind::Utc, "9999-12-31T23:59:59.999Z", 5},
    };
    for (const Case& c : cases) {
        const DateTime value = DateTime::FromCivil(c.year, c.month, c.day, c.hour, c.minute,
                                                   c.second, c.millisecond, c.kind);
        SCOPED_TRACE(c.iso);
        EXPECT_EQ(value.ToIsoString(), c.iso);
        EXPECT_EQ(value.Year(), c.year);
        EXPECT_EQ(value.Month(), c.month);
        EXPECT_EQ(value.Day(), c.day);
        EXPECT_EQ(value.Hour(), c.hour);
        EXPECT_EQ(value.Minute(), c.minute);
        EXPECT_EQ(value.Second(), c.second);
        EXPECT_EQ(value.Millisecond(), c.millisecond);
        EXPECT_EQ(value.DayOfWeek(), c.dayOfWeek);
        EXPECT_EQ(value.Kind(), c.kind);
    }
}

TEST(DateTimeTest, InvalidFieldsAndRangesFail) {
    EXPECT_THROW(DateTime::FromCivil(2023, 2, 29), std::out_of_range);
    // 1900 is divisible by 100 but not by 400, so it is no leap year, unlike 2000 in the test
    // above.
    EXPECT_THROW(DateTime::FromCivil(1900, 2, 29), std::out_of_range);
    EXPECT_THROW(DateTime::FromCivil(0, 1, 1), std::out_of_range);
    EXPECT_THROW(DateTime::FromCivil(10000, 1, 1), std::out_of_range);
    EXPECT_THROW(DateTime::FromCivil(2024, 13, 1), std::out_of_range);
    EXPECT_THROW(DateTime::FromCivil(2024, 4, 31), std::out_of_range);
    EXPECT_THROW(DateTime::FromCivil(2024, 1, 1, 24), std::out_of_range);
    EXPECT_THROW(DateTime::FromCivil(2024, 1, 1, 0, 0, 0, 1000), std::out_of_range);
    EXPECT_THROW(DateTime(-1), std::out_of_range);
    EXPECT_THROW(DateTime(DateTime::MAX_TICKS + 1), std::out_of_range);
    EXPECT_THROW(DateTime::FromUnixMilliseconds(DateTime::MAX_UNIX_MILLISECONDS + 1),
                 std::out_of_range);
    EXPECT_THROW(DateTime::FromUnixMilliseconds(DateTime::MIN_UNIX_MILLISECONDS - 1),
                 std::out_of_range);
    // Arithmetic is checked like construction: one tick past either end throws instead of
    // wrapping.
    EXPECT_THROW(DateTime(DateTime::MAX_TICKS) + TimeSpan{1}, std::out_of_range);
    EXPECT_THROW(DateTime(0) - TimeSpan{1}, std::out_of_range);
    // Tick 0 itself is still valid, so a sum may land exactly on the lower end.
    EXPECT_EQ((DateTime(10) + TimeSpan{-10}).Ticks(), 0);
}

TEST(DateTimeTest, UnixMillisecondsCutTowardThePast) {
    // The epoch constant is in milliseconds, and 10,000 ticks make one.
    const std::int64_t epochTicks = DateTime::UNIX_EPOCH_MILLISECONDS * 10'000;
    struct Case {
        std::int64_t ticks;
        std::int64_t milliseconds;
    };
    // Rounds down, not toward zero: half a millisecond before the epoch is -1, where plain integer
    // division of -5,000 by 10,000 would give 0. In the same way 10,001 ticks before it give -2,
    // while 9,999 ticks after it still give 0.
    const Case cases[] = {
        {epochTicks, 0},
        {epochTicks - 5'000, -1}, // 1969-12-31T23:59:59.9995Z
        {epochTicks - 10'000, -1},
        {epochTicks - 10'001, -2},
        {epochTicks + 9'999, 0},
        {0, DateTime::MIN_UNIX_MILLISECONDS},
        {DateTime::MAX_TICKS, DateTime::MAX_UNIX_MILLISECONDS},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateTime(c.ticks, DateTimeKind::Utc).ToUnixMilliseconds(), c.milliseconds)
            << c.ticks;
    }
    const DateTime back = DateTime::FromUnixMilliseconds(1'709'290'800'000);
    EXPECT_EQ(back.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(back.ToIsoString(), "2024-03-01T11:00:00.000Z");
}

TEST(DateTimeTest, LocalTimeFollowsTheZoneAndItsSummerTime) {
    const ScopedTimeZone zone{CENTRAL_EUROPE};
    struct Case {
        DateTime local;
        std::int64_t utcMilliseconds;
    };
    // Noon on 1 March is 11:00 UTC, the same instant that the previous test reads back from this
    // number. An Unspecified date is converted as local time. Noon on 1 July is 10:00 UTC.
    const Case cases[] = {
        {DateTime::FromCivil(2024, 3, 1, 12, 0, 0, 0, DateTimeKind::Local), 1'709'290'800'000},
        {DateTime::FromCivil(2024, 3, 1, 12, 0, 0, 0, DateTimeKind::Unspecified),
         1'709'290'800'000},
        // Summer time: UTC+2.
        {DateTime::FromCivil(2024, 7, 1, 12, 0, 0, 0, DateTimeKind::Local), 1'719'828'000'000},
        {DateTime::FromCivil(1970, 1, 1, 1, 0, 0, 0, DateTimeKind::Local), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.local.ToUnixMilliseconds(), c.utcMilliseconds) << c.local.ToIsoString();
    }

    // The sub-second part survives both directions.
    const DateTime local{DateTime::FromCivil(2024, 3, 1, 12, 0, 0, 0, DateTimeKind::Local).Ticks() +
                             1'234'567,
                         DateTimeKind::Local};
    const DateTime utc = local.ToUniversalTime();
    EXPECT_EQ(utc.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(local.Ticks() - utc.Ticks(), 3600 * DateTime::TICKS_PER_SECOND);
    const DateTime again = utc.ToLocalTime();
    EXPECT_EQ(again.Kind(), DateTimeKind::Local);
    EXPECT_EQ(again.Ticks(), local.Ticks());
    // Converting to the kind a date already has must not shift it a second time.
    EXPECT_EQ(utc.ToUniversalTime().Ticks(), utc.Ticks());
    EXPECT_EQ(again.ToLocalTime().Ticks(), again.Ticks());
}

TEST(DateTimeTest, ConversionsStopAtTheCalendarEnds) {
    const ScopedTimeZone zone{"UTC-5"}; // five hours east of UTC
    // Five hours before tick 0 lies outside the calendar, so the conversion stops at the end of
    // the range, where the operators + and - throw. The same holds for the last tick, moved five
    // hours forward.
    EXPECT_EQ(DateTime(0, DateTimeKind::Local).ToUniversalTime().Ticks(), 0);
    EXPECT_EQ(DateTime(DateTime::MAX_TICKS, DateTimeKind::Utc).ToLocalTime().Ticks(),
              DateTime::MAX_TICKS);
}

TEST(DateTimeTest, ChangedZoneCountsAtTheNextConversion) {
    const DateTime noon = DateTime::FromCivil(2024, 1, 15, 12, 0, 0, 0, DateTimeKind::Utc);
    {
        const ScopedTimeZone zone{"UTC0"};
        EXPECT_EQ(noon.ToLocalTime().Hour(), 12);
    }
    {
        // Five hours west of UTC, so the same noon now reads 7. A conversion that kept the zone of
        // the first block would still give 12.
        const ScopedTimeZone zone{"EST5"};
        EXPECT_EQ(noon.ToLocalTime().Hour(), 7);
    }
}

TEST(DateTimeTest, NowIsCloseToUtcNow) {
    // With local time equal to UTC, the difference below is just the time between the two calls.
    const ScopedTimeZone zone{"UTC0"};
    const DateTime utc = DateTime::UtcNow();
    const DateTime local = DateTime::Now();
    EXPECT_EQ(utc.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(local.Kind(), DateTimeKind::Local);
    EXPECT_GE(utc.Year(), 2024);
    // The minute of tolerance leaves room for a slow machine, yet is far below an hour, so a
    // wrongly applied zone offset would still be caught.
    EXPECT_LT(std::llabs((local - utc).count()), 60 * DateTime::TICKS_PER_SECOND);
}
