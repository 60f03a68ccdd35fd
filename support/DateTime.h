#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace Support {

// A span of time in 100-nanosecond ticks.
using TimeSpan = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

enum class DateTimeKind { Unspecified, Utc, Local };

// A calendar date and time as 100-nanosecond ticks since 0001-01-01T00:00:00
// (proleptic Gregorian), with a marker telling whether the ticks count UTC,
// local wall-clock time or an unmarked wall-clock time. Local and unmarked
// values are converted through the process's time zone (TZ), read at the time
// of each conversion.
class DateTime {
public:
    static constexpr std::int64_t TICKS_PER_MILLISECOND = 10'000;
    static constexpr std::int64_t TICKS_PER_SECOND = 10'000'000;
    static constexpr std::int64_t TICKS_PER_DAY = 864'000'000'000;
    static constexpr std::int64_t MAX_TICKS =
        3'155'378'975'999'999'999; // 9999-12-31T23:59:59.9999999
    // Milliseconds from 0001-01-01 to the Unix epoch.
    static constexpr std::int64_t UNIX_EPOCH_MILLISECONDS = 62'135'596'800'000;
    static constexpr std::int64_t MIN_UNIX_MILLISECONDS = -UNIX_EPOCH_MILLISECONDS;
    static constexpr std::int64_t MAX_UNIX_MILLISECONDS = 253'402'300'799'999;

    // 0001-01-01T00:00:00, unmarked.
    constexpr DateTime() = default;
    // Fails with std::out_of_range outside 0 … MAX_TICKS.
    explicit DateTime(std::int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);

    // Whether every field lies inside its calendar range (the day inside its
    // month, years 1 … 9999).
    static bool IsValidCivil(int year, int month, int day, int hour = 0, int minute = 0,
                             int second = 0, int millisecond = 0);
    // Fails with std::out_of_range for a field outside its calendar range.
    static DateTime FromCivil(int year, int month, int day, int hour = 0, int minute = 0,
                              int second = 0, int millisecond = 0,
                              DateTimeKind kind = DateTimeKind::Unspecified);
    // The instant `milliseconds` after the Unix epoch, marked UTC; fails with
    // std::out_of_range outside MIN_UNIX_MILLISECONDS … MAX_UNIX_MILLISECONDS.
    static DateTime FromUnixMilliseconds(std::int64_t milliseconds);
    static DateTime UtcNow();
    static DateTime Now(); // local wall-clock time, marked Local

    std::int64_t Ticks() const { return ticks; }
    DateTimeKind Kind() const { return kind; }

    // Utc values are returned unchanged; Local and Unspecified ones are taken as
    // wall-clock time of the local zone.
    DateTime ToUniversalTime() const;
    // Local values are returned unchanged; Utc and Unspecified ones are taken as UTC.
    DateTime ToLocalTime() const;
    // Whole milliseconds since the Unix epoch of the UTC instant, sub-millisecond
    // parts cut toward the past.
    std::int64_t ToUnixMilliseconds() const;

    int Year() const;
    int Month() const;       // 1 … 12
    int Day() const;         // 1 … 31
    int Hour() const;        // 0 … 23
    int Minute() const;      // 0 … 59
    int Second() const;      // 0 … 59
    int Millisecond() const; // 0 … 999
    int DayOfWeek() const;   // 0 = Sunday

    // Fails with std::out_of_range when the result leaves the calendar range.
    DateTime operator+(TimeSpan span) const;
    DateTime operator-(TimeSpan span) const;
    TimeSpan operator-(const DateTime& other) const { return TimeSpan{ticks - other.ticks}; }

    // Comparisons look at the ticks alone, not at the marker.
    friend bool operator==(const DateTime& a, const DateTime& b) { return a.ticks == b.ticks; }
    friend auto operator<=>(const DateTime& a, const DateTime& b) { return a.ticks <=> b.ticks; }

    // "YYYY-MM-DDTHH:MM:SS.mmm" of the ticks as they stand, followed by "Z"
    // for UTC values.
    std::string ToIsoString() const;

private:
    std::int64_t ticks{0};
    DateTimeKind kind{DateTimeKind::Unspecified};
};

} // namespace Support
