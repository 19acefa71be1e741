#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "race/clock.h"
#include "race/durable_file.h"
#include "race/file_system.h"
#include "race/finish_list.h"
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
class RaceFiles {
public:
    static constexpr std::string_view kStartFileName = "start.txt";
    static constexpr std::string_view kFinishFileName = "finish.txt";

    RaceFiles(FileSystem& fs, std::string appDir);

    // Removes a temporary file left behind by a crash.
    void RemoveStaleTemporary();

    // Create the file empty when it does not exist; an existing file is kept
    // as it is, even one that cannot be read.
    void EnsureStartFile();
    void EnsureFinishFile();

    // Empties the start file, then the finish file. A finish file that holds
    // lines is first kept as "finish-YYYYMMDD-HHMMSS.txt" (the time `now`).
    void ResetRaceFiles(const LocalTime& now);

    // Keeps a finish file that holds lines as a backup (as above) and empties
    // it; an empty finish file is left alone.
    void SetAsideFinishFile(const LocalTime& now);

    // Nothing for an empty start file, else the start time it holds. Throws
    // when its first line is not a time of day, showing the text found.
    std::optional<TimeOfDay> ReadStart();
    void WriteStart(TimeOfDay start);

    // After a read of a finish file whose last line lacks its line end, the
    // first append ends that line first, so the new line stays a line of its own.
    void AppendFinishLine(std::string_view line);
    void SaveFinishList(const std::vector<std::string>& lines);
    // The finish file becomes `lines` with `edit` made, as FinishList::Apply
    // makes it: so the file can take a correction before the list does.
    void SaveFinishList(const std::vector<std::string>& lines, const FinishListEdit& edit);
    // The lines of the finish file, CR LF or LF endings, trailing spaces kept.
    std::vector<std::string> ReadFinishLines();

    std::string StartFilePath() const { return file_.PathOf(kStartFileName); }
    std::string FinishFilePath() const { return file_.PathOf(kFinishFileName); }

private:
    void Ensure(std::string_view name);
    void BackUpFinishFile(const std::string& content, const LocalTime& now);
    void ReplaceFinishFile(std::string_view content);

    DurableFile file_;
    std::string text_;                  // the finish file's text being saved, kept to reuse its memory
    std::string_view unendedLastLine_;  // what the finish file's last line lacks: "", "\n" or "\r\n"
};

// The file's text without the UTF-8 byte-order mark an editor may have put
// before it.
std::string_view WithoutByteOrderMark(std::string_view content);

// "finish-20261222-093000.txt" for 22 Dec 2026 at 9:30:00; suffix 2 gives
// "finish-20261222-093000-2.txt", for when that name is taken.
std::string BackupFileName(const LocalTime& time, int suffix = 1);

}  // namespace tavrel
