// One program per race folder: the lock of a folder is held by one process
// at a time and let go of however the holder ends.

#include <gtest/gtest.h>

#include <memory>

#include "race/folder_lock.h"
#include "race/race_error.h"
#include "support/fakes.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tavrel {
namespace {

using testing::TempDir;

TEST(FolderLock, OneHolderPerFolderUntilItLetsGo) {
    TempDir dir, other;
    std::unique_ptr<FolderLock> first = FolderLock::Take(dir.Path());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FolderLock::Take(dir.Path()), nullptr) << "a second copy in the same folder";
    EXPECT_EQ(FolderLock::Take(dir.Path()), nullptr) << "and a third";
    EXPECT_NE(FolderLock::Take(other.Path()), nullptr) << "another folder is free";
    first.reset();
    EXPECT_NE(FolderLock::Take(dir.Path()), nullptr) << "free again once let go of";
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"tavrel.lock"}) << "no other file";
}

TEST(FolderLock, ALockFileLeftBehindIsTakenAgain) {
    TempDir dir;
    dir.Write("tavrel.lock", "");
    EXPECT_NE(FolderLock::Take(dir.Path()), nullptr);
    EXPECT_EQ(dir.Read("tavrel.lock"), "") << "left as it was";
}

TEST(FolderLock, AFolderWhereNoLockFileCanBeMadeFailsWithItsName) {
    TempDir dir;
    const std::string missing = dir.PathOf("gone");
    try {
        FolderLock::Take(missing);
        ADD_FAILURE() << "no error";
    } catch (const RaceError& error) {
        EXPECT_NE(std::string(error.what()).find(missing), std::string::npos) << error.what();
    }
}

#ifndef _WIN32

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
        const std::unique_ptr<FolderLock> held = FolderLock::Take(dir.Path());
        const char taken = held ? 'y' : 'n';
        if (::write(ready[1], &taken, 1) != 1) ::_exit(2);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char taken = 0;
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(taken, 'y');
    EXPECT_EQ(FolderLock::Take(dir.Path()), nullptr) << "held by the child";

    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_NE(FolderLock::Take(dir.Path()), nullptr) << "free after the kill";
}

#endif

}  // namespace
}  // namespace tavrel
