#include "merge/two_stations.h"

#include <cstddef>

#include "race/finish_line.h"
#include "race/race_files.h"

namespace tavrel::merge {

Station StationOfText(const std::string& content) { return Station{ReadFinishText(content).lines}; }

namespace {

bool Blank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

// Pairs L's lines with C's entries by position, a first answer behind the
// interface.
Result ByPosition(const Station& line, const Station& chute) {
    Result result;
    std::size_t c = 0;
    for (std::size_t i = 0; i < line.lines.size(); ++i) {
        const std::string& text = line.lines[i];
        if (Blank(text)) continue;
        MergedLine merged;
        merged.lineIndex = static_cast<int>(i);
        merged.lineText = text;
        if (text != kPlaceholderLine) merged.raceTime = RaceTimeOf(text);
        while (c < chute.lines.size() && Blank(chute.lines[c])) ++c;
        if (c < chute.lines.size()) {
            merged.chuteIndex = static_cast<int>(c);
            merged.bib = std::string(BibOf(chute.lines[c]));
            merged.mark = merged.bib.empty() ? Mark::NoBib : Mark::FromChute;
            ++c;
        }
        result.lines.push_back(std::move(merged));
    }
    return result;
}

}  // namespace

Result Merge(const Station& line, const Station& chute, const std::vector<Decision>& /*decisions*/,
             const Options& /*options*/) {
    if (chute.lines.empty()) throw MergeError("Het bestand van de sluis bevat geen aankomsten.");
    if (line.lines == chute.lines) throw MergeError("Twee keer hetzelfde bestand: kies het bestand van de sluis.");
    return ByPosition(line, chute);
}

std::vector<std::string> ResultLines(const Result& result) {
    std::vector<std::string> out;
    int n = 0;
    for (const MergedLine& merged : result.lines) {
        if (merged.mark == Mark::FalsePress) continue;
        ++n;
        const bool placed = merged.mark != Mark::Open && merged.mark != Mark::Conflict;
        const std::string bib = placed ? merged.bib : std::string();
        std::string text =
            merged.lineIndex < 0 ? ComposeFinishLine(n, merged.raceTime.value_or(0)) : Renumbered(merged.lineText, n);
        // A line that has no bib and gets none stays without the bib's two spaces.
        if (!bib.empty() || !BibOf(text).empty()) text = WithBib(text, bib);
        out.push_back(std::move(text));
    }
    return out;
}

}  // namespace tavrel::merge
