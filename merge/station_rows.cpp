/*
 * Turns the text lines of both stations into rows for the merge, after refusing a file that is
 * mostly something else. L's side keeps a row for each line that is not blank, even without a
 * usable time or bib, while C's side drops such entries. In both results the times never go back,
 * and each row's index leads back to its line in Station::lines.
 */
#include "merge/station_rows.h"

#include <algorithm>
#include <cstddef>

#include "race/finish_line.h"

namespace tavrel::merge {
namespace {

bool Blank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

// The time a placeholder line shows: it stands for a finish whose time is not known.
int PlaceholderTime() {
    static const int time = RaceTimeOf(kPlaceholderLine).value_or(-1);
    return time;
}

// Throws when fewer than half of the lines that are not blank are finish lines.
void RequireFinishFile(const Station& station, const char* which) {
    std::size_t lines = 0, whole = 0;
    const std::string* first_bad = nullptr;
    for (const std::string& text : station.lines) {
        if (Blank(text)) continue;
        ++lines;
        if (IsWholeFinishLine(text))
            ++whole;
        else if (first_bad == nullptr)
            first_bad = &text;
    }
    if (lines == 0) throw MergeError(std::string("Het bestand van ") + which + " bevat geen aankomsten.");
    // Exactly half is enough: 3 of 6 passes, 2 of 5 throws. Fewer whole lines than lines means
    // first_bad is set here.
    if (2 * whole < lines) {
        std::string shown = first_bad->substr(0, 40);
        throw MergeError(std::string("Het bestand van ") + which +
                         " is geen aankomstbestand (finish.txt): de regel \"" + shown + "\" is geen aankomstregel.");
    }
}

}  // namespace

bool PlainBib(const std::string& bib) {
    // The empty test must precede bib[0]. Nine digits at most keep the value within a 32-bit int.
    return !bib.empty() && bib.size() <= 9 && bib[0] != '0' &&
           std::all_of(bib.begin(), bib.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<LineRow> LineRows(const Station& line) {
    RequireFinishFile(line, "de lijn");
    std::vector<LineRow> rows;
    rows.reserve(line.lines.size());
    int last = 0;
    for (std::size_t i = 0; i < line.lines.size(); ++i) {
        const std::string& text = line.lines[i];
        if (Blank(text)) continue;
        LineRow row;
        row.index = static_cast<int>(i);
        const std::optional<int> time = RaceTimeOf(text);
        // With times 100, 90, 105 the second row is untimed and carries 100; the third is timed
        // again. Untimed rows before the first timed one get 0.
        row.timed = time.has_value() && *time != PlaceholderTime() && *time >= last;
        row.time = row.timed ? *time : last;
        last = row.time;
        if (IsWholeFinishLine(text)) row.bib = std::string(BibOf(text));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<ChuteRow> ChuteRows(const Station& chute) {
    RequireFinishFile(chute, "de sluis");
    std::vector<ChuteRow> rows;
    rows.reserve(chute.lines.size());
    for (std::size_t i = 0; i < chute.lines.size(); ++i) {
        const std::string& text = chute.lines[i];
        if (!IsWholeFinishLine(text)) continue;
        const std::optional<int> time = RaceTimeOf(text);
        std::string bib(BibOf(text));
        if (!time || *time == PlaceholderTime() || bib.empty()) continue;
        // Compared with the last entry kept, so after 200 both 190 and 195 go; an equal time
        // stays.
        if (!rows.empty() && *time < rows.back().time) continue;
        rows.push_back({static_cast<int>(i), *time, std::move(bib)});
    }
    // Finish lines without bibs pass the check above, yet leave no rows.
    if (rows.empty()) throw MergeError("Het bestand van de sluis bevat geen aankomsten met een borstnummer.");
    return rows;
}

}  // namespace tavrel::merge
