#pragma once

#include <chrono>

#include "race/time_of_day.h"

namespace tavrel {

// A reading of the local wall clock: the date, the whole second of the day,
// and how far into that second.
struct LocalTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    TimeOfDay timeOfDay = 0;
    int nanoseconds = 0;  // 0..999'999'999
};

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
