#pragma once

#include <string>
#include <string_view>

#include "race/clock.h"

namespace tavrel {

// "finish-20261222-093000.txt" for stem "finish" on 22 Dec 2026 at 9:30:00;
// suffix 2 gives "finish-20261222-093000-2.txt", for when that name is taken.
std::string BackupFileName(std::string_view stem, const LocalTime& time, int suffix = 1);

}  // namespace tavrel
