#pragma once

#include <string>
#include <system_error>

#include "race/clock.h"
#include "race/file_system.h"
#include "race/system_facts.h"

namespace tavrel {

// The user's data folder as the race record uses it, with the file system
// that reaches it. Without either (an empty path: the environment names no
// folder) there is none, so no journal is kept and no emergency copy can be
// made.
struct DataFolder {
    FileSystem* fs = nullptr;
    std::string path;

    // Whether there is a folder to write the journal and emergency copies in.
    bool Present() const { return fs != nullptr && !path.empty(); }
};

// The user's data folder for this program, which may not exist yet:
// $XDG_DATA_HOME/tavrel, else ~/.local/share/tavrel (each taken only as an
// absolute path); on Windows (SystemFacts::Kind) %LOCALAPPDATA%\tavrel.
// Empty when the environment names none.
std::string DataFolderPath(SystemFacts& system);

// What the program keeps in the user's data folder, per race folder: the
// journal of the race and, after a failed write of the race files, the
// emergency copies. Their names come from the race folder's full path, so
// that two folders never share them and the same folder always finds its own:
//
//   journaal-<folder>-<hash>.txt                     the journal
//   noodkopie-<folder>-<hash>-YYYYMMDD-HHMMSS/        an emergency copy
//
// <folder> is the race folder's last name with every character other than
// ASCII letters, digits, '-', '_' and '.' written as '_' (at most 40 of
// them); <hash> is eight hexadecimal digits of a hash of the full path
// (trailing separators left off), the same on every run and every platform.

// "wedstrijd_Gent-1a2b3c4d" for "/home/op/wedstrijd Gent".
std::string RaceFolderStem(const std::string& raceFolder);

// "journaal-wedstrijd_Gent-1a2b3c4d.txt".
std::string JournalFileName(const std::string& raceFolder);

// "noodkopie-wedstrijd_Gent-1a2b3c4d-20261222-093000" for 22 Dec 2026 at
// 9:30:00; suffix 2 appends "-2", for when that name is taken.
std::string EmergencyFolderName(const std::string& raceFolder, const LocalTime& time, int suffix = 1);

}  // namespace tavrel
