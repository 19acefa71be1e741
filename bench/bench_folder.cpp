#include "bench/bench_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "race/os/os.h"

namespace tavrel::bench {

namespace {

[[noreturn]] void Fail(const char* what) {
    std::perror(what);
    std::abort();
}

// Forks the guard: it holds the read end of a pipe whose write end only this
// process has; when this process ends, by any means, the read sees the end
// of the pipe and the guard removes the folder.
void GuardFolder(const std::string& folder) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) Fail("pipe2");
    const pid_t guard = ::fork();
    if (guard < 0) Fail("fork");
    if (guard == 0) {
        // The signals that end the benchmark from its terminal or a time
        // limit go to its whole process group: the guard outlives them.
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM}) ::signal(signal, SIG_IGN);
        ::close(ends[1]);
        char byte = 0;
        while (::read(ends[0], &byte, 1) != 0) {
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        ::_exit(0);
    }
    ::close(ends[0]);  // the write end stays open until this process ends
}

}  // namespace

const std::string& BenchFolder() {
    static const std::string folder = [] {
        std::string beside;
        if (ThisSystem().ExecutableFolder(beside)) Fail("the executable's folder");
        std::string pattern = JoinPath(beside, "race-bench-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp");
        GuardFolder(pattern);
        return pattern;
    }();
    return folder;
}

}  // namespace tavrel::bench
