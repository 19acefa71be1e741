#include "race/race_files.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "race/finish_line.h"
#include "race/finish_text.h"
#include "race/race_error.h"
#include "race/stamped_name.h"
#include "race/utf16_text.h"

namespace tavrel {

namespace {

constexpr std::string_view kStartStem = "start";
constexpr std::string_view kFinishStem = "finish";

// What the operator can do about a start file that holds no start time.
constexpr const char* kStartFileAdvice =
    "\n\nStart het programma opnieuw en kies OK voor een nieuwe wedstrijd: de oude bestanden blijven bewaard als "
    "reservekopie. Of zet de starttijd als U:MM:SS in start.txt, bijvoorbeeld 9:30:00, en kies Annuleren om verder "
    "te gaan met die start.";

// Shown in an error about the start file: the text as found, within reason.
std::string Printable(std::string_view text) {
    constexpr std::size_t kMaxShown = 40;
    std::string shown;
    for (const char c : text.substr(0, kMaxShown)) {
        const auto byte = static_cast<unsigned char>(c);
        shown += (byte >= 0x20 && byte < 0x7F) ? c : '?';
    }
    if (text.size() > kMaxShown) shown += "...";
    return shown;
}

// The text of a race file as found: one saved as UTF-16 with its byte-order
// mark decoded into `decoded`, any other without a UTF-8 byte-order mark.
std::string_view FileText(const std::string& content, std::optional<std::string>& decoded) {
    decoded = Utf16Text(content);
    return decoded ? std::string_view(*decoded) : WithoutByteOrderMark(content);
}

}  // namespace

RaceFiles::RaceFiles(FileSystem& fs, Clock& clock, std::string raceFolder)
    : folder_(fs, std::move(raceFolder)), clock_(clock) {}

void RaceFiles::RemoveStaleTemporary() { folder_.RemoveStaleTemporary(); }

void RaceFiles::EnsureStartFile() { Ensure(kStartFileName); }
void RaceFiles::EnsureFinishFile() { Ensure(kFinishFileName); }

void RaceFiles::Ensure(std::string_view name) {
    // Only a missing file is created: one that exists but cannot be read is
    // an error, never silently emptied.
    std::string content;
    if (!folder_.Read(name, content)) folder_.CreateEmpty(name);
}

std::optional<std::string> RaceFiles::ReadAndRemember(std::string_view name, Known& known) {
    // The identity first: a change between the two readings then shows as a
    // change at the next check, never as the content read.
    known = {};
    const std::optional<FileSystem::Identity> identity = folder_.Identify(name);
    std::string content;
    if (!folder_.Read(name, content)) return std::nullopt;
    if (identity) known = {content, identity};
    return content;
}

// A file looked at right after it was written is not known when it is gone
// already, or is no longer the size written: then another program changed it
// while the write was being flushed, and the next change keeps what it finds.

void RaceFiles::Remember(std::string_view name, Known& known, std::string& content) {
    known = {std::move(content), folder_.Identify(name)};
    content.clear();
    if (!known.identity || known.identity->size != known.content->size()) known = {};
}

void RaceFiles::RememberFinishList(std::size_t lines, std::uint64_t size) {
    finish_ = {folder_.Identify(kFinishFileName), std::nullopt, false, lines, size};
    if (!finish_.identity || finish_.identity->size != size) finish_ = {};
}

bool RaceFiles::StartFileUnchanged() { return Unchanged(kStartFileName, start_.identity); }
bool RaceFiles::FinishFileUnchanged() { return Unchanged(kFinishFileName, finish_.identity); }

bool RaceFiles::Unchanged(std::string_view name, const std::optional<FileSystem::Identity>& identity) {
    if (!identity) return false;
    try {
        return folder_.Identify(name) == identity;
    } catch (const RaceError&) {
        return false;
    }
}

int RaceFiles::FreeBackupSuffix(const LocalTime& now, std::initializer_list<std::string_view> stems) {
    for (int suffix = 1;; ++suffix) {
        bool free = true;
        for (const std::string_view stem : stems) free = free && !folder_.Identify(BackupFileName(stem, now, suffix));
        if (free) return suffix;
    }
}

std::optional<std::string> RaceFiles::ChangedContent(std::string_view name,
                                                     const std::optional<FileSystem::Identity>& identity) {
    const std::optional<FileSystem::Identity> now = folder_.Identify(name);
    if (identity && now == identity) return std::nullopt;
    std::string found;
    if (now && !folder_.Read(name, found)) found.clear();
    return found;
}

std::string RaceFiles::KeepAsBackup(const BackupPlace& place, std::string_view found) {
    if (found.empty()) return {};
    const LocalTime time = place.time ? *place.time : clock_.Now();
    std::string name =
        BackupFileName(place.stem, time, place.suffix > 0 ? place.suffix : FreeBackupSuffix(time, {place.stem}));
    folder_.Replace(name, found);
    return name;
}

void RaceFiles::StoreStart(std::string& content) {
    if (const std::optional<std::string> found = ChangedContent(kStartFileName, start_.identity)) {
        // What the program wrote last holds all of a file that was only cut
        // short or copied back from earlier: nothing of it would be lost.
        if (!(start_.content && start_.content->starts_with(*found))) KeepAsBackup({kStartStem}, *found);
        start_ = {};
    }
    folder_.Replace(kStartFileName, content);
    Remember(kStartFileName, start_, content);
}

std::vector<std::string> RaceFiles::ResetRaceFiles(const LocalTime& now) {
    // A finish file that cannot be read fails the reset before anything changed.
    std::string finish;
    folder_.Read(kFinishFileName, finish);
    // One suffix for both, so that the two backups of one race pair up.
    const int suffix = FreeBackupSuffix(now, {kStartStem, kFinishStem});
    std::vector<std::string> backups;
    std::string start;
    if (folder_.Read(kStartFileName, start)) {
        if (std::string backup = KeepAsBackup({kStartStem, now, suffix}, start); !backup.empty()) {
            backups.push_back(std::move(backup));
        }
    }
    // The start goes first: a reset cut short by a crash then leaves a race
    // not started, whose finish file the next reset or START keeps, never a
    // started race without its finishes.
    std::string empty;
    folder_.Replace(kStartFileName, empty);
    Remember(kStartFileName, start_, empty);
    if (std::string backup = ReplaceFinish({}, {kFinishStem, now, suffix}); !backup.empty()) {
        backups.push_back(std::move(backup));
    }
    return backups;
}

std::string RaceFiles::SetAsideFinishFile(const LocalTime& now) {
    finish_ = {};
    const std::optional<FileSystem::Identity> identity = folder_.Identify(kFinishFileName);
    std::string finish;
    if (!folder_.Read(kFinishFileName, finish)) return {};
    if (finish.empty()) {
        finish_.identity = identity;  // the text of an empty list
        return {};
    }
    return ReplaceFinish({}, {kFinishStem, now});
}

std::string RaceFiles::ReplaceFinishFile(std::span<const std::string> lines, std::string_view backupStem,
                                         const LocalTime& now) {
    return ReplaceFinish(lines, {backupStem, now});
}

std::string RaceFiles::ReplaceFinish(std::span<const std::string> lines, const BackupPlace& place) {
    // Known as nothing, the file as it is now is someone else's: kept unless
    // empty, and replaced whole.
    finish_ = {};
    return SaveFinish(lines, nullptr, place);
}

std::optional<TimeOfDay> RaceFiles::ReadStart() {
    const std::optional<std::string> content = ReadAndRemember(kStartFileName, start_);
    if (!content) throw RaceError("Het startbestand " + StartFilePath() + " ontbreekt." + kStartFileAdvice);
    std::optional<std::string> decoded;
    const std::string_view text = FileText(*content, decoded);
    if (text.empty()) return std::nullopt;
    std::string_view firstLine = text.substr(0, text.find('\n'));
    if (!firstLine.empty() && firstLine.back() == '\r') firstLine.remove_suffix(1);
    const std::optional<TimeOfDay> start = ParseTimeOfDay(firstLine);
    if (!start) {
        const std::string found =
            firstLine.empty() ? ": de eerste regel is leeg." : " maar \"" + Printable(firstLine) + "\".";
        throw RaceError("Het startbestand " + StartFilePath() + " bevat geen starttijd (U:MM:SS)" + found +
                        kStartFileAdvice);
    }
    return start;
}

void RaceFiles::WriteStart(TimeOfDay start) {
    std::string content = TimeText(start) + std::string(kLineEnd);
    StoreStart(content);
}

void RaceFiles::SaveFinishList(const std::vector<std::string>& lines) { SaveFinish(lines, nullptr, {kFinishStem}); }

void RaceFiles::SaveFinishList(const std::vector<std::string>& lines, const FinishListEdit& edit) {
    SaveFinish(lines, &edit, {kFinishStem});
}

FinishSave DecideFinishSave(const KnownFinishFile& known, const std::optional<std::string>& found,
                            std::span<const std::string> lines, const FinishListEdit* edit) {
    // The list as last read or saved comes first, any new lines after it.
    // Without a text kept, the file held the text of `saved` when their
    // counts of lines agree; their sizes must agree too before a file changed
    // meanwhile is compared with it.
    const std::span<const std::string> saved = lines.first(std::min(known.lines, lines.size()));
    const bool listed = known.identity && !known.text && saved.size() == known.lines;
    FinishSave save;
    if (found) {
        // Someone else changed the file: it is replaced, and kept first
        // unless it holds only what was written here.
        const bool written =
            known.text ? !known.keep && known.text->starts_with(*found)
                       : listed && FinishText(saved).Size() == known.size && FinishText(saved).StartsWith(*found);
        if (!written && !found->empty()) save.backup = *found;
        return save;
    }
    const FinishText text(lines, edit);
    if (known.text && known.keep) {
        // Nothing may go on after what a torn write left.
        save.backup = *known.text;
    } else if (known.text) {
        save.append = text.After(*known.text);
    } else if (listed && (edit == nullptr || saved.size() == lines.size())) {
        save.append = text.GrowthOver(saved.size());
    }
    return save;
}

std::string RaceFiles::SaveFinish(std::span<const std::string> lines, const FinishListEdit* edit,
                                  const BackupPlace& place) {
    const std::optional<std::string> found = ChangedContent(kFinishFileName, finish_.identity);
    const FinishSave save = DecideFinishSave(finish_, found, lines, edit);
    std::string backup = KeepAsBackup(place, save.backup);

    const FinishText text(lines, edit);
    std::uint64_t size = 0;
    if (save.append) {
        folder_.Append(kFinishFileName, *save.append);
        size = (finish_.text ? finish_.text->size() : finish_.size) + save.append->size();
    } else {
        folder_.Replace(kFinishFileName, [&](DurableFolder::Text& file) {
            text.ForEachPiece([&](std::string_view piece) {
                file.Add(piece);
                size += piece.size();
            });
        });
    }
    RememberFinishList(text.LineCount(), size);
    return backup;
}

FinishFileText ReadFinishText(const std::string& content, std::size_t room) {
    std::optional<std::string> decoded;
    const std::string_view text = FileText(content, decoded);
    FinishFileText read;
    std::vector<std::string>& lines = read.lines;
    lines.reserve(std::max(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1, room));
    // As written here: no byte-order mark, each line + CR LF.
    bool crLf = !decoded && text.size() == content.size();
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        crLf = crLf && end != std::string_view::npos && end > begin && text[end - 1] == '\r';
        if (end == std::string_view::npos) end = text.size();
        if (end > begin && text[end - 1] == '\r') --end;
        lines.emplace_back(text.substr(begin, end - begin));
        begin = next;
    }
    // What a power cut may have left of the last append, or an editor of a
    // file it could not save whole (UTF-16 cut inside a character): a last
    // line with anything a finish line cannot hold.
    if (!lines.empty()) {
        const bool ended = text.ends_with('\n');
        if (!InLineFormat(lines.back()) || (!ended && !IsWholeFinishLine(lines.back()))) {
            read.end.torn = std::move(lines.back());
            lines.pop_back();
            read.changed = true;
        } else {
            read.end.lastUnended = !ended;
        }
    }
    // An earlier line edited by hand keeps its place and columns, but never
    // hands on a byte that processing cannot read.
    for (std::string& line : lines) read.changed = KeepToLineFormat(line) || read.changed;
    read.asWritten = crLf && !read.changed && InListOrder(lines);
    return read;
}

std::vector<std::string> RaceFiles::ReadFinishLines(std::size_t room, FinishFileEnd* tail) {
    // The identity first, as for the start file.
    finish_ = {};
    const std::optional<FileSystem::Identity> identity = folder_.Identify(kFinishFileName);
    std::string content;
    if (!folder_.Read(kFinishFileName, content)) {
        throw RaceError("Het aankomstbestand " + FinishFilePath() +
                        " ontbreekt.\n\nZet een reservekopie uit de wedstrijdmap (finish-JJJJMMDD-UUMMSS.txt) of de "
                        "finish.txt uit de noodkopie terug als finish.txt en start het programma opnieuw. Of start "
                        "het programma opnieuw en kies OK voor een nieuwe wedstrijd.");
    }
    FinishFileText read = ReadFinishText(content, room);
    if (tail != nullptr) *tail = read.end;
    if (!identity) return std::move(read.lines);
    // A file in the list's order, as written here, is the list's text: the
    // lines returned hold it, and the first new finish is an append. Any
    // other is kept as a backup when the first save replaces it, if the
    // lines leave out or change anything of it.
    if (read.asWritten) {
        finish_ = {identity, std::nullopt, false, read.lines.size(), content.size()};
    } else {
        finish_ = {identity, std::move(content), read.changed, 0, 0};
    }
    return std::move(read.lines);
}

std::string_view WithoutByteOrderMark(std::string_view content) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (content.starts_with(kByteOrderMark)) content.remove_prefix(kByteOrderMark.size());
    return content;
}

std::string BackupFileName(std::string_view stem, const LocalTime& time, int suffix) {
    return StampedName(stem, time, suffix) + ".txt";
}

}  // namespace tavrel
