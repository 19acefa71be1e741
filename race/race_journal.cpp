#include "race/race_journal.h"

#include <iostream>
#include <memory>

#include "race/journal_lines.h"
#include "race/os.h"

namespace tavrel {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

RaceJournal::RaceJournal(const DataFolder& data, Clock& clock, const std::string& raceDir)
    : fs_(data.fs), clock_(clock), dir_(data.path) {
    if (data.Present()) path_ = JoinPath(dir_, JournalFileName(raceDir));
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

void RaceJournal::Append(const std::string& text, int lines) {
    std::string prefix;
    if (!begun_ || failed_) prefix = kLineEnd;
    if (missed_ > 0) prefix += journal::Stamped(clock_.Now(), journal::Interrupted(missed_));
    if (const std::error_code error = AppendToFile(prefix + text)) {
        missed_ += lines;
        failed_ = true;
        if (!reported_) {
            reported_ = true;
            std::cerr << "tavrel: het journaal " << path_ << " kan niet geschreven worden (" << error.message()
                      << "); de wedstrijd gaat gewoon verder." << std::endl;
        }
        return;
    }
    begun_ = true;
    failed_ = false;
    missed_ = 0;
}

std::error_code RaceJournal::AppendToFile(std::string_view text) {
    std::unique_ptr<WritableFile> file;
    std::error_code error = fs_->Open(path_, FileSystem::OpenMode::AppendExisting, file);
    if (error == std::errc::no_such_file_or_directory) {
        if ((error = MakeDirectories(*fs_, dir_))) return error;
        error = fs_->Open(path_, FileSystem::OpenMode::CreateNew, file);
    }
    if (error) return error;
    error = file->Write(text);
    const std::error_code closed = file->Close();
    return error ? error : closed;
}

}  // namespace tavrel
