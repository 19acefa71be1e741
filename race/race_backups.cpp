/*
 * Writes given content to the folder under a stamped name, with a suffix sought there unless the
 * caller fixed one.
 */
#include "race/race_backups.h"

#include "race/race_files.h"
#include "race/stamped_name.h"

namespace tavrel {

int RaceFiles::FreeBackupSuffix(const LocalTime& now, std::initializer_list<std::string_view> stems) {
    for (int suffix = 1;; ++suffix) {
        bool free = true;
        // One suffix must suit all the stems: if 1 is taken for one of them, 2 is tried for all.
        for (const std::string_view stem : stems) free = free && !folder_.Identify(BackupFileName(stem, now, suffix));
        if (free) return suffix;
    }
}

std::string RaceFiles::KeepAsBackup(const BackupPlace& place, std::string_view found) {
    // Empty content makes no file and returns an empty name.
    if (found.empty()) return {};
    const LocalTime time = place.time ? *place.time : clock_.Now();
    std::string name =
        BackupFileName(place.stem, time, place.suffix > 0 ? place.suffix : FreeBackupSuffix(time, {place.stem}));
    folder_.Replace(name, found);
    return name;
}

std::string BackupFileName(std::string_view stem, const LocalTime& time, int suffix) {
    return StampedName(stem, time, suffix) + ".txt";
}

}  // namespace tavrel
