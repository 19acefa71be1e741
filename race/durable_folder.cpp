#include "race/durable_folder.h"

#include <memory>
#include <utility>

#include "race/failure_reason.h"
#include "race/race_error.h"

namespace tavrel {

DurableFolder::DurableFolder(FileSystem& fs, std::string folder) : fs_(fs), folder_(std::move(folder)) {}

std::string DurableFolder::PathOf(std::string_view name) const { return JoinPath(folder_, std::string(name)); }

namespace {

// What the operator can do about a failure whose cause is plain from the
// error; nothing for the others, which the caller's message goes on about.
std::string Mend(const std::string& action, const std::string& path, const std::string& folder, std::error_code error) {
    if (DiskFull(error)) {
        return "Maak ruimte vrij op de schijf van " + folder +
               ": verwijder bijvoorbeeld bestanden uit Downloads, of maak de Prullenbak leeg. Verwijder niets uit de "
               "wedstrijdmap of de journaalmap.";
    }
    if (error == std::errc::is_a_directory) return path + " is een map, geen bestand: geef die map een andere naam.";
    if (error == std::errc::file_exists && action == "Aanmaken") {
        return "Er staat al iets met die naam, misschien een snelkoppeling (link) naar een bestand dat er niet meer "
               "is: verwijder het of geef het een andere naam.";
    }
    return {};
}

}  // namespace

void DurableFolder::Fail(const std::string& action, const std::string& path, std::error_code error) const {
    const std::string failure = action + " van " + path + " is mislukt: " + FailureReason(error);
    const std::string mend = Mend(action, path, folder_, error);
    if (mend.empty()) throw RaceError(failure);
    throw RaceError(failure, mend);
}

void DurableFolder::SyncDirectory() const {
    if (const std::error_code error = fs_.SyncDirectory(folder_)) Fail("Opslaan", folder_, error);
}

void DurableFolder::Append(std::string_view name, std::string_view data) {
    const std::string path = PathOf(name);
    std::unique_ptr<WritableFile> file;
    bool created = false;
    std::error_code error = fs_.Open(path, FileSystem::OpenMode::AppendExisting, file);
    if (error == std::errc::no_such_file_or_directory) {
        error = fs_.Open(path, FileSystem::OpenMode::CreateNew, file);
        created = !error;
    }
    if (error) Fail("Openen", path, error);

    std::uint64_t oldSize = 0;
    if ((error = file->Size(oldSize))) Fail("Openen", path, error);
    if ((error = file->Write(data))) {
        // Cut a part-way line off, and make the cut durable, so that the next
        // start never finds half a line.
        if (!file->Truncate(oldSize)) file->Sync();
        Fail("Schrijven", path, error);
    }
    // A failed flush is final: the line may or may not be on the disk, and a
    // second flush could report success falsely.
    if ((error = file->Sync())) Fail("Schrijven", path, error);
    if ((error = file->Close())) Fail("Sluiten", path, error);
    if (created) SyncDirectory();
}

void DurableFolder::Text::AddPastTheBlock(std::string_view piece) {
    // The block is filled to its end before it is written: every write but
    // the last is of whole blocks, which the system takes fastest.
    const std::size_t fits = kBlockSize - used_;
    std::memcpy(block_.get() + used_, piece.data(), fits);
    used_ = kBlockSize;
    piece.remove_prefix(fits);
    WriteBlock();
    // What is left of a long piece goes as it is, as far as it fills blocks.
    const std::size_t whole = piece.size() - piece.size() % kBlockSize;
    if (whole > 0 && !error_) error_ = file_.Write(piece.substr(0, whole));
    piece.remove_prefix(whole);
    if (!piece.empty()) std::memcpy(block_.get(), piece.data(), piece.size());
    used_ = piece.size();
}

void DurableFolder::Text::WriteBlock() {
    if (!error_ && used_ > 0) error_ = file_.Write({block_.get(), used_});
    used_ = 0;
}

std::error_code DurableFolder::Text::Finish() {
    WriteBlock();
    return error_;
}

namespace {

// Flushes the file and closes it, unless writing it failed; the close is
// checked, as a failed close can be a failed write. The file is closed when
// this returns, whatever failed: Windows removes no file that is open.
std::error_code SyncAndClose(std::unique_ptr<WritableFile> file, std::error_code error) {
    if (!error && !(error = file->Sync())) error = file->Close();
    return error;
}

}  // namespace

void DurableFolder::Replace(std::string_view name, std::string_view data) {
    Replace(name, [data](Text& text) { text.Add(data); });
}

void DurableFolder::Replace(std::string_view name, const std::function<void(Text&)>& write) {
    const std::string path = PathOf(name);
    const std::string temporary = PathOf(kTemporaryName);
    std::unique_ptr<WritableFile> file;
    std::error_code error = fs_.Open(temporary, FileSystem::OpenMode::CreateTruncate, file);
    if (error) Fail("Schrijven", path, error);

    try {
        Text text(*file);
        write(text);
        error = text.Finish();
    } catch (...) {
        file.reset();
        fs_.Remove(temporary);
        throw;
    }
    if ((error = SyncAndClose(std::move(file), error)) || (error = fs_.Rename(temporary, path))) {
        fs_.Remove(temporary);
        Fail("Schrijven", path, error);
    }
    SyncDirectory();
}

void DurableFolder::CreateEmpty(std::string_view name) {
    const std::string path = PathOf(name);
    std::unique_ptr<WritableFile> file;
    std::error_code error = fs_.Open(path, FileSystem::OpenMode::CreateNew, file);
    if (error || (error = file->Sync()) || (error = file->Close())) Fail("Aanmaken", path, error);
    SyncDirectory();
}

bool DurableFolder::Read(std::string_view name, std::string& content) {
    const std::string path = PathOf(name);
    const std::error_code error = fs_.ReadFile(path, content);
    if (error == std::errc::no_such_file_or_directory) return false;
    if (error) Fail("Lezen", path, error);
    return true;
}

std::optional<FileSystem::Identity> DurableFolder::Identify(std::string_view name) {
    const std::string path = PathOf(name);
    FileSystem::Identity identity;
    const std::error_code error = fs_.Identify(path, identity);
    if (error == std::errc::no_such_file_or_directory) return std::nullopt;
    if (error) Fail("Controleren", path, error);
    return identity;
}

void DurableFolder::RemoveStaleTemporary() {
    const std::string temporary = PathOf(kTemporaryName);
    if (!fs_.Exists(temporary)) return;
    // Not fatal: the next replace truncates it anyway.
    fs_.Remove(temporary);
}

}  // namespace tavrel
