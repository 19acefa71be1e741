// One program per race folder: the lock of a folder is held by one process
// at a time and let go of however the holder ends.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <system_error>

#include "race/os/folder_lock.h"
#include "race/os/os.h"
#include "support/fakes.h"

#ifdef _WIN32
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#else
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tavrel {
namespace {

using testing::TempDir;

// The lock of `folder`, or nullptr when another process holds it; any other
// outcome fails the test.
std::unique_ptr<FolderLock> Take(const std::string& folder) {
    std::error_code error;
    std::unique_ptr<FolderLock> lock = FolderLock::Take(folder, error);
    EXPECT_FALSE(error) << folder << ": " << error.message();
    return lock;
}

TEST(FolderLock, OneHolderPerFolderUntilItLetsGo) {
    TempDir dir, other;
    std::unique_ptr<FolderLock> first = Take(dir.Path());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Take(dir.Path()), nullptr) << "a second copy in the same folder";
    EXPECT_EQ(Take(dir.Path()), nullptr) << "and a third";
    EXPECT_NE(Take(other.Path()), nullptr) << "another folder is free";
    first.reset();
    EXPECT_NE(Take(dir.Path()), nullptr) << "free again once let go of";
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"tavrel.lock"}) << "no other file";
}

TEST(FolderLock, ALockFileLeftBehindIsTakenAgain) {
    TempDir dir;
    dir.Write("tavrel.lock", "");
    EXPECT_NE(Take(dir.Path()), nullptr);
    EXPECT_EQ(dir.Read("tavrel.lock"), "") << "left as it was";
}

TEST(FolderLock, AFolderThatIsGoneFailsWithTheSystemsReason) {
    TempDir dir;
    std::error_code error;
    EXPECT_EQ(FolderLock::Take(dir.PathOf("gone"), error), nullptr);
    EXPECT_EQ(error, std::errc::no_such_file_or_directory) << error.message();
}

// Windows refuses a folder opened as a file as it refuses a file that may
// not be written: the lock tells the two apart, since their remedies differ.
TEST(FolderLock, ALockFileThatIsAFolderIsRefusedAsOne) {
    TempDir dir;
    ASSERT_FALSE(SystemFileSystem().MakeDirectory(dir.PathOf("tavrel.lock")));
    std::error_code error;
    EXPECT_EQ(FolderLock::Take(dir.Path(), error), nullptr);
    EXPECT_EQ(error, std::errc::is_a_directory) << error.message();
}

#ifndef _WIN32

// A folder this user may not write is refused, also when a lock file left
// by an earlier run (of another user, say) would open.
TEST(FolderLock, AFolderThatMayNotBeWrittenIsRefused) {
    // Root writes anywhere, so the child that tries runs as nobody.
    constexpr uid_t kNobody = 65534;
    for (const bool leftBehind : {false, true}) {
        TempDir dir;
        if (leftBehind) dir.Write("tavrel.lock", "");
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(2);
            std::error_code error;
            const std::unique_ptr<FolderLock> lock = FolderLock::Take(dir.Path(), error);
            ::_exit(!lock && error == std::errc::permission_denied ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "lock file left behind: " << leftBehind;
        ::chmod(dir.Path().c_str(), 0755);
    }
}

// A holder killed as a crash or a pulled plug would end it: the lock is free
// at once for the restart.
TEST(FolderLock, AKilledHolderLetsGoAtOnce) {
    TempDir dir;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        const std::unique_ptr<FolderLock> held = Take(dir.Path());
        const char taken = held ? 'y' : 'n';
        if (::write(ready[1], &taken, 1) != 1) ::_exit(2);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char taken = 0;
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(taken, 'y');
    EXPECT_EQ(Take(dir.Path()), nullptr) << "held by the child";

    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_NE(Take(dir.Path()), nullptr) << "free after the kill";
}

#else

// A holder ended as a crash would end it (TerminateProcess): the lock is
// free at once for the restart.
TEST(FolderLock, AKilledHolderLetsGoAtOnce) {
    TempDir dir;
    wchar_t self[MAX_PATH];
    ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0U);
    // The holder is built beside this program (lock_holder.cpp).
    const std::filesystem::path holder = std::filesystem::path(self).replace_filename(L"lock_holder.exe");
    std::wstring command = L"\"" + holder.wstring() + L"\" \"" + std::filesystem::path(dir.Path()).wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    const bool started =
        ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child);
    ASSERT_TRUE(started);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!dir.Read("holding") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(dir.Read("holding")) << "the holder took the lock";
    EXPECT_EQ(Take(dir.Path()), nullptr) << "held by the other process";

    ::TerminateProcess(child.hProcess, 9);
    ::WaitForSingleObject(child.hProcess, INFINITE);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    EXPECT_NE(Take(dir.Path()), nullptr) << "free after the kill";
}

#endif

}  // namespace
}  // namespace tavrel
