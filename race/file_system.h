#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "race/system_kind.h"

namespace tavrel {

// A file open for writing, handed out by FileSystem::Open. Destroying it
// closes it when Close has not, silently: a writer that must know whether its
// data reached the file (a failed close can be a failed write) calls Close.
//
// Every operation reports failure as a non-empty error_code whose message()
// is the system's reason; none of them throws.
class WritableFile {
public:
    WritableFile() = default;
    WritableFile(const WritableFile&) = delete;
    WritableFile& operator=(const WritableFile&) = delete;
    virtual ~WritableFile() = default;

    virtual std::error_code Size(std::uint64_t& size) = 0;
    // Writes all of data or fails; a failure may leave part of it written.
    virtual std::error_code Write(std::string_view data) = 0;
    virtual std::error_code Truncate(std::uint64_t size) = 0;
    // Flushes the file's data to the disk. A failed flush must not be retried.
    virtual std::error_code Sync() = 0;
    // Closes the file, also when it fails. REQUIRES: not closed yet; nothing
    // but destruction follows.
    virtual std::error_code Close() = 0;
};

// The few file operations the race record needs from the operating system,
// as a port so that tests can make any single step fail.
//
// Every operation reports failure as a non-empty error_code whose message()
// is the system's reason; none of them throws. Paths are UTF-8.
class FileSystem {
public:
    // What the platform tells cheaply about a file, enough to see that it is
    // no longer the file last written: another size, another file in its
    // place (inode and device, or volume and file index), or a later write.
    struct Identity {
        std::uint64_t size = 0;
        std::uint64_t device = 0;
        std::uint64_t file = 0;
        std::int64_t modified = 0;  // the platform's own units; only compared
        bool operator==(const Identity&) const = default;
    };

    enum class OpenMode {
        AppendExisting,  // write at the end of an existing file; fails if missing
        CreateNew,       // create a new empty file; fails if it exists
        CreateTruncate,  // create, or empty an existing file
    };

    virtual ~FileSystem() = default;

    // The whole content of the file. A missing file gives an error equal to
    // std::errc::no_such_file_or_directory.
    virtual std::error_code ReadFile(const std::string& path, std::string& content) = 0;

    // Opens the file for writing at its end; on success, file holds it.
    virtual std::error_code Open(const std::string& path, OpenMode mode, std::unique_ptr<WritableFile>& file) = 0;

    // The identity of the file at path as it is now. A missing file gives an
    // error equal to std::errc::no_such_file_or_directory.
    virtual std::error_code Identify(const std::string& path, Identity& identity) = 0;

    // Replaces `to` by `from` in one step.
    virtual std::error_code Rename(const std::string& from, const std::string& to) = 0;
    // Makes the directory's entries (created and renamed files) durable.
    virtual std::error_code SyncDirectory(const std::string& dir) = 0;
    virtual std::error_code Remove(const std::string& path) = 0;
    // Creates one directory, readable by its owner only; a directory that
    // already exists is success. Fails when its parent is missing.
    virtual std::error_code MakeDirectory(const std::string& path) = 0;
    virtual bool Exists(const std::string& path) = 0;
};

// Joins a folder and a file name with the separator of `kind`'s paths ('\\'
// on Windows, '/' elsewhere), adding none after one that ends the folder
// (on Windows '/' as well).
std::string JoinPath(const std::string& folder, const std::string& name, SystemKind kind);
// The same for a path of the system the program runs on (ThisSystem()).
std::string JoinPath(const std::string& folder, const std::string& name);

// Creates the directory and any of its missing parents (separators '/' and,
// for Windows, '\\'), each flushed into its parent (SyncDirectory), so that
// what is made is on the disk when this returns. An existing directory is
// success; otherwise the error of the first directory that could not be
// created or flushed.
std::error_code MakeDirectories(FileSystem& fs, const std::string& path);

}  // namespace tavrel
