#include "race/stored_race.h"

#include <string>
#include <vector>

#include "race/finish_line.h"
#include "race/journal_lines.h"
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

std::optional<std::string> UnconfirmedInJournal(std::string_view journal) {
    constexpr std::string_view kTag = " ONBEVESTIGD regel=";
    constexpr std::string_view kLine = " lijn=\"";
    const std::size_t tag = journal.rfind(kTag);
    if (tag == std::string_view::npos) return std::nullopt;
    const std::size_t begin = journal.find(kLine, tag);
    const std::size_t end = begin == std::string_view::npos ? begin : journal.find('"', begin + kLine.size());
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view line = journal.substr(begin + kLine.size(), end - begin - kLine.size());
    // An unconfirmed line holds only what the line format allows: it is
    // journaled as it is, without escapes.
    if (!InLineFormat(line)) return std::nullopt;
    line.remove_prefix(NumberPartLength(line));

    // The journal's lines after it: each is a time stamp, the action, its fields.
    std::string_view rest = journal.substr(end);
    while (!rest.empty()) {
        const std::size_t next = rest.find('\n');
        std::string_view entry = rest.substr(0, next);
        if (entry.ends_with('\r')) entry.remove_suffix(1);
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
        const std::size_t action = entry.find(' ', entry.find(' ') + 1) + 1;
        const std::string_view what = entry.substr(action, entry.find(' ', action) - action);
        if (what == "NIEUW" || what == "START") return std::nullopt;
        if (what != "BORSTNR" && what != "BORSTNR_WEG" && what != "VERWIJDERD") continue;
        const std::size_t value = entry.find(what == "VERWIJDERD" ? " lijn=\"" : " oud=\"");
        if (value == std::string_view::npos) continue;
        std::string_view before = entry.substr(entry.find('"', value) + 1);
        before = before.substr(0, before.find('"'));
        before.remove_prefix(NumberPartLength(before));
        if (before == line) return std::nullopt;
    }
    return std::string(line);
}

void StoredRace::TakeUnconfirmed(std::string_view journal) {
    if (!start_ || list_.UnconfirmedLine() != -1) return;
    const std::optional<std::string> line = UnconfirmedInJournal(journal);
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
    if (const int line = list_.UnconfirmedLine(); line != -1) {
        after.push_back(journal::Unconfirmed(line + 1, list_.Line(line)));
    }
    if (!after.empty()) journal.Write(after);
}

}  // namespace tavrel
