#include "race/race_files.h"

#include <utility>

#include "race/finish_text.h"
#include "race/race_error.h"

namespace tavrel {

void RaceFiles::RememberFinishList(std::size_t lines, std::uint64_t size) {
    finish_ = {folder_.Identify(kFinishFileName), std::nullopt, false, lines, size};
    if (!finish_.identity || finish_.identity->size != size) finish_ = {};
}

void RaceFiles::SaveFinishList(const std::vector<std::string>& lines) { SaveFinish(lines, nullptr, {kFinishStem}); }
void RaceFiles::SaveFinishList(const std::vector<std::string>& lines, const FinishListEdit& edit) {
    SaveFinish(lines, &edit, {kFinishStem});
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

}  // namespace tavrel
