// The race record's only contact with Windows.

#include "race/os/os.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which they build on.
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "race/os/folder_lock.h"

namespace tavrel {

namespace {

// Windows error codes, with the system's own message text and the portable
// conditions the race record tests for (a missing file, say).
class WindowsCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "windows"; }

    std::string message(int code) const override {
        wchar_t* text = nullptr;
        const DWORD length = ::FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
            static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        std::wstring message = length ? std::wstring(text, length) : L"Windows-fout " + std::to_wstring(code);
        if (text) ::LocalFree(text);
        while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ' ||
                                    message.back() == L'.')) {
            message.pop_back();
        }
        return ToUtf8(message);
    }

    std::error_condition default_error_condition(int code) const noexcept override {
        switch (code) {
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND: return std::errc::no_such_file_or_directory;
            case ERROR_FILE_EXISTS:
            case ERROR_ALREADY_EXISTS: return std::errc::file_exists;
            case ERROR_ACCESS_DENIED: return std::errc::permission_denied;
            case ERROR_WRITE_PROTECT: return std::errc::read_only_file_system;
            // Held by another program: no matter of permissions.
            case ERROR_SHARING_VIOLATION:
            case ERROR_LOCK_VIOLATION: return std::errc::device_or_resource_busy;
            case ERROR_DISK_FULL:
            case ERROR_HANDLE_DISK_FULL: return std::errc::no_space_on_device;
            case ERROR_FILENAME_EXCED_RANGE: return std::errc::filename_too_long;
            case ERROR_CANT_RESOLVE_FILENAME: return std::errc::too_many_symbolic_link_levels;
            default: return {code, *this};
        }
    }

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

const WindowsCategory& Category() {
    static const WindowsCategory category;
    return category;
}

std::error_code LastError() { return {static_cast<int>(::GetLastError()), Category()}; }

std::wstring Wide(const std::string& text) {
    if (text.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
    return result;
}

// Other programs may read the race files while the program runs, and a
// file may be renamed over while someone reads it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A virus scanner, an indexer or a spreadsheet may hold a race file for a
// moment without sharing it. A step refused for that reason is tried again
// with short pauses, for about two seconds, before it counts as failed.
// `step` returns ERROR_SUCCESS or the system's error code.
template <typename Step>
DWORD RetriedWhileHeld(Step step, bool deniedMeansHeld = false) {
    constexpr int kAttempts = 40;
    constexpr auto kPause = std::chrono::milliseconds(50);
    for (int attempt = 1;; ++attempt) {
        const DWORD error = step();
        const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                          (deniedMeansHeld && error == ERROR_ACCESS_DENIED);
        if (!held || attempt == kAttempts) return error;
        std::this_thread::sleep_for(kPause);
    }
}

// CreateFileW, tried again while the file is held.
HANDLE OpenWhileHeld(const std::wstring& path, DWORD access, DWORD share, DWORD disposition, DWORD& error) {
    HANDLE file = INVALID_HANDLE_VALUE;
    error = RetriedWhileHeld([&] {
        file = ::CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        return file == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
    });
    return file;
}

// Why CreateFileW refused `path`: it names a folder opened as a file a lack
// of access, which would send the operator after permissions.
std::error_code RefusedOpen(const std::wstring& path, DWORD refused) {
    if (refused == ERROR_ACCESS_DENIED) {
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return std::make_error_code(std::errc::is_a_directory);
        }
    }
    return {static_cast<int>(refused), Category()};
}

class WindowsFile final : public WritableFile {
public:
    explicit WindowsFile(HANDLE file) : file_(file) {}
    ~WindowsFile() override {
        if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
    }

    std::error_code Size(std::uint64_t& size) override {
        LARGE_INTEGER length{};
        if (!::GetFileSizeEx(file_, &length)) return LastError();
        size = static_cast<std::uint64_t>(length.QuadPart);
        return {};
    }

    std::error_code Write(std::string_view data) override {
        while (!data.empty()) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1 << 20));
            DWORD written = 0;
            // A byte-range lock of another program refuses the write itself.
            const DWORD error = RetriedWhileHeld([&] {
                return ::WriteFile(file_, data.data(), chunk, &written, nullptr) ? ERROR_SUCCESS : ::GetLastError();
            });
            if (error != ERROR_SUCCESS) return {static_cast<int>(error), Category()};
            // A write that reports no progress would loop for ever.
            if (written == 0) return {ERROR_WRITE_FAULT, Category()};
            data.remove_prefix(written);
        }
        return {};
    }

    std::error_code Truncate(std::uint64_t size) override {
        LARGE_INTEGER position{};
        position.QuadPart = static_cast<LONGLONG>(size);
        if (!::SetFilePointerEx(file_, position, nullptr, FILE_BEGIN) || !::SetEndOfFile(file_)) return LastError();
        return {};
    }

    std::error_code Sync() override {
        if (!::FlushFileBuffers(file_)) return LastError();
        return {};
    }

    std::error_code Close() override {
        const HANDLE file = file_;
        file_ = INVALID_HANDLE_VALUE;
        if (!::CloseHandle(file)) return LastError();
        return {};
    }

    std::error_code SeekToEnd() {
        if (!::SetFilePointerEx(file_, LARGE_INTEGER{}, nullptr, FILE_END)) return LastError();
        return {};
    }

private:
    HANDLE file_;
};

class WindowsFileSystem final : public FileSystem {
public:
    std::error_code ReadFile(const std::string& path, std::string& content) override {
        DWORD refused = ERROR_SUCCESS;
        const std::wstring wide = Wide(path);
        const HANDLE file = OpenWhileHeld(wide, GENERIC_READ, kShareAll, OPEN_EXISTING, refused);
        if (file == INVALID_HANDLE_VALUE) return RefusedOpen(wide, refused);
        content.clear();
        std::vector<char> buffer(std::size_t{64} * 1024);
        for (;;) {
            DWORD got = 0;
            if (!::ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
                const std::error_code error = LastError();
                ::CloseHandle(file);
                return error;
            }
            if (got == 0) break;
            content.append(buffer.data(), got);
        }
        if (!::CloseHandle(file)) return LastError();
        return {};
    }

    std::error_code Open(const std::string& path, OpenMode mode, std::unique_ptr<WritableFile>& file) override {
        DWORD disposition = OPEN_EXISTING;
        switch (mode) {
            case OpenMode::AppendExisting: disposition = OPEN_EXISTING; break;
            case OpenMode::CreateNew: disposition = CREATE_NEW; break;
            case OpenMode::CreateTruncate: disposition = CREATE_ALWAYS; break;
        }
        // Others may go on reading the file while it is written.
        DWORD refused = ERROR_SUCCESS;
        const std::wstring wide = Wide(path);
        const HANDLE handle = OpenWhileHeld(wide, GENERIC_WRITE, FILE_SHARE_READ, disposition, refused);
        if (handle == INVALID_HANDLE_VALUE) return RefusedOpen(wide, refused);
        auto opened = std::make_unique<WindowsFile>(handle);
        if (const std::error_code error = opened->SeekToEnd()) return error;
        file = std::move(opened);
        return {};
    }

    std::error_code Identify(const std::string& path, Identity& identity) override {
        const HANDLE file = ::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) return LastError();
        BY_HANDLE_FILE_INFORMATION info{};
        const bool known = ::GetFileInformationByHandle(file, &info);
        const std::error_code error = known ? std::error_code() : LastError();
        ::CloseHandle(file);
        if (error) return error;
        identity.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        identity.device = info.dwVolumeSerialNumber;
        identity.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        identity.modified =
            static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                      info.ftLastWriteTime.dwLowDateTime);
        return {};
    }

    std::error_code Rename(const std::string& from, const std::string& to) override {
        // A target held open without delete sharing refuses the rename as
        // access denied.
        const std::wstring source = Wide(from), target = Wide(to);
        const DWORD error = RetriedWhileHeld(
            [&] {
                return ::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                           ? ERROR_SUCCESS
                           : ::GetLastError();
            },
            true);
        if (error != ERROR_SUCCESS) return {static_cast<int>(error), Category()};
        return {};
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

    bool Exists(const std::string& path) override {
        return ::GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    std::error_code MakeDirectory(const std::string& path) override {
        const std::wstring wide = Wide(path);
        if (::CreateDirectoryW(wide.c_str(), nullptr)) return {};
        const std::error_code error = LastError();
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
        return error;
    }
};

class LocalClock final : public Clock {
public:
    LocalTime Now() override {
        // Local time and UTC from one reading, so that their difference is
        // the offset and never a second that passed between two readings.
        FILETIME now{};
        ::GetSystemTimeAsFileTime(&now);
        SYSTEMTIME utc{};
        SYSTEMTIME local{};
        // The fraction of the second from the reading itself, to 100 ns.
        const ULONGLONG ticks = (ULONGLONG{now.dwHighDateTime} << 32) | now.dwLowDateTime;
        int nanoseconds = static_cast<int>(ticks % 10'000'000) * 100;
        if (!::FileTimeToSystemTime(&now, &utc) || !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
            // No offset known: the local reading alone, as UTC.
            ::GetLocalTime(&local);
            utc = local;
            nanoseconds = local.wMilliseconds * 1'000'000;
        }
        LocalTime time{local.wYear, local.wMonth, local.wDay, local.wHour * 3600 + local.wMinute * 60 + local.wSecond,
                       nanoseconds};
        LocalTime asUtc{utc.wYear, utc.wMonth, utc.wDay, utc.wHour * 3600 + utc.wMinute * 60 + utc.wSecond};
        time.utcOffset = static_cast<int>(LocalSeconds(time) - LocalSeconds(asUtc));
        return time;
    }
};

// The system's tick count counts the time the computer sleeps, and is the
// clock of the window messages' timestamps.
class TickClock final : public MonotonicClock {
public:
    MonotonicTime Now() override { return std::chrono::milliseconds(::GetTickCount64()); }
};

// A folder's path without the separators that end it, short of a drive's
// root ("C:\\").
std::wstring WithoutTrailingSeparators(std::wstring folder) {
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    return folder;
}

class WindowsSystemFacts final : public SystemFacts {
public:
    SystemKind Kind() override { return SystemKind::Windows; }

    std::error_code ExecutableFolder(std::string& folder) override {
        std::wstring path(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
            if (length == 0) return LastError();
            if (length < path.size()) {
                path.resize(length);
                break;
            }
            path.resize(path.size() * 2);
        }
        const std::size_t separator = path.find_last_of(L"\\/");
        folder = WindowsCategory::ToUtf8(separator == std::wstring::npos ? path : path.substr(0, separator));
        return {};
    }

    std::optional<std::string> Variable(const std::string& name) override {
        const std::wstring wideName = Wide(name);
        std::wstring value(MAX_PATH, L'\0');
        for (;;) {
            ::SetLastError(ERROR_SUCCESS);
            const DWORD length =
                ::GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
            if (length == 0) {
                if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
                return std::string();
            }
            if (length < value.size()) {
                value.resize(length);
                break;
            }
            value.resize(length);  // the size asked for, with its terminating null
        }
        return WindowsCategory::ToUtf8(value);
    }

    std::string KnownDocumentsFolder() override {
        wchar_t* path = nullptr;
        const bool known = SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &path));
        const std::wstring folder = known && path ? std::wstring(path) : std::wstring();
        ::CoTaskMemFree(path);  // also when it failed
        return WindowsCategory::ToUtf8(WithoutTrailingSeparators(folder));
    }

    std::string TemporaryFolder() override {
        std::wstring path(MAX_PATH + 1, L'\0');
        const DWORD length = ::GetTempPathW(static_cast<DWORD>(path.size()), path.data());
        if (length == 0 || length > path.size()) return {};
        path.resize(length);
        // GetTempPathW may give the short name (C:\\Users\\OPERAT~1\\...),
        // the program's own folder comes by its long one.
        std::wstring full(32768, L'\0');
        const DWORD fullLength = ::GetLongPathNameW(path.c_str(), full.data(), static_cast<DWORD>(full.size()));
        if (fullLength > 0 && fullLength < full.size()) {
            full.resize(fullLength);
            path = full;
        }
        return WindowsCategory::ToUtf8(WithoutTrailingSeparators(path));
    }

    std::error_code ReadText(const std::string& path, std::string& text) override {
        return files_.ReadFile(path, text);
    }

    bool IsFolder(const std::string& path) override {
        const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }

    std::error_code DiskOf(const std::string& folder, Disk& disk) override {
        ULARGE_INTEGER available{};
        ULARGE_INTEGER total{};
        if (!::GetDiskFreeSpaceExW(Wide(folder).c_str(), &available, &total, nullptr)) return LastError();
        disk.freeBytes = available.QuadPart;
        disk.sizeBytes.reset();
        if (total.QuadPart != 0) disk.sizeBytes = total.QuadPart;
        disk.emptiedAtRestart = false;  // Windows keeps no file system in memory of its own
        return {};
    }

private:
    WindowsFileSystem files_;
};

// The interrupt time without the time the computer slept.
class UnbiasedClock final : public MonotonicClock {
public:
    MonotonicTime Now() override {
        ULONGLONG units = 0;  // of 100 ns
        ::QueryUnbiasedInterruptTime(&units);
        return std::chrono::nanoseconds(static_cast<std::int64_t>(units) * 100);
    }
};

}  // namespace

FileSystem& SystemFileSystem() {
    static WindowsFileSystem fs;
    return fs;
}

Clock& SystemClock() {
    static LocalClock clock;
    return clock;
}

MonotonicClock& SystemMonotonicClock() {
    static TickClock clock;
    return clock;
}

MonotonicClock& EventTimestampClock() { return SystemMonotonicClock(); }

MonotonicClock& AwakeClock() {
    static UnbiasedClock clock;
    return clock;
}

// The folder lock: LockFileEx on the lock file, whose handle the system
// closes when the process ends.
struct FolderLock::Held {
    explicit Held(HANDLE opened) : file(opened) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { ::CloseHandle(file); }  // lets go of the lock

    HANDLE file;
};

std::unique_ptr<FolderLock> FolderLock::Take(const std::string& raceFolder, std::error_code& error) {
    error.clear();
    // The locked byte lies far past the end of the empty file, so that a
    // program copying the folder reads the file without meeting the lock.
    constexpr DWORD kLockedOffsetHigh = 0x40000000;
    const std::string path = JoinPath(raceFolder, std::string(kFileName));
    // Opened for writing as well: a lock file that this user may not write,
    // as one left under Program Files by an administrator's run, marks a
    // folder whose race files this user could not write either.
    const HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = LastError();
        // Windows refuses a folder opened as a file as it refuses a file this
        // user may not write; the remedy differs.
        const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            error = std::make_error_code(std::errc::is_a_directory);
        }
        return nullptr;
    }
    OVERLAPPED where{};
    where.OffsetHigh = kLockedOffsetHigh;
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
        const std::error_code failure = LastError();
        ::CloseHandle(file);
        if (failure.value() != ERROR_LOCK_VIOLATION) error = failure;
        return nullptr;
    }
    return std::unique_ptr<FolderLock>(new FolderLock(std::make_unique<Held>(file)));
}

FolderLock::FolderLock(std::unique_ptr<Held> held) : held_(std::move(held)) {}
FolderLock::~FolderLock() = default;

SystemFacts& ThisSystem() {
    static WindowsSystemFacts facts;
    return facts;
}

}  // namespace tavrel
