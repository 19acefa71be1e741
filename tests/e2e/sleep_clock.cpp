// Preloaded into the program to make it live through a sleep: the wall
// clock and the clock that counts sleep run ahead by the nanoseconds that
// the file TAVREL_SLEEP_FILE holds (a little-endian int64, rewritten in
// place by the test), while the clock that stops during a sleep and the X
// server's timestamps do not.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using ClockGettime = int (*)(clockid_t, timespec*);

const std::atomic<std::int64_t>* Offset() {
    static const std::atomic<std::int64_t>* mapped = [] {
        const char* path = std::getenv("TAVREL_SLEEP_FILE");
        if (path == nullptr) return static_cast<const std::atomic<std::int64_t>*>(nullptr);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return static_cast<const std::atomic<std::int64_t>*>(nullptr);
        void* map = ::mmap(nullptr, sizeof(std::int64_t), PROT_READ, MAP_SHARED, fd, 0);
        ::close(fd);
        return map == MAP_FAILED ? nullptr : static_cast<const std::atomic<std::int64_t>*>(map);
    }();
    return mapped;
}

std::int64_t OffsetNs() {
    const auto* offset = Offset();
    return offset == nullptr ? 0 : offset->load(std::memory_order_relaxed);
}

ClockGettime Real() {
    static const auto real = reinterpret_cast<ClockGettime>(::dlsym(RTLD_NEXT, "clock_gettime"));
    return real;
}

void Add(timespec* time, std::int64_t ns) {
    constexpr std::int64_t kSecond = 1'000'000'000;
    std::int64_t total = static_cast<std::int64_t>(time->tv_nsec) + ns % kSecond;
    time->tv_sec += static_cast<time_t>(ns / kSecond + total / kSecond);
    total %= kSecond;
    if (total < 0) {
        total += kSecond;
        time->tv_sec -= 1;
    }
    time->tv_nsec = static_cast<long>(total);
}

}  // namespace

extern "C" {

int clock_gettime(clockid_t clock, timespec* time) {
    const int result = Real()(clock, time);
    if (result == 0 && (clock == CLOCK_REALTIME || clock == CLOCK_BOOTTIME || clock == CLOCK_REALTIME_COARSE)) {
        Add(time, OffsetNs());
    }
    return result;
}

int gettimeofday(struct timeval* tv, void* /*tz*/) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tv->tv_sec = now.tv_sec;
    tv->tv_usec = static_cast<suseconds_t>(now.tv_nsec / 1000);
    return 0;
}

time_t time(time_t* out) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (out != nullptr) *out = now.tv_sec;
    return now.tv_sec;
}

}  // extern "C"
