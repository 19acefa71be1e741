#include "race/stored_race.h"

#include <string>
#include <vector>

#include "race/finish_line.h"
#include "race/journal_lines.h"
#include "race/journal_reader.h"
#include "race/race_error.h"

namespace tavrel {

StoredRace::StoredRace(RaceFiles& files, FinishList& list, int maxLines)
    : files_(files), list_(list), maxLines_(maxLines) {}

void StoredRace::ReadAhead() {
    try {
        Read();
        readAhead_ = true;
    } catch (const std::exception&) {
        // Shown, if it still holds, by the resume that reads again.
        Drop();
    }
}

void StoredRace::Take() {
    // The start file read ahead is the one that says whether there is a
    // finish file to load; a race not started read none.
    const bool unchanged = readAhead_ && files_.StartFileUnchanged() && (!start_ || files_.FinishFileUnchanged());
    if (unchanged) return;
    Drop();
    Read();
}

void StoredRace::Drop() {
    readAhead_ = false;
    start_.reset();
    end_ = {};
    if (list_.Count() > 0 || list_.Selection() != -1) list_.Clear();
}

void StoredRace::Read() {
    start_ = files_.ReadStart();
    if (start_) LoadFinishList();
}

void StoredRace::LoadFinishList() {
    // Room for a full race: a list that grows never holds its table of lines
    // twice, as a vector that moves to a bigger one does.
    std::vector<std::string> lines = files_.ReadFinishLines(static_cast<std::size_t>(maxLines_), &end_);
    if (lines.size() > static_cast<std::size_t>(maxLines_)) {
        throw RaceError("Het aankomstbestand " + files_.FinishFilePath() + " telt " + std::to_string(lines.size()) +
                        " regels, meer dan de " + std::to_string(maxLines_) +
                        " aankomsten die het programma kan tellen.\n\nVerwijder in finish.txt de regels die er niet "
                        "bij horen, of zet de juiste reservekopie terug als finish.txt, en start het programma "
                        "opnieuw. Of start het programma opnieuw en kies OK voor een nieuwe wedstrijd: de oude "
                        "bestanden blijven bewaard als reservekopie.");
    }
    list_.Load(std::move(lines), end_.lastUnended);
    // The window is not shown yet: the selection takes no focus, the first
    // focus goes to the bib-number field by the window's own order.
    list_.SetSelection(list_.Count() - 1);
}

std::optional<int> StoredRace::LatestRaceTime() const {
    static const std::optional<int> placeholder = RaceTimeOf(kPlaceholderLine);
    std::optional<int> latest;
    for (const std::string& line : list_.Lines()) {
        const std::optional<int> time = RaceTimeOf(line);
        if (time && time != placeholder && (!latest || *time > *latest)) latest = time;
    }
    return latest;
}

void StoredRace::TakeUnconfirmed(std::string_view journal) {
    if (!start_ || list_.UnconfirmedLine() != -1) return;
    const std::optional<std::string> line = journal::LastUnconfirmed(journal);
    if (!line) return;
    // Of two lines that read so (two presses in one second, no bib yet),
    // either may be the one: each shows the warning as well as the other.
    for (int index = list_.Count() - 1; index >= 0; --index) {
        const std::string& candidate = list_.Line(index);
        if (std::string_view(candidate).substr(NumberPartLength(candidate)) == *line) {
            list_.MarkUnconfirmed(index);
            return;
        }
    }
}

void StoredRace::Resumed(int days, std::string_view source) {
    recordDue_ = true;
    days_ = days;
    source_ = source;
}

void StoredRace::JournalResume(RaceJournal& journal) {
    if (!recordDue_) return;
    recordDue_ = false;
    if (!start_) {
        journal.Write(journal::Resumed(std::nullopt, 0));
        return;
    }
    journal.WriteLoaded(journal::Resumed(start_, list_.Count(), days_, source_), list_.Lines());
    std::vector<std::string> after;
    if (end_.torn) after.push_back(journal::SetAside(*end_.torn));
    if (end_.lastAsFound && !end_.lastUnended) {
        // The list's order may have put the file's last line elsewhere.
        std::string kept = *end_.lastAsFound;
        KeepToLineFormat(kept);
        int line = list_.Count() - 1;
        while (line >= 0 && list_.Line(line) != kept) --line;
        if (line != -1) after.push_back(journal::LastLineKept(line + 1, *end_.lastAsFound, kept));
    }
    if (const int line = list_.UnconfirmedLine(); line != -1) {
        const std::string_view found = end_.lastUnended && end_.lastAsFound ? *end_.lastAsFound : std::string_view();
        after.push_back(journal::Unconfirmed(line + 1, list_.Line(line), found));
    }
    if (!after.empty()) journal.Write(after);
}

}  // namespace tavrel
