// The system's clocks: the local wall clock, read against the C library's
// local time of the same moment, and the monotonic clocks.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <thread>

#include "race/os/os.h"

namespace tavrel {
namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

std::tm LocalTm(std::time_t second) {
    std::tm local{};
#ifdef _WIN32
    ::localtime_s(&local, &second);
#else
    ::localtime_r(&second, &local);
#endif
    return local;
}

struct Moment {
    std::time_t second;
    long long millisecond;  // 0..999 into that second
};

Moment MomentOf(system_clock::time_point at) {
    const auto since = std::chrono::duration_cast<milliseconds>(at.time_since_epoch()).count();
    const long long second = since >= 0 ? since / 1000 : (since - 999) / 1000;
    return {static_cast<std::time_t>(second), since - second * 1000};
}

// A reading of the clock is the second it falls in: a press 0.8 s into a
// second belongs to that second, never to the next one. Each row reads the
// clock at a set part of a second, and only readings that began and ended
// in that part of the same second count.
TEST(SystemClock, ReadsTheLocalDateAndTheSecondItIsIn) {
    static const struct {
        const char* name;
        long long from, to;  // milliseconds into the second
    } cases[] = {
        {"early in a second", 100, 400},
        {"late in a second", 600, 900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool compared = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!compared && std::chrono::steady_clock::now() < deadline) {
            const Moment before = MomentOf(system_clock::now());
            if (before.millisecond < c.from || before.millisecond >= c.to) {
                const long long wait = (c.from - before.millisecond + 1000) % 1000;
                std::this_thread::sleep_for(milliseconds(wait > 0 ? wait : 1));
                continue;
            }
            const LocalTime read = SystemClock().Now();
            const Moment after = MomentOf(system_clock::now());
            if (after.second != before.second) continue;  // a slow reading: try again

            const std::tm local = LocalTm(before.second);
            EXPECT_EQ(read.year, local.tm_year + 1900);
            EXPECT_EQ(read.month, local.tm_mon + 1);
            EXPECT_EQ(read.day, local.tm_mday);
            EXPECT_EQ(read.timeOfDay, local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec)
                << "read at " << before.millisecond << " ms into the second";
            EXPECT_EQ(UtcSeconds(read), static_cast<std::int64_t>(before.second))
                << "the offset from UTC, " << read.utcOffset << " s, names the moment read";
            // The fraction, to the millisecond at least (as Windows gives it).
            EXPECT_GE(read.nanoseconds / 1'000'000, before.millisecond);
            EXPECT_LE(read.nanoseconds / 1'000'000, after.millisecond);
            compared = true;
        }
        EXPECT_TRUE(compared) << "the clock was never read within one second";
    }
}

// The race's monotonic clock, the clock of the input events' timestamps and
// the one that stops while the computer sleeps all move on at the pace of
// real time, measured here by the standard library's steady clock around
// and within the two readings.
TEST(SystemMonotonicClocks, MoveOnAtThePaceOfRealTime) {
    using std::chrono::steady_clock;
    // A clock of the system's tick count moves in steps of up to 16 ms.
    constexpr milliseconds kResolution(20);
    for (MonotonicClock* clock : {&SystemMonotonicClock(), &EventTimestampClock(), &AwakeClock()}) {
        const auto outerBegin = steady_clock::now();
        const MonotonicTime first = clock->Now();
        const auto innerBegin = steady_clock::now();
        std::this_thread::sleep_for(milliseconds(60));
        const auto innerEnd = steady_clock::now();
        const MonotonicTime second = clock->Now();
        const auto outerEnd = steady_clock::now();
        EXPECT_GE(second - first + kResolution, innerEnd - innerBegin);
        EXPECT_LE(second - first, outerEnd - outerBegin + kResolution);
    }
}

}  // namespace
}  // namespace tavrel
