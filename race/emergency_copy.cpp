#include "race/emergency_copy.h"

#include "race/failure_reason.h"
#include "race/race_error.h"
#include "race/race_files.h"

namespace tavrel {

std::string WriteEmergencyCopy(const DataFolder& data, Clock& clock, const std::string& raceFolder, TimeOfDay start,
                               const std::vector<std::string>& lines, const std::optional<FinishListEdit>& edit) {
    FileSystem& fs = *data.fs;
    const LocalTime now = clock.Now();
    if (const std::error_code error = MakeDirectories(fs, data.path)) {
        throw RaceError("Aanmaken van " + data.path + " is mislukt: " + FailureReason(error));
    }
    std::string folder = JoinPath(data.path, EmergencyFolderName(raceFolder, now));
    for (int suffix = 2; fs.Exists(folder); ++suffix) {
        folder = JoinPath(data.path, EmergencyFolderName(raceFolder, now, suffix));
    }
    if (const std::error_code error = MakeDirectories(fs, folder)) {
        throw RaceError("Aanmaken van " + folder + " is mislukt: " + FailureReason(error));
    }
    RaceFiles copy(fs, clock, folder);
    copy.WriteStart(start);
    if (edit) {
        copy.SaveFinishList(lines, *edit);
    } else {
        copy.SaveFinishList(lines);
    }
    return folder;
}

}  // namespace tavrel
