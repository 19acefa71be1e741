#pragma once

#include <optional>
#include <string>
#include <vector>

#include "race/clock.h"
#include "race/data_folder.h"
#include "race/finish_text.h"
#include "race/time_of_day.h"

namespace tavrel {

// For when a write of the race files has failed: the race as it stands, the
// failed change included (the list's `lines` with `edit` made, as the failed
// write would have written them), as a start file and a finish file in the
// usual formats, in a new folder of the data folder (data_folder.h) named after
// the race folder and the clock's time. Both files and the new folder's entry
// are on the disk when this returns; copied into a race folder, they resume
// the race.
//
// Returns the new folder's full path. Throws RaceError naming what failed
// when the copy cannot be written. REQUIRES: data.Present().
std::string WriteEmergencyCopy(const DataFolder& data, Clock& clock, const std::string& raceFolder, TimeOfDay start,
                               const std::vector<std::string>& lines,
                               const std::optional<FinishListEdit>& edit = std::nullopt);

}  // namespace tavrel
