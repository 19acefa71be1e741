#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "race/clock.h"
#include "race/durable_folder.h"
#include "race/file_system.h"
#include "race/finish_file_text.h"
#include "race/finish_save.h"
#include "race/finish_text.h"
#include "race/race_backups.h"
#include "race/time_of_day.h"

namespace tavrel {

// The two race files in the program's directory, which carry a race across
// restarts and hand on its result:
//
//   start.txt   empty while no race has started, else the start time: "9:30:00" CR LF
//   finish.txt  one finish line per line, in list order, each + CR LF
//
// Every operation opens, uses and closes its file within the call, and every
// change is on the disk when the call returns. Any failure throws RaceError
// naming the file and the reason; the file then keeps its old content.
//
// After every change a race file holds exactly what the program meant it to
// hold, whatever happened to it in between. Before each change the file is
// compared with the one the program last read or wrote (its size, which file
// it is, its time stamp). One that is gone or changed by someone else is
// replaced whole; first, when it holds anything the program did not write
// (it is not empty and not the start of what was last written), it is kept
// as "finish-YYYYMMDD-HHMMSS.txt" or "start-YYYYMMDD-HHMMSS.txt", under the
// time of the clock. A suffix -2, -3, ... keeps a backup from overwriting
// another.
//
// Its parts, each in a file of its own: what both files share
// (race_files.cpp), the start file (start_file.cpp), the finish file's
// reading, saves and replacement (finish_file.cpp, with the decision of
// finish_save.h and the reading of its text of finish_file_text.h), and the
// backups (race_backups.cpp).
class RaceFiles {
public:
    static constexpr std::string_view kStartFileName = "start.txt";
    static constexpr std::string_view kFinishFileName = "finish.txt";

    RaceFiles(FileSystem& fs, Clock& clock, std::string raceFolder);

    // Removes a temporary file left behind by a crash.
    void RemoveStaleTemporary();

    // Create the file empty when it does not exist; an existing file is kept
    // as it is, even one that cannot be read.
    void EnsureStartFile();
    void EnsureFinishFile();

    // Empties the start file, then the finish file. Each that is not empty is
    // first kept as a backup, both under the time `now` and the same suffix:
    // "start-20261222-093000.txt" beside "finish-20261222-093000.txt".
    // Returns the backups' file names, none when both files were empty.
    std::vector<std::string> ResetRaceFiles(const LocalTime& now);

    // Keeps a finish file that holds lines as a backup (under the time `now`)
    // and empties it; an empty finish file is left alone. Returns the
    // backup's file name, empty when none was made.
    std::string SetAsideFinishFile(const LocalTime& now);

    // The finish file becomes `lines`, each + CR LF, whatever it held: the
    // file as it is now, when it is not empty, is first kept as
    // "<backupStem>-YYYYMMDD-HHMMSS.txt" under the time `now` (a suffix -2,
    // -3, ... when that name is taken). Returns the backup's file name, empty
    // when none was made. The file is then known as the list's text, so that
    // the next finish saved after these lines is an append. Throws RaceError
    // as every write does; a failed backup leaves the file as it was.
    std::string ReplaceFinishFile(std::span<const std::string> lines, std::string_view backupStem,
                                  const LocalTime& now);

    // Nothing for an empty start file, else the start time it holds. Throws
    // when the file is missing or its first line is not a time of day,
    // showing the text found and what the operator can do. A file saved as
    // UTF-16 (Utf16Text) is read as its text.
    std::optional<TimeOfDay> ReadStart();
    void WriteStart(TimeOfDay start);

    // The finish file becomes the list, each line + CR LF, or the list with
    // `edit` made (FinishText(lines, &edit)), so that the file can take a
    // change before the list does. How: DecideFinishSave. So the first change
    // after reading a file that is not exactly the list (other line ends,
    // lines out of order, a byte-order mark, UTF-16, a torn last line) writes
    // it out as the list. REQUIRES: `lines` starts with the list as last
    // saved here, or as FinishList::Load made it of the lines last read here;
    // any lines after those are new.
    void SaveFinishList(const std::vector<std::string>& lines);
    void SaveFinishList(const std::vector<std::string>& lines, const FinishListEdit& edit);
    // The lines of the finish file, CR LF or LF endings, trailing spaces kept,
    // a file saved as UTF-16 (Utf16Text) read as its text, in a vector with
    // room for at least `room` lines; what else its end holds goes to `tail`,
    // if given (ReadFinishText). A torn last line is left out, a last line
    // without its line end is read without its bib, any other line as
    // KeepToLineFormat makes it. Either way the file as found is kept as a
    // backup when the first save replaces it. Throws when the file is
    // missing or cannot be read. Reading changes nothing.
    std::vector<std::string> ReadFinishLines(std::size_t room = 0, FinishFileEnd* tail = nullptr);

    // Whether the file is still the one last read or written here: the same
    // size, the same file and the same time stamp. False when it was not read
    // or written here yet, when it is gone, and when it cannot be looked at.
    // Changes nothing, and never throws.
    bool StartFileUnchanged();
    bool FinishFileUnchanged();

    std::string StartFilePath() const { return folder_.PathOf(kStartFileName); }
    std::string FinishFilePath() const { return folder_.PathOf(kFinishFileName); }

private:
    // The stems of the race files' backups.
    static constexpr std::string_view kStartStem = "start";
    static constexpr std::string_view kFinishStem = "finish";

    // What the program last read from or wrote to the start file; nothing
    // before it has, or once someone else changed the file.
    struct Known {
        std::optional<std::string> content;
        std::optional<FileSystem::Identity> identity;
    };
    void Ensure(std::string_view name);
    // The file's content, or nothing when it does not exist.
    std::optional<std::string> ReadAndRemember(std::string_view name, Known& known);
    // Takes `content` as what the file now holds, leaving `content` emptied.
    void Remember(std::string_view name, Known& known, std::string& content);
    // Takes the finish file as it is now as the list's text.
    void RememberFinishList(std::size_t lines, std::uint64_t size);
    // Whether the file is the one of `identity`; false for none.
    bool Unchanged(std::string_view name, const std::optional<FileSystem::Identity>& identity);
    // The file's content when it is not the one of `identity` (nothing: none
    // known), empty when it is gone; nothing when it is still that one.
    std::optional<std::string> ChangedContent(std::string_view name,
                                              const std::optional<FileSystem::Identity>& identity);
    // Where a backup goes: under `stem`, the time `time` (nothing: the
    // clock's, when one is made) and `suffix` (0: the first free one).
    struct BackupPlace {
        BackupPlace(std::string_view stem, std::optional<LocalTime> time = std::nullopt, int suffix = 0)
            : stem(stem), time(time), suffix(suffix) {}
        std::string_view stem;
        std::optional<LocalTime> time;
        int suffix;
    };
    // Keeps `found` as a backup, unless it is empty; returns the backup's
    // name, empty when none was made.
    std::string KeepAsBackup(const BackupPlace& place, std::string_view found);
    void StoreStart(std::string& content);
    // The one way the finish file is written: DecideFinishSave, then the
    // backup, then the append or the replace. Returns the backup's name.
    std::string SaveFinish(std::span<const std::string> lines, const FinishListEdit* edit, const BackupPlace& place);
    // ReplaceFinishFile with the backup's place given.
    std::string ReplaceFinish(std::span<const std::string> lines, const BackupPlace& place);
    int FreeBackupSuffix(const LocalTime& now, std::initializer_list<std::string_view> stems);

    DurableFolder folder_;
    Clock& clock_;
    Known start_;
    KnownFinishFile finish_;
};

}  // namespace tavrel
