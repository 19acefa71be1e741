#pragma once

#include <string>
#include <string_view>

#include "race/clock.h"

namespace tavrel {

// A name kept apart by when it was made: "finish-20261222-093000" for stem
// "finish" on 22 Dec 2026 at 9:30:00, local time. A suffix from 2 on is
// appended ("finish-20261222-093000-2"), for when the name is taken; 1 adds
// nothing. The names of one stem sort by their time.
std::string StampedName(std::string_view stem, const LocalTime& time, int suffix = 1);

}  // namespace tavrel
