#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "race/finish_list.h"
#include "race/race_files.h"
#include "race/race_journal.h"
#include "race/time_of_day.h"

namespace tavrel {

// The race that the race files hold, as a resume takes it up: its start time
// (none while the race has not started) and, once it has started, the lines
// of its finish file, loaded into the finish list with the last line
// selected. A torn last line of the finish file (FinishFileEnd) is left out
// of the list, and a whole last line without its line end is Unconfirmed
// there, without its bib.
//
// It may be read while the start-up question is open (ReadAhead), so that
// the window lays out the list meanwhile; nothing on disk changes. The answer
// decides: a resume takes it (Take) as the race files are at the answer,
// reading them again when either changed since; a new race drops it (Drop).
// Once the race goes on from it (Resumed), the journal's record of the
// resume is due, and written once (JournalResume).
class StoredRace {
public:
    // `maxLines`: the most lines a finish file may hold to be loaded.
    StoredRace(RaceFiles& files, FinishList& list, int maxLines);
    StoredRace(const StoredRace&) = delete;
    StoredRace& operator=(const StoredRace&) = delete;

    // While the question is open: the stored race into the list, or nothing
    // when it cannot be read (the resume reads again, and shows why).
    // REQUIRES: the list is empty.
    void ReadAhead();
    // The stored race as the race files hold it now: the one read ahead
    // when neither file changed since, else read again. Throws RaceError
    // when the start file holds no start time, or the finish file of a
    // started race is missing or holds more than `maxLines` lines; the list
    // is then empty.
    void Take();
    // Forgets what was read: the list is empty again.
    void Drop();

    // The start time taken; nothing for a race that has not started.
    std::optional<TimeOfDay> Start() const { return start_; }
    // The latest race time on the lines of the list (RaceTimeOf), the
    // placeholder's 9:59:59 aside; nothing when there is none.
    // REQUIRES: the list is still as taken.
    std::optional<int> LatestRaceTime() const;

    // The race goes on from the stored race as taken, its race clock `days`
    // whole days past the start's time of day, the start's moment taken from
    // `source` (journal_lines.h: Resumed): the journal's record of the
    // resume is due.
    void Resumed(int days = 0, std::string_view source = {});
    // A line of the list that the journal's text says is still unconfirmed
    // (journal_reader.h: LastUnconfirmed) is Unconfirmed again, unless the finish file
    // already has such a line. REQUIRES: the list is still as taken.
    void TakeUnconfirmed(std::string_view journal);

    // Writes the record of the resume (journal_lines.h: HERVAT and, for a
    // started race, a GELADEN line per line of the list, then what was left
    // out, changed or is unconfirmed of the file's last line) if it is due,
    // and then never again.
    // REQUIRES: the list is still as taken.
    void JournalResume(RaceJournal& journal);

private:
    // The start file and, once the race has started, the finish file.
    void Read();
    void LoadFinishList();

    RaceFiles& files_;
    FinishList& list_;
    int maxLines_;
    bool readAhead_ = false;  // what the list and start_ hold was read ahead
    std::optional<TimeOfDay> start_;
    FinishFileEnd end_;
    bool recordDue_ = false;
    int days_ = 0;
    std::string source_;
};

}  // namespace tavrel
