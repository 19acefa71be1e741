// The race record's only contact with a POSIX system.

#include "race/os/os.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include "race/os/folder_lock.h"

namespace tavrel {

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

class PosixFile final : public WritableFile {
public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override {
        if (fd_ >= 0) ::close(fd_);
    }

    std::error_code Size(std::uint64_t& size) override {
        struct stat info {};
        if (::fstat(fd_, &info) != 0) return LastError();
        size = static_cast<std::uint64_t>(info.st_size);
        return {};
    }

    std::error_code Write(std::string_view data) override {
        while (!data.empty()) {
            const ssize_t written = ::write(fd_, data.data(), data.size());
            if (written < 0) {
                if (errno == EINTR) continue;
                return LastError();
            }
            data.remove_prefix(static_cast<std::size_t>(written));
        }
        return {};
    }

    std::error_code Truncate(std::uint64_t size) override {
        if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return LastError();
        return {};
    }

    std::error_code Sync() override {
        if (::fsync(fd_) != 0) return LastError();
        return {};
    }

    std::error_code Close() override {
        // Not retried on EINTR: on Linux the descriptor is gone either way.
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) return LastError();
        return {};
    }

private:
    int fd_;
};

class PosixFileSystem final : public FileSystem {
public:
    std::error_code ReadFile(const std::string& path, std::string& content) override {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return LastError();
        // Read straight into the string, sized once from the file's size; a
        // file that grows meanwhile is read to its end all the same.
        struct stat status {};
        std::size_t size = 0;
        if (::fstat(fd, &status) == 0 && status.st_size > 0) size = static_cast<std::size_t>(status.st_size);
        content.resize(size + 1);
        std::size_t filled = 0;
        for (;;) {
            if (filled == content.size()) content.resize(content.size() * 2);
            const ssize_t got = ::read(fd, content.data() + filled, content.size() - filled);
            if (got == 0) break;
            if (got < 0) {
                if (errno == EINTR) continue;
                const std::error_code error = LastError();
                ::close(fd);
                content.clear();
                return error;
            }
            filled += static_cast<std::size_t>(got);
        }
        content.resize(filled);
        if (::close(fd) != 0) return LastError();
        return {};
    }

    std::error_code Open(const std::string& path, OpenMode mode, std::unique_ptr<WritableFile>& file) override {
        int flags = O_WRONLY | O_CLOEXEC;
        switch (mode) {
            case OpenMode::AppendExisting: flags |= O_APPEND; break;
            case OpenMode::CreateNew: flags |= O_CREAT | O_EXCL; break;
            case OpenMode::CreateTruncate: flags |= O_CREAT | O_TRUNC; break;
        }
        const int fd = ::open(path.c_str(), flags, 0644);
        if (fd < 0) return LastError();
        file = std::make_unique<PosixFile>(fd);
        return {};
    }

    std::error_code Identify(const std::string& path, Identity& identity) override {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) return LastError();
        identity.size = static_cast<std::uint64_t>(info.st_size);
        identity.device = static_cast<std::uint64_t>(info.st_dev);
        identity.file = static_cast<std::uint64_t>(info.st_ino);
        // The status change time: every write moves it, and unlike the
        // modification time no program can set it back.
        identity.modified = static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
        return {};
    }

    std::error_code Rename(const std::string& from, const std::string& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0) return LastError();
        return {};
    }

    std::error_code SyncDirectory(const std::string& dir) override {
        const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return LastError();
        std::error_code error;
        if (::fsync(fd) != 0) error = LastError();
        if (::close(fd) != 0 && !error) error = LastError();
        return error;
    }

    std::error_code Remove(const std::string& path) override {
        if (::unlink(path.c_str()) != 0) return LastError();
        return {};
    }

    bool Exists(const std::string& path) override {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0;
    }

    std::error_code MakeDirectory(const std::string& path) override {
        if (::mkdir(path.c_str(), 0700) == 0) return {};
        const std::error_code error = LastError();
        if (errno != EEXIST) return error;
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? std::error_code() : error;
        // A link that leads round in a circle says so; one that leads nowhere
        // is a name taken all the same.
        return errno == ELOOP ? LastError() : error;
    }
};

class LocalClock final : public Clock {
public:
    LocalTime Now() override {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        std::tm local{};
        ::localtime_r(&now.tv_sec, &local);
        LocalTime time;
        time.year = local.tm_year + 1900;
        time.month = local.tm_mon + 1;
        time.day = local.tm_mday;
        // A leap second (tm_sec 60) counts as the last second of its minute.
        const int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;
        time.timeOfDay = local.tm_hour * 3600 + local.tm_min * 60 + seconds;
        time.nanoseconds = static_cast<int>(now.tv_nsec);
        time.utcOffset = static_cast<int>(local.tm_gmtoff);
        return time;
    }
};

class PosixMonotonicClock final : public MonotonicClock {
public:
    explicit PosixMonotonicClock(clockid_t id) : id_(id) {}

    MonotonicTime Now() override {
        timespec now{};
        ::clock_gettime(id_, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    }

private:
    clockid_t id_;
};

class PosixSystemFacts final : public SystemFacts {
public:
    SystemKind Kind() override { return SystemKind::Posix; }

    std::error_code ExecutableFolder(std::string& folder) override {
        std::string path(4096, '\0');
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length <= 0) return LastError();
        if (static_cast<std::size_t>(length) >= path.size()) return std::make_error_code(std::errc::filename_too_long);
        path.resize(static_cast<std::size_t>(length));
        const std::size_t slash = path.rfind('/');
        folder = slash == 0 ? std::string("/") : path.substr(0, slash);
        return {};
    }

    std::optional<std::string> Variable(const std::string& name) override {
        const char* value = std::getenv(name.c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    }

    std::string KnownDocumentsFolder() override { return {}; }

    // The archive tools here unpack into /tmp, shared by every user and a
    // usual place for the unpacked folder of a trial run too; a /tmp that a
    // restart empties is refused by DiskOf's answer instead.
    std::string TemporaryFolder() override { return {}; }

    std::error_code ReadText(const std::string& path, std::string& text) override {
        return files_.ReadFile(path, text);
    }

    bool IsFolder(const std::string& path) override {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    std::error_code DiskOf(const std::string& folder, Disk& disk) override {
        struct statvfs space {};
        if (::statvfs(folder.c_str(), &space) != 0) return LastError();
        disk.freeBytes = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
        disk.sizeBytes.reset();
        if (space.f_blocks != 0) disk.sizeBytes = static_cast<std::uint64_t>(space.f_blocks) * space.f_frsize;
        disk.emptiedAtRestart = false;
#ifdef __linux__
        struct statfs kind {};
        if (::statfs(folder.c_str(), &kind) != 0) return LastError();
        disk.emptiedAtRestart = kind.f_type == TMPFS_MAGIC || kind.f_type == RAMFS_MAGIC;
#endif
        return {};
    }

private:
    PosixFileSystem files_;
};

}  // namespace

FileSystem& SystemFileSystem() {
    static PosixFileSystem fs;
    return fs;
}

Clock& SystemClock() {
    static LocalClock clock;
    return clock;
}

MonotonicClock& SystemMonotonicClock() {
    static PosixMonotonicClock clock(CLOCK_BOOTTIME);
    return clock;
}

MonotonicClock& EventTimestampClock() {
    static PosixMonotonicClock clock(CLOCK_MONOTONIC);
    return clock;
}

MonotonicClock& AwakeClock() { return EventTimestampClock(); }

// The folder lock: flock on the lock file, whose descriptor the system
// closes when the process ends.
struct FolderLock::Held {
    explicit Held(int opened) : fd(opened) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { ::close(fd); }  // lets go of the lock

    int fd;
};

std::unique_ptr<FolderLock> FolderLock::Take(const std::string& raceFolder, std::error_code& error) {
    error.clear();
    // The race files are created and renamed in the folder, so it must be
    // writable, even where a lock file from an earlier run would open.
    if (::faccessat(AT_FDCWD, raceFolder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        error = LastError();
        return nullptr;
    }
    const std::string path = JoinPath(raceFolder, std::string(kFileName));
    // Read-only is enough for flock, and lets a lock file left by another
    // user's run be locked again.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = LastError();
        return nullptr;
    }
    int result = 0;
    while ((result = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        const std::error_code failure = LastError();
        ::close(fd);
        if (failure != std::errc::operation_would_block) error = failure;
        return nullptr;
    }
    return std::unique_ptr<FolderLock>(new FolderLock(std::make_unique<Held>(fd)));
}

FolderLock::FolderLock(std::unique_ptr<Held> held) : held_(std::move(held)) {}
FolderLock::~FolderLock() = default;

SystemFacts& ThisSystem() {
    static PosixSystemFacts facts;
    return facts;
}

}  // namespace tavrel
