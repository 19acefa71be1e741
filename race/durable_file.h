#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "race/file_system.h"

namespace tavrel {

// Writes that survive a crash, a full disk or a power cut: when one of these
// returns, the data is on the disk; when one throws RaceError (naming the file
// and the system's reason), the file still holds its old content whole.
class DurableFile {
public:
    // The temporary file that every replace writes first, in the same directory.
    static constexpr std::string_view kTemporaryName = "tavrel.tmp";

    DurableFile(FileSystem& fs, std::string dir);

    // The full path of `name` in the directory.
    std::string PathOf(std::string_view name) const;

    // Appends data at the end of the file, creating it when missing. A write
    // that fails part-way is cut back, so no torn line is left behind.
    void Append(std::string_view name, std::string_view data);

    // Replaces the whole file by data: temporary file, flush, rename, flush of
    // the directory. Never truncates the file in place.
    void Replace(std::string_view name, std::string_view data);

    // Creates the file empty. REQUIRES: the file does not exist.
    void CreateEmpty(std::string_view name);

    // The whole content of the file, or false when it does not exist.
    bool Read(std::string_view name, std::string& content);

    // The file's identity as it is now, or nothing when it does not exist.
    std::optional<FileSystem::Identity> Identify(std::string_view name);

    // Removes a temporary file left behind by a crash, if there is one.
    void RemoveStaleTemporary();

private:
    [[noreturn]] void Fail(const std::string& action, const std::string& path, std::error_code error) const;
    void SyncDirectory() const;

    FileSystem& fs_;
    std::string dir_;
};

}  // namespace tavrel
