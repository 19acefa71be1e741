#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// A time of day: whole seconds since local midnight, 0..86399.
using TimeOfDay = int;

constexpr int kSecondsPerDay = 24 * 60 * 60;

// H:MM:SS, hours without a leading zero: 0:05:07, 9:59:59, 14:05:07.
// Used for times of day and race times alike; a race time of 10 hours or
// more simply has more hour digits. REQUIRES: seconds >= 0.
std::string TimeText(int seconds);

// Reads a time of day written as H:MM:SS or HH:MM:SS (hours 0-23, minutes and
// seconds 00-59); trailing spaces and a trailing CR are tolerated. Anything
// else gives nothing.
std::optional<TimeOfDay> ParseTimeOfDay(std::string_view text);

// Reads a race time as TimeText writes it: H:MM:SS with one to five hour
// digits, minutes and seconds 00-59, nothing before or after. Anything else
// gives nothing.
std::optional<int> ParseRaceTime(std::string_view text);

// The race time from start to now. A race that runs past midnight counts on
// into the next day instead of turning negative.
int RaceTime(TimeOfDay start, TimeOfDay now);

}  // namespace tavrel
