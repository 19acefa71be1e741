#include "race/race_journal.h"

#include <iostream>
#include <memory>

#include "race/failure_reason.h"
#include "race/journal_lines.h"

namespace tavrel {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

RaceJournal::RaceJournal(const DataFolder& data, Clock& clock, const std::string& raceFolder)
    : fs_(data.fs), clock_(clock), dataFolder_(data.path), raceFolder_(raceFolder) {
    if (data.Present()) path_ = JoinPath(dataFolder_, JournalFileName(raceFolder));
}

std::string RaceJournal::Text() const try {
    std::string text;
    if (path_.empty() || fs_->ReadFile(path_, text)) return {};
    return text;
} catch (const std::exception&) {
    // Too big to hold, say: the start file's time of day will do.
    return {};
}

void RaceJournal::Write(std::string_view entry) {
    if (path_.empty()) return;
    Append(journal::Stamped(clock_.Now(), entry), 1);
}

void RaceJournal::Write(const std::vector<std::string>& entries) {
    if (path_.empty() || entries.empty()) return;
    const LocalTime now = clock_.Now();
    std::string text;
    for (const std::string& entry : entries) text += journal::Stamped(now, entry);
    Append(text, static_cast<int>(entries.size()));
}

void RaceJournal::WriteLoaded(std::string_view entry, const std::vector<std::string>& lines) {
    if (path_.empty()) return;
    // Big enough for few writes, small beside the list itself.
    constexpr std::size_t kPiece = std::size_t{64} * 1024;
    const std::string stamp = journal::Stamp(clock_.Now());
    std::string text = Prefix();
    text.reserve(kPiece + 1024);
    text += stamp;
    text += entry;
    text += kLineEnd;
    std::unique_ptr<WritableFile> file;
    std::error_code error = Open(file);
    for (std::size_t i = 0; i < lines.size() && !error; ++i) {
        journal::AppendLoaded(text, stamp, static_cast<int>(i + 1), lines[i]);
        if (text.size() >= kPiece) {
            error = file->Write(text);
            text.clear();
        }
    }
    if (!error) error = file->Write(text);
    if (file) {
        const std::error_code closed = file->Close();
        if (!error) error = closed;
    }
    Written(error, 1 + static_cast<int>(lines.size()));
}

void RaceJournal::Append(const std::string& text, int lines) {
    const std::string prefix = Prefix();
    std::unique_ptr<WritableFile> file;
    std::error_code error = Open(file);
    if (!error) {
        error = file->Write(prefix + text);
        const std::error_code closed = file->Close();
        if (!error) error = closed;
    }
    Written(error, lines);
}

std::string RaceJournal::Prefix() {
    std::string prefix;
    if (!begun_ || failed_) prefix = kLineEnd;
    if (missed_ > 0) prefix += journal::Stamped(clock_.Now(), journal::Interrupted(missed_));
    return prefix;
}

std::error_code RaceJournal::Open(std::unique_ptr<WritableFile>& file) {
    std::error_code error = fs_->Open(path_, FileSystem::OpenMode::AppendExisting, file);
    if (error == std::errc::no_such_file_or_directory) {
        if ((error = MakeDirectories(*fs_, dataFolder_))) return error;
        error = fs_->Open(path_, FileSystem::OpenMode::CreateNew, file);
    }
    return error;
}

void RaceJournal::Written(std::error_code error, int lines) {
    if (error) {
        missed_ += lines;
        failed_ = true;
        if (!reported_) {
            reported_ = true;
            std::cerr << "tavrel: het journaal " << path_ << " kan niet geschreven worden (" << FailureReason(error)
                      << "); de wedstrijd gaat gewoon verder." << std::endl;
        }
        return;
    }
    begun_ = true;
    failed_ = false;
    missed_ = 0;
}

}  // namespace tavrel
