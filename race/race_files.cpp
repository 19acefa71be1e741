#include "race/race_files.h"

#include <utility>

#include "race/race_error.h"

namespace tavrel {

RaceFiles::RaceFiles(FileSystem& fs, Clock& clock, std::string raceFolder)
    : folder_(fs, std::move(raceFolder)), clock_(clock) {}

void RaceFiles::RemoveStaleTemporary() { folder_.RemoveStaleTemporary(); }

void RaceFiles::EnsureStartFile() { Ensure(kStartFileName); }
void RaceFiles::EnsureFinishFile() { Ensure(kFinishFileName); }

void RaceFiles::Ensure(std::string_view name) {
    // Only a missing file is created: one that exists but cannot be read is
    // an error, never silently emptied.
    std::string content;
    if (!folder_.Read(name, content)) folder_.CreateEmpty(name);
}

bool RaceFiles::StartFileUnchanged() { return Unchanged(kStartFileName, start_.identity); }
bool RaceFiles::FinishFileUnchanged() { return Unchanged(kFinishFileName, finish_.identity); }

bool RaceFiles::Unchanged(std::string_view name, const std::optional<FileSystem::Identity>& identity) {
    if (!identity) return false;
    try {
        return folder_.Identify(name) == identity;
    } catch (const RaceError&) {
        return false;
    }
}

std::optional<std::string> RaceFiles::ChangedContent(std::string_view name,
                                                     const std::optional<FileSystem::Identity>& identity) {
    const std::optional<FileSystem::Identity> now = folder_.Identify(name);
    if (identity && now == identity) return std::nullopt;
    std::string found;
    if (now && !folder_.Read(name, found)) found.clear();
    return found;
}

std::vector<std::string> RaceFiles::ResetRaceFiles(const LocalTime& now) {
    // A finish file that cannot be read fails the reset before anything changed.
    std::string finish;
    folder_.Read(kFinishFileName, finish);
    // One suffix for both, so that the two backups of one race pair up.
    const int suffix = FreeBackupSuffix(now, {kStartStem, kFinishStem});
    std::vector<std::string> backups;
    std::string start;
    if (folder_.Read(kStartFileName, start)) {
        if (std::string backup = KeepAsBackup({kStartStem, now, suffix}, start); !backup.empty()) {
            backups.push_back(std::move(backup));
        }
    }
    // The start goes first: a reset cut short by a crash then leaves a race
    // not started, whose finish file the next reset or START keeps, never a
    // started race without its finishes.
    std::string empty;
    folder_.Replace(kStartFileName, empty);
    Remember(kStartFileName, start_, empty);
    if (std::string backup = ReplaceFinish({}, {kFinishStem, now, suffix}); !backup.empty()) {
        backups.push_back(std::move(backup));
    }
    return backups;
}

}  // namespace tavrel
