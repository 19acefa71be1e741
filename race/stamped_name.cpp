#include "race/stamped_name.h"

#include <cstdio>

namespace tavrel {

std::string StampedName(std::string_view stem, const LocalTime& time, int suffix) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "-%04d%02d%02d-%02d%02d%02d", time.year, time.month, time.day,
                  time.timeOfDay / 3600, time.timeOfDay / 60 % 60, time.timeOfDay % 60);
    std::string name = std::string(stem) + stamp;
    if (suffix > 1) name += '-' + std::to_string(suffix);
    return name;
}

}  // namespace tavrel
