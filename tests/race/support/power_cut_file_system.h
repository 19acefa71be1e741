#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "race/file_system.h"

namespace tavrel::testing {

// Files in memory as a disk behind a write cache holds them, so that a test
// can see what a power cut at any moment would leave. Per file it keeps what
// was flushed (Sync) apart from what was only written; per folder, which of
// its entries (a file created, renamed or removed, a folder made) were
// flushed (SyncDirectory). Nothing reaches the disk without its flush: a
// flush of a file leaves its entry as it was, a flush of a folder leaves the
// data of its files as it was.
//
// Paths are split into folder and name at the last '/' or '\\'. The folders
// the model starts with are there whatever a cut does.
class PowerCutFileSystem final : public FileSystem {
public:
    // The flushes of the race record, told apart by what the program did
    // with the file or the folder just before; one kind per place in the
    // program that flushes.
    enum class Flush {
        Append,              // a file appended to (not the ones below)
        CutBack,             // a file whose torn write was cut back
        Temporary,           // a file written from empty, before its rename
        CreatedEmpty,        // a new file that was not written
        ReplaceFolder,       // a folder just after a rename in it
        AppendFolder,        // a folder just after a file was created in it and written
        CreatedEmptyFolder,  // a folder just after a file was created in it, empty
        NewFolder,           // a folder just after a folder was made in it
    };
    static constexpr std::array kFlushes{
        Flush::Append,        Flush::CutBack,      Flush::Temporary,          Flush::CreatedEmpty,
        Flush::ReplaceFolder, Flush::AppendFolder, Flush::CreatedEmptyFolder, Flush::NewFolder};
    static std::string_view NameOf(Flush flush);

    // What a disk holds: its folders and its files with their bytes.
    struct Disk {
        std::set<std::string> folders;
        std::map<std::string, std::string> files;
        bool operator==(const Disk&) const = default;
        bool operator<(const Disk& other) const {
            return std::tie(folders, files) < std::tie(other.folders, other.files);
        }
    };

    // A write made at the end of a file opened for appending: the file as it
    // was before, and all the bytes the write was given.
    struct Appended {
        std::string path;
        std::string before;
        std::string data;
    };

    // The disk holds `disk`, all of it flushed; its folders are the ones that
    // are always there.
    explicit PowerCutFileSystem(const Disk& disk);
    ~PowerCutFileSystem() override;
    PowerCutFileSystem(const PowerCutFileSystem&) = delete;
    PowerCutFileSystem& operator=(const PowerCutFileSystem&) = delete;

    // What the program sees now.
    Disk Live() const;

    // Calls `state` with each disk that a power cut at this moment may leave:
    //  - the data: all that was not flushed lost; all of it on the disk; or
    //    all of it but the last write, which is lost, torn after each of its
    //    bytes, or torn after each of its bytes (none included) and filled
    //    with zeros to its full length;
    //  - each folder's entries not flushed yet, each kept or dropped: every
    //    combination of the last kMaxSingly, the ones before those kept or
    //    dropped together.
    // Returns how many disks it gave; the same disk may come more than once.
    static constexpr int kMaxSingly = 4;
    std::size_t ForEachCutState(const std::function<void(const Disk&)>& state) const;

    // The file at `path` is left out of what the model shows (Live, the cut
    // states) and its writes are not among the ones torn: a file that
    // nothing reads after a cut.
    void Ignore(const std::string& path);

    // Every flush of that kind from now on returns success and does nothing,
    // as though the program did not make it.
    void Skip(Flush flush);
    // How many flushes of that kind were made (skipped ones included).
    int Flushes(Flush flush) const;

    // Called at the start of each call of the file system and of its files,
    // with the call's name and path.
    void BeforeEachCall(std::function<void(std::string_view call, const std::string& path)> hook) {
        beforeCall_ = std::move(hook);
    }

    // The next write to the file at `path` writes all its data but the last
    // `leaveOff` bytes, and fails as on a full disk.
    void FailNextWrite(const std::string& path, std::size_t leaveOff);

    // Another program removes the file: a change of the folder that the
    // program did not make, on the disk once the folder is flushed.
    void RemoveAsAnotherProgram(const std::string& path);

    // Every append made so far, in order (those of ignored files left out).
    const std::vector<Appended>& Appends() const { return appends_; }

    std::error_code ReadFile(const std::string& path, std::string& content) override;
    std::error_code Open(const std::string& path, OpenMode mode, std::unique_ptr<WritableFile>& file) override;
    std::error_code Identify(const std::string& path, Identity& identity) override;
    std::error_code Rename(const std::string& from, const std::string& to) override;
    std::error_code SyncDirectory(const std::string& dir) override;
    std::error_code Remove(const std::string& path) override;
    std::error_code MakeDirectory(const std::string& path) override;
    bool Exists(const std::string& path) override;

private:
    class File;
    struct Inode;
    struct Entry;
    struct EntryChange;
    struct Folder;

    void Called(std::string_view call, const std::string& path) const;
    // The folder that holds `path`, or none when it is not there now.
    Folder* LiveParent(const std::string& path);
    const Entry* LiveEntry(const std::string& path) const;
    int NewInode(const std::string& path);
    // A change of `folder`'s entries, there now and on the disk once flushed.
    void Change(Folder& folder, EntryChange change);
    std::error_code SyncFile(int inode, Flush kind);
    std::error_code WriteAt(int inode, std::uint64_t offset, std::string_view data);
    void TruncateTo(int inode, std::uint64_t size);
    Disk Gather(const std::function<const std::map<std::string, Entry>*(const std::string&)>& entries,
                const std::function<std::string(int)>& content) const;

    std::vector<Inode> inodes_;
    std::map<std::string, Folder> folders_;
    std::set<std::string> roots_, ignored_;
    std::set<Flush> skipped_;
    std::map<Flush, int> flushes_;
    std::function<void(std::string_view, const std::string&)> beforeCall_;
    std::optional<std::pair<std::string, std::size_t>> failWrite_;
    std::vector<Appended> appends_;
    std::int64_t changes_ = 0;  // the time stamp of the last change of a file
    std::int64_t writes_ = 0;   // the number of the last data change, to tell which came last
};

}  // namespace tavrel::testing
