#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "merge/two_stations.h"
#include "race/clock.h"
#include "race/file_system.h"

// Writing a merge of two stations into the race folder, and where a merge of
// that folder starts from.
namespace tavrel::merge {

// The stem of the finish file as it was before a merge replaced it:
// "finish-voor-samenvoegen-20270103-173000.txt".
inline constexpr std::string_view kKeptOriginalStem = "finish-voor-samenvoegen";
// The stems of the copy of C's finish file and of the report.
inline constexpr std::string_view kChuteCopyStem = "sluis";
inline constexpr std::string_view kReportStem = "samenvoegen";

// One of the two finish files a merge read: its name as the operator knows it
// and its whole content as read.
struct MergeInput {
    std::string name;
    std::string content;
};

// What a save wrote into the race folder, by file name.
struct SavedMerge {
    std::string chuteCopy;     // C's file, copied
    std::string report;        // the report
    std::string keptOriginal;  // the finish file as it was; empty when it was empty or missing
};

// The finish file a merge of a race folder takes as L: of the files named
// `names` (the folder's), the earliest kept original (kKeptOriginalStem), so
// that a second merge starts from L's own lines and not from the first
// merge's result; nothing when there is none (then finish.txt is L).
std::optional<std::string> EarliestKeptOriginal(std::span<const std::string> names);

// The report of a merge, Dutch, each line + CR LF: when it was made; both
// inputs with their names, line counts and SHA-256; the copy of C and the
// kept original by name; the delay found; every line that was not sure with
// what decided it (the operator, or the proposal); the lines added; the
// lines left open; C's entries on no line (Result::unplacedEntries).
std::string MergeReport(const MergeInput& line, const MergeInput& chute, const Result& result, const LocalTime& now,
                        const SavedMerge& names);

// Writes the merge `result` of `line` (the race folder's L) and `chute` into
// the race folder, each file through a durable replace, in this order: C's
// file copied as "sluis-<datum-tijd>.txt", the report as
// "samenvoegen-<datum-tijd>.txt", then finish.txt replaced by
// ResultLines(result), each + CR LF, its old content first kept as
// "finish-voor-samenvoegen-<datum-tijd>.txt" (RaceFiles::ReplaceFinishFile).
// A name already taken gets a suffix (-2, -3, ...); no file is overwritten
// but finish.txt. So a crash or a power cut at any moment leaves finish.txt
// old or new, whole; one before its replace leaves at most a copy and a
// report beside the old. Throws RaceError (a Dutch message naming the file
// and the reason) on any failure: a folder that cannot be written fails at
// the first file, and nothing is written. REQUIRES: the caller holds the
// race folder's lock (FolderLock).
SavedMerge SaveMerge(FileSystem& fs, Clock& clock, const std::string& raceFolder, const MergeInput& line,
                     const MergeInput& chute, const Result& result);

}  // namespace tavrel::merge
