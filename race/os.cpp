// The race record's only contact with the operating system.

#include "race/os.h"

#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "race/race_error.h"

namespace tavrel {

namespace {

// Windows error codes, with the system's own message text and the portable
// conditions the race record tests for (a missing file, say).
class WindowsCategory final : public std::error_category {
public:
    // The text that a log or debugger shows beside the number. Comparisons between categories go
    // by object address, not by this name.
    const char* name() const noexcept override { return "windows"; }

    // Gives the system's text for `code`, or "Windows-fout " and the number when the system has
    // none, so that the result always says something.
    std::string message(int code) const override {
        wchar_t* text = nullptr;
        // With ALLOCATE_BUFFER the function allocates the text itself and stores its address in
        // `text`, hence the cast of a pointer to a pointer and the LocalFree below. IGNORE_INSERTS
        // leaves placeholders such as %1 as they are, since no arguments are passed for them.
        const DWORD length = ::FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
            static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        std::wstring message = length ? std::wstring(text, length) : L"Windows-fout " + std::to_wstring(code);
        if (text) ::LocalFree(text);
        // System messages end in a full stop and a line break. Both go, so that the text can stand
        // at the end of a longer message.
        while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ' ||
                                    message.back() == L'.')) {
            message.pop_back();
        }
        return ToUtf8(message);
    }

    // Lets callers compare with std::errc without knowing Windows codes: an error of
    // ERROR_PATH_NOT_FOUND equals no_such_file_or_directory, just as ENOENT does on POSIX. Several
    // codes may share one condition, while the error code itself keeps the exact number for
    // message().
    std::error_condition default_error_condition(int code) const noexcept override {
        switch (code) {
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND: return std::errc::no_such_file_or_directory;
            case ERROR_FILE_EXISTS:
            case ERROR_ALREADY_EXISTS: return std::errc::file_exists;
            case ERROR_ACCESS_DENIED:
            case ERROR_SHARING_VIOLATION:
            case ERROR_LOCK_VIOLATION: return std::errc::permission_denied;
            case ERROR_DISK_FULL:
            case ERROR_HANDLE_DISK_FULL: return std::errc::no_space_on_device;
            // Any other code becomes a condition of this same category, which equals no std::errc
            // value.
            default: return {code, *this};
        }
    }

    // Converts in two passes: the first call has no output buffer and only measures, the second
    // fills a string of that size. The lengths are passed explicitly, so no terminating null is
    // counted or written. Empty text returns early because the API treats a length of 0 as an
    // error.
    static std::string ToUtf8(const std::wstring& text) {
        if (text.empty()) return {};
        const int size =
            ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
        std::string result(static_cast<std::size_t>(size), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr,
                              nullptr);
        return result;
    }
};

// A std::error_code keeps a pointer to its category and compares it by address, so every code must
// refer to this one object.
const WindowsCategory& Category() {
    static const WindowsCategory category;
    return category;
}

// Call it straight after the failed call, before anything else can replace the thread's last
// error. The braces evaluate in order, so the error is read before Category() runs, which may be
// building its static object.
std::error_code LastError() { return {static_cast<int>(::GetLastError()), Category()}; }

// The counterpart of ToUtf8, with the same two passes. Paths reach this file as UTF-8, and the W
// functions called here need UTF-16.
std::wstring Wide(const std::string& text) {
    if (text.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
    return result;
}

// Undoes the cast made at the end of Open. It converts the value only and doesn't check that the
// handle is still open.
HANDLE Native(FileSystem::Handle handle) { return reinterpret_cast<HANDLE>(handle); }

// Other programs may read the race files while the program runs, and a
// file may be renamed over while someone reads it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Holds no state of its own: an open file lives entirely in the handle that Open gives out, which
// the caller has to pass to Close. An empty error code means success, any other carries the
// Windows error.
class WindowsFileSystem final : public FileSystem {
public:
    std::error_code ReadFile(const std::string& path, std::string& content) override {
        const HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return LastError();
        // Cleared only once the file is open: a failed open leaves the caller's string as it was,
        // while a failed read leaves the part read so far.
        content.clear();
        std::vector<char> buffer(64 * 1024);
        for (;;) {
            DWORD got = 0;
            if (!::ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
                // Saved before CloseHandle, which could set a last error of its own.
                const std::error_code error = LastError();
                ::CloseHandle(file);
                return error;
            }
            // A successful read of zero bytes is the end of the file.
            if (got == 0) break;
            content.append(buffer.data(), got);
        }
        if (!::CloseHandle(file)) return LastError();
        return {};
    }

    // CreateNew fails with file_exists when the path is taken, AppendExisting fails when it is
    // missing, and CreateTruncate empties what is there. `handle` is set only on success.
    std::error_code Open(const std::string& path, OpenMode mode, Handle& handle) override {
        DWORD disposition = OPEN_EXISTING;
        switch (mode) {
            case OpenMode::AppendExisting: disposition = OPEN_EXISTING; break;
            case OpenMode::CreateNew: disposition = CREATE_NEW; break;
            case OpenMode::CreateTruncate: disposition = CREATE_ALWAYS; break;
        }
        // Sharing for reading only keeps out a second writer, which gets a sharing violation,
        // reported as permission_denied. It also blocks deleting or renaming the file while this
        // handle is open, so Close must come before Rename or Remove.
        const HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return LastError();
        // A fresh handle starts at offset 0, where the first write to an existing file would
        // overwrite its beginning. For a new or emptied file this changes nothing.
        if (!::SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_END)) {
            const std::error_code error = LastError();
            ::CloseHandle(file);
            return error;
        }
        handle = reinterpret_cast<Handle>(file);
        return {};
    }

    std::error_code Size(Handle handle, std::uint64_t& size) override {
        LARGE_INTEGER length{};
        if (!::GetFileSizeEx(Native(handle), &length)) return LastError();
        size = static_cast<std::uint64_t>(length.QuadPart);
        return {};
    }

    // On an error part of `data` may already be in the file. Undoing that takes a Truncate to a
    // size read beforehand.
    std::error_code Write(Handle handle, std::string_view data) override {
        while (!data.empty()) {
            // WriteFile takes a 32-bit count, so larger data goes in pieces of at most 1 MiB: 2.5
            // MiB takes writes of 1, 1 and 0.5 MiB when each completes in full.
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1 << 20));
            DWORD written = 0;
            if (!::WriteFile(Native(handle), data.data(), chunk, &written, nullptr)) return LastError();
            // A write that reports no progress would loop for ever.
            if (written == 0) return {ERROR_WRITE_FAULT, Category()};
            data.remove_prefix(written);
        }
        return {};
    }

    std::error_code Truncate(Handle handle, std::uint64_t size) override {
        LARGE_INTEGER position{};
        position.QuadPart = static_cast<LONGLONG>(size);
        // SetEndOfFile cuts at the file pointer, so the pointer moves first. It stays at the new
        // end, where the next Write continues.
        if (!::SetFilePointerEx(Native(handle), position, nullptr, FILE_BEGIN) || !::SetEndOfFile(Native(handle))) {
            return LastError();
        }
        return {};
    }

    // Returns once the system has flushed its buffers for this file. The flush needs a handle with
    // write access, which Open requests in each mode.
    std::error_code Sync(Handle handle) override {
        if (!::FlushFileBuffers(Native(handle))) return LastError();
        return {};
    }

    std::error_code Close(Handle handle) override {
        if (!::CloseHandle(Native(handle))) return LastError();
        return {};
    }

    // Replaces an existing `to`. Copying is not allowed as a fallback, so both paths must be on
    // the same volume.
    std::error_code Rename(const std::string& from, const std::string& to) override {
        // A virus scanner or an indexer may hold the target for a moment.
        constexpr int kAttempts = 20;
        constexpr auto kPause = std::chrono::milliseconds(50);
        const std::wstring source = Wide(from), target = Wide(to);
        for (int attempt = 1;; ++attempt) {
            if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                return {};
            }
            const DWORD error = ::GetLastError();
            // Only errors that a passing hold on a file can cause are worth another try. A lasting
            // denial looks the same and is reported after all attempts: 19 pauses of 50 ms, so the
            // calling thread blocks for about a second.
            const bool held =
                error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
            if (!held || attempt == kAttempts) return {static_cast<int>(error), Category()};
            std::this_thread::sleep_for(kPause);
        }
    }

    std::error_code SyncDirectory(const std::string&) override {
        // MOVEFILE_WRITE_THROUGH has made the rename durable; NTFS keeps a
        // new file's directory entry in its journal.
        return {};
    }

    std::error_code Remove(const std::string& path) override {
        if (!::DeleteFileW(Wide(path).c_str())) return LastError();
        return {};
    }

    // True for a directory as well as a file. Any failure to read the attributes counts as absent.
    bool Exists(const std::string& path) override {
        return ::GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
};

class LocalClock final : public Clock {
public:
    LocalTime Now() override {
        SYSTEMTIME local{};
        ::GetLocalTime(&local);
        // The time of day is in whole seconds since midnight, with the milliseconds dropped:
        // 10:12:40 gives 36000 + 720 + 40 = 36760.
        return {local.wYear, local.wMonth, local.wDay, local.wHour * 3600 + local.wMinute * 60 + local.wSecond};
    }
};

}  // namespace

// Built on first use and shared by all callers, who get a reference and must not delete it.
FileSystem& SystemFileSystem() {
    static WindowsFileSystem fs;
    return fs;
}

Clock& SystemClock() {
    static LocalClock clock;
    return clock;
}

std::string ExecutableDirectory() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            throw RaceError("De map van het programma is niet te bepalen: " + LastError().message());
        }
        // A path that doesn't fit is cut off and the returned length equals the buffer size, so
        // only a smaller length proves the path complete. Otherwise the buffer doubles, from 260
        // to 520 to 1040 characters, and the call is repeated.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t separator = path.find_last_of(L"\\/");
    return WindowsCategory::ToUtf8(separator == std::wstring::npos ? path : path.substr(0, separator));
}

// Windows accepts both separators, so either one at the end of `dir` prevents a second from being
// added.
std::string JoinPath(const std::string& dir, const std::string& name) {
    if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) return dir + name;
    return dir + '\\' + name;
}

}  // namespace tavrel

#else  // POSIX

#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "race/race_error.h"

namespace tavrel {

namespace {

// The values of std::errc are the errno numbers of the generic category, so no mapping like the
// Windows one is needed. Read it before another call can change errno.
std::error_code LastError() { return {errno, std::generic_category()}; }

int Fd(FileSystem::Handle handle) { return static_cast<int>(handle); }

// The same contract as the Windows class, with a file descriptor as the handle. Descriptors are
// opened with O_CLOEXEC so that a program started by exec doesn't inherit them.
class PosixFileSystem final : public FileSystem {
public:
    std::error_code ReadFile(const std::string& path, std::string& content) override {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return LastError();
        content.clear();
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got == 0) break;
            if (got < 0) {
                // A signal interrupted the read before any data arrived, so the same read is
                // simply repeated.
                if (errno == EINTR) continue;
                const std::error_code error = LastError();
                ::close(fd);
                return error;
            }
            content.append(buffer, static_cast<std::size_t>(got));
        }
        if (::close(fd) != 0) return LastError();
        return {};
    }

    std::error_code Open(const std::string& path, OpenMode mode, Handle& handle) override {
        int flags = O_WRONLY | O_CLOEXEC;
        switch (mode) {
            // O_APPEND puts each write at the end of the file as it is at that moment, so after a
            // Truncate the next write follows the new end without a seek.
            case OpenMode::AppendExisting: flags |= O_APPEND; break;
            // O_EXCL makes the check and the creation one step: of two programs creating the same
            // path, one gets EEXIST.
            case OpenMode::CreateNew: flags |= O_CREAT | O_EXCL; break;
            case OpenMode::CreateTruncate: flags |= O_CREAT | O_TRUNC; break;
        }
        // The mode 0644 counts only when the file is created, and the process's umask may narrow
        // it further.
        const int fd = ::open(path.c_str(), flags, 0644);
        if (fd < 0) return LastError();
        handle = fd;
        return {};
    }

    std::error_code Size(Handle handle, std::uint64_t& size) override {
        struct stat info {};
        if (::fstat(Fd(handle), &info) != 0) return LastError();
        size = static_cast<std::uint64_t>(info.st_size);
        return {};
    }

    std::error_code Write(Handle handle, std::string_view data) override {
        while (!data.empty()) {
            const ssize_t written = ::write(Fd(handle), data.data(), data.size());
            if (written < 0) {
                if (errno == EINTR) continue;
                return LastError();
            }
            // write may accept less than it was offered. Of 100 bytes with 60 written, the loop
            // goes on with the last 40.
            data.remove_prefix(static_cast<std::size_t>(written));
        }
        return {};
    }

    std::error_code Truncate(Handle handle, std::uint64_t size) override {
        if (::ftruncate(Fd(handle), static_cast<off_t>(size)) != 0) return LastError();
        return {};
    }

    // Covers the file's contents, not its name in the directory. After a create or a rename, that
    // takes SyncDirectory.
    std::error_code Sync(Handle handle) override {
        if (::fsync(Fd(handle)) != 0) return LastError();
        return {};
    }

    std::error_code Close(Handle handle) override {
        // Not retried on EINTR: on Linux the descriptor is gone either way.
        if (::close(Fd(handle)) != 0) return LastError();
        return {};
    }

    // Replaces an existing `to` in one step, so a reader opening that path finds either the old
    // file or the new one. There is no retry, since another program having the target open doesn't
    // stop a POSIX rename.
    std::error_code Rename(const std::string& from, const std::string& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0) return LastError();
        return {};
    }

    // Makes a created or renamed entry durable by syncing the directory that holds it. For a
    // rename, call it after Rename, as a sync made earlier doesn't cover the new name.
    std::error_code SyncDirectory(const std::string& dir) override {
        const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return LastError();
        std::error_code error;
        if (::fsync(fd) != 0) error = LastError();
        // The descriptor is closed even when fsync failed, and the first error is the one kept.
        if (::close(fd) != 0 && !error) error = LastError();
        return error;
    }

    std::error_code Remove(const std::string& path) override {
        if (::unlink(path.c_str()) != 0) return LastError();
        return {};
    }

    bool Exists(const std::string& path) override {
        struct stat info {};
        // lstat looks at the link itself, so a symbolic link whose target is gone still counts as
        // existing.
        return ::lstat(path.c_str(), &info) == 0;
    }
};

class LocalClock final : public Clock {
public:
    LocalTime Now() override {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        LocalTime time;
        // tm counts years from 1900 and months from 0: 126 and 11 become 2026 and 12.
        time.year = local.tm_year + 1900;
        time.month = local.tm_mon + 1;
        time.day = local.tm_mday;
        // A leap second (tm_sec 60) counts as the last second of its minute.
        const int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;
        // With the seconds capped at 59 the highest value is 82800 + 3540 + 59 = 86399, so a leap
        // second at 23:59:60 doesn't run past the end of the day.
        time.timeOfDay = local.tm_hour * 3600 + local.tm_min * 60 + seconds;
        return time;
    }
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

std::string ExecutableDirectory() {
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    // readlink adds no terminating null and cuts a long path without an error. A result that fills
    // the whole buffer may therefore be incomplete and is refused.
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
        throw RaceError("De map van het programma is niet te bepalen: " + LastError().message());
    }
    path.resize(static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    // For a program directly in the root, such as "/prog", the part before the slash is empty, so
    // "/" is returned instead. JoinPath then adds no second slash.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Only '/' counts as a separator here, as a backslash is an ordinary character in a POSIX file
// name.
std::string JoinPath(const std::string& dir, const std::string& name) {
    if (!dir.empty() && dir.back() == '/') return dir + name;
    return dir + '/' + name;
}

}  // namespace tavrel

#endif
