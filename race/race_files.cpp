#include "race/race_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "race/finish_line.h"
#include "race/race_error.h"

namespace tavrel {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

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

RaceFiles::RaceFiles(FileSystem& fs, std::string appDir) : file_(fs, std::move(appDir)) {}

void RaceFiles::RemoveStaleTemporary() { file_.RemoveStaleTemporary(); }

void RaceFiles::EnsureStartFile() { Ensure(kStartFileName); }
void RaceFiles::EnsureFinishFile() { Ensure(kFinishFileName); }

void RaceFiles::Ensure(std::string_view name) {
    // Only a missing file is created: one that exists but cannot be read is
    // an error, never silently emptied.
    std::string content;
    if (!file_.Read(name, content)) file_.CreateEmpty(name);
}

void RaceFiles::ResetRaceFiles(const LocalTime& now) {
    std::string finish;
    if (file_.Read(kFinishFileName, finish) && !finish.empty()) BackUpFinishFile(finish, now);
    file_.Replace(kStartFileName, "");
    ReplaceFinishFile("");
}

void RaceFiles::SetAsideFinishFile(const LocalTime& now) {
    std::string finish;
    if (!file_.Read(kFinishFileName, finish) || finish.empty()) return;
    BackUpFinishFile(finish, now);
    ReplaceFinishFile("");
}

void RaceFiles::BackUpFinishFile(const std::string& content, const LocalTime& now) {
    std::string name = BackupFileName(now);
    std::string unused;
    for (int suffix = 2; file_.Read(name, unused); ++suffix) name = BackupFileName(now, suffix);
    file_.Replace(name, content);
}

std::optional<TimeOfDay> RaceFiles::ReadStart() {
    std::string content;
    if (!file_.Read(kStartFileName, content)) {
        throw RaceError("Het startbestand " + StartFilePath() + " ontbreekt.");
    }
    const std::string_view text = WithoutByteOrderMark(content);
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

void RaceFiles::WriteStart(TimeOfDay start) { file_.Replace(kStartFileName, TimeText(start) + std::string(kLineEnd)); }

void RaceFiles::AppendFinishLine(std::string_view line) {
    file_.Append(kFinishFileName, std::string(unendedLastLine_) + std::string(line) + std::string(kLineEnd));
    unendedLastLine_ = {};
}

void RaceFiles::SaveFinishList(const std::vector<std::string>& lines) {
    text_.clear();
    for (const std::string& line : lines) {
        text_ += line;
        text_ += kLineEnd;
    }
    ReplaceFinishFile(text_);
}

void RaceFiles::SaveFinishList(const std::vector<std::string>& lines, const FinishListEdit& edit) {
    using Kind = FinishListEdit::Kind;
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
    const auto at = static_cast<std::size_t>(edit.index);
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
    ReplaceFinishFile(text_);
}

void RaceFiles::ReplaceFinishFile(std::string_view content) {
    file_.Replace(kFinishFileName, content);
    unendedLastLine_ = {};  // what this program writes ends every line
}

std::vector<std::string> RaceFiles::ReadFinishLines() {
    std::string content;
    if (!file_.Read(kFinishFileName, content)) {
        throw RaceError("Het aankomstbestand " + FinishFilePath() + " ontbreekt.");
    }
    const std::string_view text = WithoutByteOrderMark(content);
    if (text.empty() || text.back() == '\n') {
        unendedLastLine_ = {};
    } else {
        unendedLastLine_ = text.back() == '\r' ? "\n" : kLineEnd;
    }
    std::vector<std::string> lines;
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

std::string BackupFileName(const LocalTime& time, int suffix) {
    char name[64];
    std::snprintf(name, sizeof name, "finish-%04d%02d%02d-%02d%02d%02d", time.year, time.month, time.day,
                  time.timeOfDay / 3600, time.timeOfDay / 60 % 60, time.timeOfDay % 60);
    std::string result = name;
    if (suffix > 1) {
        result += '-';
        result += std::to_string(suffix);
    }
    result += ".txt";
    return result;
}

}  // namespace tavrel
