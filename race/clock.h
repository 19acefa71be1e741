#pragma once

#include "race/time_of_day.h"

namespace tavrel {

// A reading of the local wall clock, to the whole second.
struct LocalTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    TimeOfDay timeOfDay = 0;
};

// The local wall clock, as a port so that tests can set the time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime Now() = 0;
};

}  // namespace tavrel
