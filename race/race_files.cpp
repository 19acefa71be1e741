#include "race/race_files.h"

#include <algorithm>
#include <cstring>

#include "race/finish_line.h"
#include "race/race_error.h"
#include "race/stamped_name.h"

namespace tavrel {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kStartStem = "start";
constexpr std::string_view kFinishStem = "finish";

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

}  // namespace

RaceFiles::RaceFiles(FileSystem& fs, Clock& clock, std::string appDir) : file_(fs, std::move(appDir)), clock_(clock) {}

void RaceFiles::RemoveStaleTemporary() { file_.RemoveStaleTemporary(); }

void RaceFiles::EnsureStartFile() { Ensure(kStartFileName); }
void RaceFiles::EnsureFinishFile() { Ensure(kFinishFileName); }

void RaceFiles::Ensure(std::string_view name) {
    // Only a missing file is created: one that exists but cannot be read is
    // an error, never silently emptied.
    std::string content;
    if (!file_.Read(name, content)) file_.CreateEmpty(name);
}

std::optional<std::string> RaceFiles::ReadAndRemember(std::string_view name, Known& known) {
    // The identity first: a change between the two readings then shows as a
    // change at the next check, never as the content read.
    known = {};
    const std::optional<FileSystem::Identity> identity = file_.Identify(name);
    std::string content;
    if (!file_.Read(name, content)) return std::nullopt;
    if (identity) known = {content, identity};
    return content;
}

void RaceFiles::Remember(std::string_view name, Known& known, std::string& content) {
    if (!known.content) known.content.emplace();
    known.content->swap(content);  // the old text's memory serves the next save
    content.clear();
    RememberIdentity(name, known);
}

void RaceFiles::RememberIdentity(std::string_view name, Known& known) {
    known.identity = file_.Identify(name);
    if (!known.identity) known = {};  // gone at once: the next change replaces it
}

bool RaceFiles::StartFileUnchanged() { return Unchanged(kStartFileName, start_); }
bool RaceFiles::FinishFileUnchanged() { return Unchanged(kFinishFileName, finish_); }

bool RaceFiles::Unchanged(std::string_view name, const Known& known) {
    if (!known.identity) return false;
    try {
        return file_.Identify(name) == known.identity;
    } catch (const RaceError&) {
        return false;
    }
}

int RaceFiles::FreeBackupSuffix(const LocalTime& now, std::initializer_list<std::string_view> stems) {
    for (int suffix = 1;; ++suffix) {
        bool free = true;
        for (const std::string_view stem : stems) free = free && !file_.Identify(BackupFileName(stem, now, suffix));
        if (free) return suffix;
    }
}

void RaceFiles::SetAsideIfChanged(std::string_view name, std::string_view stem, Known& known) {
    const std::optional<FileSystem::Identity> identity = file_.Identify(name);
    if (known.content && identity && identity == known.identity) return;
    std::string found;
    // What the program wrote last holds all of a file that was only cut short
    // or copied back from earlier: nothing of it would be lost.
    const bool lost =
        identity && file_.Read(name, found) && !found.empty() && !(known.content && known.content->starts_with(found));
    if (lost) {
        const LocalTime now = clock_.Now();
        file_.Replace(BackupFileName(stem, now, FreeBackupSuffix(now, {stem})), found);
    }
    known = {};
}

void RaceFiles::Store(std::string_view name, std::string_view stem, Known& known, std::string& content,
                      bool mayAppend) {
    SetAsideIfChanged(name, stem, known);
    const bool grown = mayAppend && known.content && content.size() > known.content->size() &&
                       std::string_view(content).starts_with(*known.content);
    if (grown) {
        file_.Append(name, std::string_view(content).substr(known.content->size()));
    } else {
        file_.Replace(name, content);
    }
    Remember(name, known, content);
}

std::vector<std::string> RaceFiles::ResetRaceFiles(const LocalTime& now) {
    std::string start, finish;
    std::vector<std::string> backups;
    const bool keepStart = file_.Read(kStartFileName, start) && !start.empty();
    const bool keepFinish = file_.Read(kFinishFileName, finish) && !finish.empty();
    if (keepStart || keepFinish) {
        // One suffix for both, so that the two backups of one race pair up.
        const int suffix = FreeBackupSuffix(now, {kStartStem, kFinishStem});
        if (keepStart) backups.push_back(BackupFileName(kStartStem, now, suffix));
        if (keepFinish) backups.push_back(BackupFileName(kFinishStem, now, suffix));
        if (keepStart) file_.Replace(backups.front(), start);
        if (keepFinish) file_.Replace(backups.back(), finish);
    }
    std::string empty;
    file_.Replace(kStartFileName, empty);
    Remember(kStartFileName, start_, empty);
    file_.Replace(kFinishFileName, empty);
    Remember(kFinishFileName, finish_, empty);
    finishIsList_ = true;
    return backups;
}

std::string RaceFiles::SetAsideFinishFile(const LocalTime& now) {
    const std::optional<std::string> finish = ReadAndRemember(kFinishFileName, finish_);
    finishIsList_ = false;
    if (!finish || finish->empty()) return {};
    std::string backup = BackupFileName(kFinishStem, now, FreeBackupSuffix(now, {kFinishStem}));
    file_.Replace(backup, *finish);
    std::string empty;
    file_.Replace(kFinishFileName, empty);
    Remember(kFinishFileName, finish_, empty);
    finishIsList_ = true;
    return backup;
}

std::optional<TimeOfDay> RaceFiles::ReadStart() {
    const std::optional<std::string> content = ReadAndRemember(kStartFileName, start_);
    if (!content) throw RaceError("Het startbestand " + StartFilePath() + " ontbreekt.");
    const std::string_view text = WithoutByteOrderMark(*content);
    if (text.empty()) return std::nullopt;
    std::string_view firstLine = text.substr(0, text.find('\n'));
    if (!firstLine.empty() && firstLine.back() == '\r') firstLine.remove_suffix(1);
    const std::optional<TimeOfDay> start = ParseTimeOfDay(firstLine);
    if (!start) {
        throw RaceError("Het startbestand " + StartFilePath() + " bevat geen starttijd (U:MM:SS) maar \"" +
                        Printable(firstLine) + "\".");
    }
    return start;
}

void RaceFiles::WriteStart(TimeOfDay start) {
    std::string content = TimeText(start) + std::string(kLineEnd);
    Store(kStartFileName, kStartStem, start_, content, false);
}

void RaceFiles::SaveFinishList(const std::vector<std::string>& lines) {
    text_.clear();
    for (const std::string& line : lines) {
        text_ += line;
        text_ += kLineEnd;
    }
    StoreFinishText();
}

void RaceFiles::SaveFinishList(const std::vector<std::string>& lines, const FinishListEdit& edit) {
    using Kind = FinishListEdit::Kind;
    const auto at = static_cast<std::size_t>(edit.index);
    // A new last line, the usual finish: when the file is the list's text as
    // saved here and unchanged since, the line is all there is to write.
    if (edit.kind == Kind::Insert && at == lines.size() && !edit.renumber && finishIsList_ && finish_.content) {
        const std::optional<FileSystem::Identity> identity = file_.Identify(kFinishFileName);
        if (identity && identity == finish_.identity) {
            text_.assign(edit.line);
            text_ += kLineEnd;
            file_.Append(kFinishFileName, text_);
            finish_.content->append(text_);
            RememberIdentity(kFinishFileName, finish_);
            return;
        }
    }
    // One pass over the list into a buffer sized for the worst case: a
    // renumbering may give each line a whole new number part.
    const std::size_t numberPart = std::max<std::size_t>(5, std::to_string(lines.size() + 1).size()) + 2;
    std::size_t bound = edit.line.size() + kLineEnd.size() + numberPart;
    for (const std::string& line : lines) bound += line.size() + kLineEnd.size() + numberPart;
    text_.resize(bound);
    char* out = text_.data();
    const auto copy = [&out](std::string_view part) {
        if (!part.empty()) std::memcpy(out, part.data(), part.size());
        out += part.size();
    };
    PlaceNumbers number;
    const auto add = [&](std::string_view line) {
        if (edit.renumber) {
            copy(number.Current());
            number.Next();
            line.remove_prefix(NumberPartLength(line));
        }
        copy(line);
        copy(kLineEnd);
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i != at) {
            add(lines[i]);
        } else if (edit.kind == Kind::Insert) {
            add(edit.line);
            add(lines[i]);
        } else if (edit.kind == Kind::Replace) {
            add(edit.line);
        }
    }
    if (at == lines.size() && edit.kind == Kind::Insert) add(edit.line);
    text_.resize(static_cast<std::size_t>(out - text_.data()));
    StoreFinishText();
}

void RaceFiles::StoreFinishText() {
    Store(kFinishFileName, kFinishStem, finish_, text_, true);
    finishIsList_ = true;
}

std::vector<std::string> RaceFiles::ReadFinishLines(std::size_t room) {
    const std::optional<std::string> content = ReadAndRemember(kFinishFileName, finish_);
    finishIsList_ = false;  // until the first save writes the list
    if (!content) throw RaceError("Het aankomstbestand " + FinishFilePath() + " ontbreekt.");
    const std::string_view text = WithoutByteOrderMark(*content);
    std::vector<std::string> lines;
    lines.reserve(std::max(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1, room));
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        if (end > begin && text[end - 1] == '\r') --end;
        lines.emplace_back(text.substr(begin, end - begin));
        begin = next;
    }
    return lines;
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
