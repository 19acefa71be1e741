#include "bench/bench_race.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "race/finish_line.h"

namespace tavrel::bench {

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::perror(what);
        std::abort();
    }
}

void WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        Check(written > 0, "write");
        data.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

void SetClock(testing::FakeClock& clock) { clock.Set(11, 23, 41); }

std::string FinishFileOf(int lines) {
    std::string content;
    for (int n = 1; n <= lines; ++n) content += WithBib(ComposeFinishLine(n, n * 7), std::to_string(n)) + "\r\n";
    return content;
}

void WriteRace(const std::string& dir, int lines) {
    std::ofstream(dir + "/start.txt", std::ios::binary) << "11:00:00\r\n";
    std::ofstream(dir + "/finish.txt", std::ios::binary) << FinishFileOf(lines);
}

void FlushedAppend(const std::string& path, std::string_view data) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    Check(fd >= 0, "open");
    WriteAll(fd, data);
    Check(::fsync(fd) == 0 && ::close(fd) == 0, "fsync");
}

void DurableReplace(const std::string& dir, const std::string& name, std::string_view data) {
    const std::string temporary = dir + "/floor.tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Check(fd >= 0, "open");
    WriteAll(fd, data);
    Check(::fsync(fd) == 0 && ::close(fd) == 0, "fsync");
    Check(::rename(temporary.c_str(), (dir + "/" + name).c_str()) == 0, "rename");
    const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(folder >= 0 && ::fsync(folder) == 0 && ::close(folder) == 0, "fsync of the folder");
}

}  // namespace tavrel::bench
