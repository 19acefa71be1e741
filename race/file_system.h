#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace tavrel {

// The few file operations the race record needs from the operating system,
// as a port so that tests can make any single step fail.
//
// Every operation reports failure as a non-empty error_code whose message()
// is the system's reason; none of them throws. Paths are UTF-8.
class FileSystem {
public:
    using Handle = std::intptr_t;

    enum class OpenMode {
        AppendExisting,  // write at the end of an existing file; fails if missing
        CreateNew,       // create a new empty file; fails if it exists
        CreateTruncate,  // create, or empty an existing file
    };

    virtual ~FileSystem() = default;

    // The whole content of the file. A missing file gives an error equal to
    // std::errc::no_such_file_or_directory.
    virtual std::error_code ReadFile(const std::string& path, std::string& content) = 0;

    virtual std::error_code Open(const std::string& path, OpenMode mode, Handle& handle) = 0;
    virtual std::error_code Size(Handle handle, std::uint64_t& size) = 0;
    // Writes all of data or fails; a failure may leave part of it written.
    virtual std::error_code Write(Handle handle, std::string_view data) = 0;
    virtual std::error_code Truncate(Handle handle, std::uint64_t size) = 0;
    // Flushes the file's data to the disk. A failed flush must not be retried.
    virtual std::error_code Sync(Handle handle) = 0;
    // Closes the handle, also when it fails.
    virtual std::error_code Close(Handle handle) = 0;

    // Replaces `to` by `from` in one step.
    virtual std::error_code Rename(const std::string& from, const std::string& to) = 0;
    // Makes the directory's entries (created and renamed files) durable.
    virtual std::error_code SyncDirectory(const std::string& dir) = 0;
    virtual std::error_code Remove(const std::string& path) = 0;
    virtual bool Exists(const std::string& path) = 0;
};

}  // namespace tavrel
