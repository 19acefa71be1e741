#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "race/file_system.h"

namespace tavrel {

// Writes that survive a crash, a full disk or a power cut: when one of these
// returns, the data is on the disk; when one throws RaceError (naming the file
// and the system's reason, with its Mend() where the cause is one the operator
// can take away: a full disk, a folder or a link in the file's place), the file
// still holds its old content whole.
class DurableFolder {
public:
    // The temporary file that every replace writes first, in the same directory.
    static constexpr std::string_view kTemporaryName = "tavrel.tmp";

    DurableFolder(FileSystem& fs, std::string folder);

    // The full path of `name` in the directory.
    std::string PathOf(std::string_view name) const;

    // Appends data at the end of the file, creating it when missing. A write
    // that fails part-way is cut back, so no torn line is left behind.
    void Append(std::string_view name, std::string_view data);

    // A replace's text on its way to the temporary file, handed over piece by
    // piece in order. The pieces are gathered in a block of kBlockSize bytes
    // that is written out whenever it fills, so a long text is never held
    // whole; a write that fails ends the writing, and the replace then fails.
    class Text {
    public:
        static constexpr std::size_t kBlockSize = std::size_t{64} * 1024;

        Text(const Text&) = delete;
        Text& operator=(const Text&) = delete;

        void Add(std::string_view piece) {
            if (piece.size() > kBlockSize - used_) {
                AddPastTheBlock(piece);
            } else if (!piece.empty()) {
                std::memcpy(block_.get() + used_, piece.data(), piece.size());
                used_ += piece.size();
            }
        }

    private:
        friend class DurableFolder;
        explicit Text(WritableFile& file) : file_(file), block_(std::make_unique_for_overwrite<char[]>(kBlockSize)) {}
        void AddPastTheBlock(std::string_view piece);
        void WriteBlock();
        // Writes what is gathered; the first failure, if any.
        std::error_code Finish();

        WritableFile& file_;
        std::unique_ptr<char[]> block_;
        std::size_t used_ = 0;
        std::error_code error_;
    };

    // Replaces the whole file by data: temporary file, flush, rename, flush of
    // the directory. Never truncates the file in place.
    void Replace(std::string_view name, std::string_view data);
    // The same with the text that `write` hands to its Text. Should `write`
    // throw, the temporary file is removed and the exception passes on; the
    // file keeps its old content.
    void Replace(std::string_view name, const std::function<void(Text&)>& write);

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
    std::string folder_;
};

}  // namespace tavrel
