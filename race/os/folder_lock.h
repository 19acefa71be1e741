#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace tavrel {

// Keeps a race folder to one running program at a time, so that two copies
// never write the same race files. The lock is the operating system's own,
// on a small file in the folder that nothing else reads or writes; the
// system lets go of it when the process ends in whatever way (closed,
// crashed, killed), so a restart is never refused.
class FolderLock {
public:
    static constexpr std::string_view kFileName = "tavrel.lock";

    // Takes the lock of the race folder, held until the returned object is
    // destroyed or the process ends. Returns nullptr, with `error` clear,
    // when another process holds it. Returns nullptr with `error` set to the
    // system's reason when the program cannot use the folder: it may not
    // write there, the medium is read-only, the folder is gone, or the lock
    // file cannot be created or locked. A folder that may not be written is
    // refused also when it holds a lock file from an earlier run.
    static std::unique_ptr<FolderLock> Take(const std::string& raceFolder, std::error_code& error);

    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    struct Held;  // the open lock file, as the platform has it

    explicit FolderLock(std::unique_ptr<Held> held);

    std::unique_ptr<Held> held_;
};

}  // namespace tavrel
