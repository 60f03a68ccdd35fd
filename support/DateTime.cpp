/*
 * Converts between one tick count, measured from the start of year 1, and calendar fields, Unix
 * time, local time and text. Calendar work goes through two inverse day-number functions that
 * count from 1970, and UNIX_EPOCH_DAYS shifts between that origin and year 1. Zone conversions
 * pass through std::tm, which holds whole seconds, so they add the fraction of a second back
 * afterwards. The constructor refuses ticks outside the calendar, and the field getters rely on
 * that when they use plain division and remainder.
 */
#include "support/DateTime.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <limits>
#include <stdexcept>

namespace Support {

namespace {

// The page's C library has a 32-bit time_t: there, local times convert only
// within 1901 … 2038 (the others are refused as out of range).
#ifndef __EMSCRIPTEN__
static_assert(sizeof(std::time_t) >= 8, "years 1 … 9999 need a 64-bit time_t");
#endif

// Seconds from 0001-01-01T00:00:00 to 1970-01-01T00:00:00.
constexpr std::int64_t UNIX_EPOCH_SECONDS = DateTime::UNIX_EPOCH_MILLISECONDS / 1000;
// Days from 0001-01-01 to 1970-01-01.
constexpr std::int64_t UNIX_EPOCH_DAYS = 719'162;

struct Civil {
    int year;
    int month;
    int day;
};

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm:
// years counted from March so that the leap day ends the year).
constexpr std::int64_t DaysFromCivil(int year, int month, int day) {
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    // Months count from March as 0, and the fraction gives the days before each: April (153 * 1 +
    // 2) / 5 = 31, January (153 * 10 + 2) / 5 = 306.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719'468 is the distance from 0000-03-01 to 1970-01-01: for that date era 4 gives 584'388 and
    // dayOfEra is 135'080, so the result is 0.
    return era * 146'097 + dayOfEra - 719'468;
}

constexpr Civil CivilFromDays(std::int64_t days) {
    days += 719'468;
    // Division truncates toward zero; subtracting 146'096 first makes it round down for negative
    // days, which keeps dayOfEra within 0 … 146'096.
    const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
    const std::int64_t dayOfEra = days - era * 146'097;
    // Takes the leap days out before dividing by 365. Day 1460 closes a leap year: 1460 / 365
    // would give year 4, but (1460 - 1) / 365 gives 3.
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Inverts the month formula: day 306 gives 1532 / 153 = 10, January, and a day of 306 - 306 +
    // 1 = 1. January and February end the March-based year, so the calendar year is one higher.
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

// Ties the written constant to the algorithm: 306 - 719'468 = -719'162.
static_assert(DaysFromCivil(1, 1, 1) == -UNIX_EPOCH_DAYS);

constexpr bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 … 12, since it indexes the table unchecked.
constexpr int DaysInMonth(int year, int month) {
    constexpr int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : DAYS[month - 1];
}

// Local and UTC conversions can step outside the calendar at its two ends;
// they stop at the ends instead of failing, so that any valid value converts.
std::int64_t ClampTicks(std::int64_t ticks) {
    if (ticks < 0) {
        return 0;
    }
    return ticks > DateTime::MAX_TICKS ? DateTime::MAX_TICKS : ticks;
}

std::tm ToTm(std::int64_t ticks) {
    const std::int64_t days = ticks / DateTime::TICKS_PER_DAY;
    const std::int64_t secondOfDay = (ticks % DateTime::TICKS_PER_DAY) / DateTime::TICKS_PER_SECOND;
    const Civil civil = CivilFromDays(days - UNIX_EPOCH_DAYS);
    std::tm fields{};
    fields.tm_year = civil.year - 1900;
    fields.tm_mon = civil.month - 1;
    fields.tm_mday = civil.day;
    fields.tm_hour = static_cast<int>(secondOfDay / 3600);
    fields.tm_min = static_cast<int>(secondOfDay / 60 % 60);
    fields.tm_sec = static_cast<int>(secondOfDay % 60);
    fields.tm_isdst = -1;
    return fields;
}

// The result may lie outside the calendar: five hours west of UTC, tick 0 becomes 0000-12-31T19:00
// and gives -180'000'000'000, which ToLocalTime clamps to 0.
std::int64_t TicksFromTm(const std::tm& fields) {
    const std::int64_t days =
        DaysFromCivil(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday);
    const std::int64_t seconds = (days + UNIX_EPOCH_DAYS) * 86'400 + fields.tm_hour * 3600 +
                                 fields.tm_min * 60 + fields.tm_sec;
    return seconds * DateTime::TICKS_PER_SECOND;
}

} // namespace

DateTime::DateTime(std::int64_t ticks, DateTimeKind kind)
    : ticks(ticks)
    , kind(kind) {
    if (ticks < 0 || ticks > MAX_TICKS) {
        throw std::out_of_range("DateTime ticks out of range: " + std::to_string(ticks));
    }
}

bool DateTime::IsValidCivil(int year, int month, int day, int hour, int minute, int second,
                            int millisecond) {
    // The month is tested before DaysInMonth uses it as an index.
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 &&
           minute <= 59 && second >= 0 && second <= 59 && millisecond >= 0 && millisecond <= 999;
}

DateTime DateTime::FromCivil(int year, int month, int day, int hour, int minute, int second,
                             int millisecond, DateTimeKind kind) {
    if (!IsValidCivil(year, month, day, hour, minute, second, millisecond)) {
        char text[96];
        std::snprintf(text, sizeof text, "Invalid date-time %d-%d-%d %d:%d:%d.%d", year, month, day,
                      hour, minute, second, millisecond);
        throw std::out_of_range(text);
    }
    const std::int64_t days = DaysFromCivil(year, month, day) + UNIX_EPOCH_DAYS;
    // For 1970-01-01 this is 719'162 * 86'400 = 62'135'596'800, the same as UNIX_EPOCH_SECONDS.
    const std::int64_t seconds = days * 86'400 + hour * 3600 + minute * 60 + second;
    return DateTime(seconds * TICKS_PER_SECOND + millisecond * TICKS_PER_MILLISECOND, kind);
}

DateTime DateTime::FromUnixMilliseconds(std::int64_t milliseconds) {
    // Checking first keeps the sum and product below from overflowing. The largest accepted input
    // lands 9'999 ticks below MAX_TICKS.
    if (milliseconds < MIN_UNIX_MILLISECONDS || milliseconds > MAX_UNIX_MILLISECONDS) {
        throw std::out_of_range("Unix milliseconds out of range: " + std::to_string(milliseconds));
    }
    return DateTime((milliseconds + UNIX_EPOCH_MILLISECONDS) * TICKS_PER_MILLISECOND,
                    DateTimeKind::Utc);
}

DateTime DateTime::UtcNow() {
    const auto sinceEpoch =
        std::chrono::duration_cast<TimeSpan>(std::chrono::system_clock::now().time_since_epoch());
    return DateTime(sinceEpoch.count() + UNIX_EPOCH_SECONDS * TICKS_PER_SECOND, DateTimeKind::Utc);
}

DateTime DateTime::Now() {
    return UtcNow().ToLocalTime();
}

DateTime DateTime::ToUniversalTime() const {
    if (kind == DateTimeKind::Utc) {
        return *this;
    }
    // mktime reads TZ itself; tm_isdst = -1 lets it decide whether daylight
    // saving time applies to the wall-clock time.
    std::tm fields = ToTm(ticks);
    errno = 0;
    const std::time_t utcSeconds = std::mktime(&fields);
    // -1 is also the valid answer for 1969-12-31T23:59:59 UTC, so it counts as a failure only
    // together with errno.
    if (utcSeconds == static_cast<std::time_t>(-1) && errno != 0) {
        throw std::out_of_range("Local time cannot be converted: " + ToIsoString());
    }
    const std::int64_t utcTicks =
        (static_cast<std::int64_t>(utcSeconds) + UNIX_EPOCH_SECONDS) * TICKS_PER_SECOND +
        ticks % TICKS_PER_SECOND;
    return DateTime(ClampTicks(utcTicks), DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime() const {
    if (kind == DateTimeKind::Local) {
        return *this;
    }
    // localtime_r need not read TZ again; tzset makes a changed TZ count.
    tzset();
    const std::int64_t seconds = ticks / TICKS_PER_SECOND - UNIX_EPOCH_SECONDS;
    const auto utcSeconds = static_cast<std::time_t>(seconds);
    std::tm fields{};
    // The round trip through time_t detects a value that a 32-bit type cannot hold, and the short
    // circuit then keeps localtime_r from seeing the altered number.
    if (static_cast<std::int64_t>(utcSeconds) != seconds ||
        localtime_r(&utcSeconds, &fields) == nullptr) {
        throw std::out_of_range("UTC time cannot be converted: " + ToIsoString());
    }
    return DateTime(ClampTicks(TicksFromTm(fields) + ticks % TICKS_PER_SECOND),
                    DateTimeKind::Local);
}

// One tick before 1970 gives -1, not 0, because the division runs while the count is still
// measured from year 1.
std::int64_t DateTime::ToUnixMilliseconds() const {
    // Ticks are never negative, so integer division cuts toward the past.
    return ToUniversalTime().ticks / TICKS_PER_MILLISECOND - UNIX_EPOCH_MILLISECONDS;
}

int DateTime::Year() const {
    return CivilFromDays(ticks / TICKS_PER_DAY - UNIX_EPOCH_DAYS).year;
}

int DateTime::Month() const {
    return CivilFromDays(ticks / TICKS_PER_DAY - UNIX_EPOCH_DAYS).month;
}

int DateTime::Day() const {
    return CivilFromDays(ticks / TICKS_PER_DAY - UNIX_EPOCH_DAYS).day;
}

int DateTime::Hour() const {
    return static_cast<int>(ticks % TICKS_PER_DAY / (3600 * TICKS_PER_SECOND));
}

int DateTime::Minute() const {
    return static_cast<int>(ticks / (60 * TICKS_PER_SECOND) % 60);
}

int DateTime::Second() const {
    return static_cast<int>(ticks / TICKS_PER_SECOND % 60);
}

int DateTime::Millisecond() const {
    return static_cast<int>(ticks / TICKS_PER_MILLISECOND % 1000);
}

// The + 1 makes Sunday 0. For 1970-01-01, 719'163 % 7 = 4, a Thursday.
int DateTime::DayOfWeek() const {
    // 0001-01-01 was a Monday.
    return static_cast<int>((ticks / TICKS_PER_DAY + 1) % 7);
}

DateTime DateTime::operator+(TimeSpan span) const {
    const std::int64_t delta = span.count();
    // Compares against the remaining room instead of adding first, so a large positive span cannot
    // overflow the sum: at MAX_TICKS a span of 1 already fails.
    if ((delta > 0 && ticks > MAX_TICKS - delta) || (delta < 0 && ticks < -delta)) {
        throw std::out_of_range("DateTime arithmetic leaves the calendar range");
    }
    return DateTime(ticks + delta, kind);
}

DateTime DateTime::operator-(TimeSpan span) const {
    // The smallest 64-bit value has no positive counterpart, so negating it below would overflow.
    if (span.count() == std::numeric_limits<std::int64_t>::min()) {
        throw std::out_of_range("DateTime arithmetic leaves the calendar range");
    }
    return *this + TimeSpan{-span.count()};
}

// Ticks below a millisecond are cut, not rounded. Both zone conversions use this text in their
// errors, so it must not convert anything itself.
std::string DateTime::ToIsoString() const {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%s", Year(), Month(), Day(),
                  Hour(), Minute(), Second(), Millisecond(), kind == DateTimeKind::Utc ? "Z" : "");
    return text;
}

} // namespace Support
