/*
 * Saves a merge into the race folder and describes it in a Dutch report. SaveMerge reads the clock
 * once and chooses its file names before it writes, because the report names the other files and
 * is itself written before finish.txt changes. MergeReport builds its text in memory from the
 * inputs, the result and those names. EarliestKeptOriginal goes the other way: it reads the stamp
 * and suffix back out of the kept files' names, so it depends on how those names are formed.
 */
#include "merge/merge_save.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "merge/merge_texts.h"
#include "merge/sha256.h"
#include "race/durable_folder.h"
#include "race/finish_line.h"
#include "race/race_files.h"
#include "race/stamped_name.h"
#include "race/time_of_day.h"

namespace tavrel::merge {
namespace {

constexpr std::string_view kCrLf = "\r\n";

// The first backup name of `stem` at `now` that no file in the folder has.
std::string FreeName(DurableFolder& folder, std::string_view stem, const LocalTime& now) {
    // The name found is not reserved: it stays free only as long as nobody else writes in the
    // folder, which the lock held by SaveMerge's caller has to ensure.
    for (int suffix = 1;; ++suffix) {
        std::string name = BackupFileName(stem, now, suffix);
        if (!folder.Identify(name)) return name;
    }
}

std::string DateTimeText(const LocalTime& now) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", now.year, now.month, now.day);
    return std::string(date) + " " + TimeText(now.timeOfDay);
}

std::string InputText(std::string_view station, const MergeInput& input) {
    // The line count comes from the parsed text, but the hash is taken over the content as read,
    // line ends included, so it can be compared with a hash of the file itself.
    const std::size_t lines = ReadFinishText(input.content).lines.size();
    return std::string(station) + input.name + ", " + std::to_string(lines) + (lines == 1 ? " regel" : " regels") +
           ", SHA-256 " + Sha256Hex(input.content);
}

std::string PercentText(double chance) {
    // Clamped before rounding, so a sum of chances a hair above 1 still reads 100 %. Rounding is
    // to whole percents: 0.996 also gives 100 %, and 0.004 gives 0 %.
    return std::to_string(std::lround(std::clamp(chance, 0.0, 1.0) * 100)) + " %";
}

// A line of the result as the report names it: its number in the new
// finish file (none for a false press, which is left out of it), L's line,
// the time and the bib.
std::string LineText(const MergedLine& line, int number) {
    std::string text = number > 0 ? "regel " + Pad3(number) : "weggelaten";
    // lineIndex counts from 0 and the report from 1, so index 11 reads "L regel 12"; a negative
    // index means that L has no such line.
    text += line.lineIndex >= 0 ? " (L regel " + std::to_string(line.lineIndex + 1) + ")" : " (toegevoegd)";
    text += "  " + (line.raceTime ? TimeText(*line.raceTime) : std::string("geen tijd"));
    if (!line.bib.empty()) text += "  " + line.bib;
    return text;
}

std::string CandidatesText(const MergedLine& line) {
    if (line.candidates.empty()) return "geen kandidaten";
    std::string text = "kandidaten";
    for (std::size_t i = 0; i < line.candidates.size(); ++i) {
        text += (i == 0 ? " " : ", ") + line.candidates[i].bib + " (" + PercentText(line.candidates[i].chance) + ")";
    }
    return text;
}

// What decided a line that was not sure.
std::string DecidedBy(const MergedLine& line) {
    // The operator's decision goes before the mark's own explanation. Among decisions the false
    // press is tested first, as such a line may still carry a bib or have none, and either would
    // otherwise be reported as a choice of number.
    if (line.decided) {
        if (line.mark == Mark::FalsePress) return "de operator: valse druk";
        if (line.bib.empty()) return "de operator: geen borstnummer";
        return "de operator: borstnummer " + line.bib;
    }
    switch (line.mark) {
        case Mark::Added: return "het voorstel: een loper die L miste, op een geschatte tijd";
        case Mark::NoBib: return "het voorstel: geen borstnummer (een dubbele druk bij L of een loper die C miste)";
        case Mark::FalsePress: return "het voorstel: valse druk, weggelaten";
        case Mark::Open: return "niemand: open, zonder borstnummer (" + CandidatesText(line) + ")";
        case Mark::Conflict: return "niemand: conflict, zonder borstnummer (" + CandidatesText(line) + ")";
        // MergeReport does not get here: it asks only about lines that are not Sure, and an
        // undecided line with one of these two marks is.
        case Mark::Confirmed:
        case Mark::FromChute: break;
    }
    return "het voorstel";
}

bool Sure(const MergedLine& line) {
    // A decided line does not count as sure even when its mark is Confirmed, so what the operator
    // chose still shows up in the report.
    return !line.decided && (line.mark == Mark::Confirmed || line.mark == Mark::FromChute);
}

bool LeftOpen(const MergedLine& line) {
    return !line.decided && (line.mark == Mark::Open || line.mark == Mark::Conflict);
}

}  // namespace

std::optional<std::string> EarliestKeptOriginal(std::span<const std::string> names) {
    const std::string prefix = std::string(kKeptOriginalStem) + "-";
    constexpr std::string_view kExtension = ".txt";
    // "YYYYMMDD-HHMMSS" and the suffix (1: none): by these the names of one
    // stem sort by their time; as text, "-2.txt" would sort before ".txt".
    std::optional<std::pair<std::string, int>> earliestKey;
    std::optional<std::string> earliest;
    for (const std::string& name : names) {
        if (!name.starts_with(prefix) || !name.ends_with(kExtension)) continue;
        // The lengths cannot add up to more than the name's: the prefix holds no dot, so it cannot
        // overlap the extension, and the subtraction does not wrap below zero.
        const std::string stamped = name.substr(prefix.size(), name.size() - prefix.size() - kExtension.size());
        constexpr std::size_t kStampLength = 15;
        if (stamped.size() < kStampLength) continue;
        int suffix = 1;
        if (stamped.size() > kStampLength) {
            if (stamped[kStampLength] != '-') continue;
            // Kept as a number so that suffix 10 comes after 2. "20270103-173000-2" gives the key
            // ("20270103-173000", 2), which sorts after the same stamp without a suffix, whose key
            // ends in 1.
            suffix = std::atoi(stamped.c_str() + kStampLength + 1);
        }
        std::pair<std::string, int> key{stamped.substr(0, kStampLength), suffix};
        if (!earliestKey || key < *earliestKey) {
            earliestKey = std::move(key);
            earliest = name;
        }
    }
    return earliest;
}

std::string MergeReport(const MergeInput& line, const MergeInput& chute, const Result& result, const LocalTime& now,
                        const SavedMerge& names) {
    std::string report;
    const auto add = [&](const std::string& text) {
        report += text;
        report += kCrLf;
    };
    add("Samenvoegen van twee posten, " + DateTimeText(now));
    add("");
    add(InputText("Lijn (L):  ", line));
    add(InputText("Sluis (C): ", chute));
    if (!names.chuteCopy.empty()) add("Kopie van C in deze map: " + names.chuteCopy);
    if (!names.keptOriginal.empty()) add("Het vorige finish.txt is bewaard als " + names.keptOriginal);
    add("Vertraging van C na L: " + DelayRangeText(result));

    std::vector<std::string> unsure, added, open;
    int number = 0;
    for (const MergedLine& merged : result.lines) {
        const bool left = merged.mark == Mark::FalsePress;
        // A false press takes no number, so the lines after it move up: kept, false press, kept
        // are numbered 1, none, 2. After the loop the counter is the number of lines in the new
        // finish file.
        if (!left) ++number;
        const std::string text = LineText(merged, left ? 0 : number);
        // The three lists overlap on purpose of lookup: an undecided added line stands under both
        // "Niet zeker" and "Toegevoegd", and a line left open under both "Niet zeker" and "Open
        // gebleven".
        if (!Sure(merged)) unsure.push_back("  " + text + ": " + DecidedBy(merged));
        if (merged.mark == Mark::Added) added.push_back("  " + text);
        if (LeftOpen(merged)) open.push_back("  " + text + ": " + CandidatesText(merged));
    }
    add("Regels in het nieuwe finish.txt: " + std::to_string(number));
    // The title carries the count, so a section can be written only once its list is complete.
    const auto section = [&](const std::string& title, const std::vector<std::string>& lines) {
        add("");
        add(title + " (" + std::to_string(lines.size()) + "):");
        if (lines.empty()) add("  geen");
        for (const std::string& text : lines) add(text);
    };
    // C's entries that the result gives to no line: to look up on the
    // officials' list.
    const Station chuteLines = StationOfText(chute.content);
    std::vector<std::string> unplaced;
    for (const int entry : result.unplacedEntries) {
        // Entries are indexes from 0 into C's lines as StationOfText splits them; one outside that
        // range is left out of the report instead of being read past the end.
        if (entry >= 0 && static_cast<std::size_t>(entry) < chuteLines.lines.size()) {
            unplaced.push_back("  C regel " + std::to_string(entry + 1) + ": " +
                               chuteLines.lines[static_cast<std::size_t>(entry)]);
        }
    }
    section("Niet zeker, en wat besliste", unsure);
    section("Toegevoegd", added);
    section("Open gebleven", open);
    section("Van C op geen enkele regel", unplaced);
    return report;
}

SavedMerge SaveMerge(FileSystem& fs, Clock& clock, const std::string& raceFolder, const MergeInput& line,
                     const MergeInput& chute, const Result& result) {
    // One reading for the three names and the report's heading, so that the files of one save
    // carry the same stamp even when the second changes meanwhile.
    const LocalTime now = clock.Now();
    DurableFolder folder(fs, raceFolder);
    SavedMerge saved;
    saved.chuteCopy = FreeName(folder, kChuteCopyStem, now);
    saved.report = FreeName(folder, kReportStem, now);
    std::string finish;
    // The name ReplaceFinishFile will keep the old finish file under, for
    // the report, which is on the disk before finish.txt changes.
    if (folder.Read(std::string(RaceFiles::kFinishFileName), finish) && !finish.empty()) {
        saved.keptOriginal = FreeName(folder, kKeptOriginalStem, now);
    }
    folder.Replace(saved.chuteCopy, chute.content);
    folder.Replace(saved.report, MergeReport(line, chute, result, now, saved));
    RaceFiles files(fs, clock, raceFolder);
    // Given the same stem and time as the name forecast above, so that the report's name agrees;
    // what this call returns then takes the forecast's place in the result.
    saved.keptOriginal = files.ReplaceFinishFile(ResultLines(result), kKeptOriginalStem, now);
    return saved;
}

}  // namespace tavrel::merge
