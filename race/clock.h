#pragma once

#include <chrono>
#include <cstdint>

#include "race/time_of_day.h"

namespace tavrel {

// A reading of the local wall clock: the date, the whole second of the day,
// how far into that second, and how far local time was ahead of UTC then
// (negative west of Greenwich), so that the reading names one moment
// whatever the time zone or daylight saving time does later.
struct LocalTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    TimeOfDay timeOfDay = 0;
    int nanoseconds = 0;  // 0..999'999'999
    int utcOffset = 0;    // seconds
};

// The days from 1 January 1970 to the date (negative before it), in the
// proleptic Gregorian calendar.
constexpr std::int64_t DaysSinceEpoch(int year, int month, int day) {
    const int y = month <= 2 ? year - 1 : year;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return std::int64_t{era} * 146097 + dayOfEra - 719468;
}

// The reading's whole seconds on the local clock, counted from 1970-01-01
// 00:00:00 local time: what it reads, daylight saving time included.
constexpr std::int64_t LocalSeconds(const LocalTime& time) {
    return DaysSinceEpoch(time.year, time.month, time.day) * kSecondsPerDay + time.timeOfDay;
}

// The moment of the reading's whole second, in seconds since 1970-01-01
// 00:00:00 UTC.
constexpr std::int64_t UtcSeconds(const LocalTime& time) { return LocalSeconds(time) - time.utcOffset; }

// The local date and time of day `seconds` after 1970-01-01 00:00:00 local
// time (LocalSeconds' inverse), with the given fraction and offset.
constexpr LocalTime LocalTimeAt(std::int64_t seconds, int nanoseconds = 0, int utcOffset = 0) {
    std::int64_t days = seconds / kSecondsPerDay;
    if (seconds % kSecondsPerDay < 0) --days;
    // The civil date of a day count, the inverse of DaysSinceEpoch.
    const std::int64_t shifted = days + 719468;
    const std::int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const std::int64_t dayOfEra = shifted - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    LocalTime time;
    time.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    time.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    time.year = static_cast<int>(yearOfEra + era * 400 + (time.month <= 2 ? 1 : 0));
    time.timeOfDay = static_cast<TimeOfDay>(seconds - days * kSecondsPerDay);
    time.nanoseconds = nanoseconds;
    time.utcOffset = utcOffset;
    return time;
}

// The local wall clock, as a port so that tests can set the time. It may
// jump either way: a change of daylight saving time, a time synchronisation,
// an operator setting the clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime Now() = 0;
};

// A moment on a monotonic clock: the time since a moment that stays fixed
// while the program runs (the system's start, say).
using MonotonicTime = std::chrono::nanoseconds;

// A clock that only moves forward, at the pace of real time, whatever the
// wall clock or the time zone does; a port so that tests can set it.
class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual MonotonicTime Now() = 0;
};

}  // namespace tavrel
