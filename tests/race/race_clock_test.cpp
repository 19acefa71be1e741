#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "race/race_clock.h"
#include "support/fakes.h"

namespace tavrel {
namespace {

using namespace std::chrono_literals;
using testing::FakeClock;

constexpr int Hms(int hours, int minutes, int seconds) { return hours * 3600 + minutes * 60 + seconds; }

// A race started on a wall clock that then jumps: every race time read after
// the jump goes on from the one before it, whatever the wall clock shows.
TEST(RaceClock, AJumpOfTheWallClockChangesNoRaceTime) {
    static const struct {
        const char* name;
        TimeOfDay start;
        std::chrono::seconds jumpAfter;  // race time of the jump
        std::chrono::seconds jump;
    } cases[] = {
        {"set back two hours", Hms(10, 0, 0), 40s, -2h},
        {"synchronised back 120 s", Hms(10, 0, 0), 40s, -120s},
        {"synchronised back 1 s", Hms(10, 0, 0), 40s, -1s},
        {"synchronised on 1 s", Hms(10, 0, 0), 40s, 1s},
        {"set on an hour", Hms(10, 0, 0), 40s, 3600s},
        // 25 Oct 2026 in Amsterdam: 3:00 summer time is 2:00 winter time.
        {"daylight saving time ends", Hms(2, 59, 41), 19s, -1h},
        // 29 Mar 2026: 2:00 winter time is 3:00 summer time.
        {"daylight saving time begins", Hms(1, 59, 50), 10s, 1h},
        {"set back past midnight", Hms(0, 0, 30), 40s, -2h},
        {"set on past midnight", Hms(23, 30, 0), 40s, 3600s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock wall;
        wall.now.timeOfDay = c.start;
        wall.now.nanoseconds = 400'000'000;
        RaceClock clock(wall, wall.Monotonic());
        const MonotonicTime signal = wall.MonotonicNow();
        EXPECT_EQ(clock.Start(signal), c.start);

        wall.Pass(c.jumpAfter - 300ms);
        const MonotonicTime before = wall.MonotonicNow();
        const int beforeJump = clock.RaceTimeNow();
        wall.Step(c.jump);
        EXPECT_NE(wall.now.timeOfDay, c.start + c.jumpAfter.count()) << "the wall clock jumped";
        EXPECT_EQ(clock.RaceTimeNow(), beforeJump);
        EXPECT_EQ(clock.RaceTimeAt(before), beforeJump) << "a press before the jump keeps its time";
        EXPECT_EQ(beforeJump, c.jumpAfter.count()) << "the start's fraction .4 and the 300 ms short of it";

        for (const std::chrono::seconds later : {1s, 23s, 3600s}) {
            const int expected = static_cast<int>((c.jumpAfter + later).count());
            EXPECT_EQ(clock.RaceTimeAt(before + later), expected) << later.count();
        }
        wall.Pass(10s);
        EXPECT_EQ(clock.RaceTimeNow(), c.jumpAfter.count() + 10);
    }
}

// While the wall clock runs on without a jump, the race time is the time of
// day minus the start, both in whole seconds: the start's fraction of a second
// counts, so a start late in its second reaches the next second early.
TEST(RaceClock, EqualsTheTimeOfDayMinusTheStartWhileTheWallClockRunsOn) {
    const int startFractions[] = {0, 1, 250'000'000, 500'000'000, 999'000'000, 999'999'999};
    const std::chrono::nanoseconds steps[] = {1ns, 1ms, 99ms, 250ms, 333'333'333ns, 999'999'999ns};
    const TimeOfDay starts[] = {Hms(10, 0, 0), Hms(23, 59, 58)};  // the second: through midnight
    for (const TimeOfDay start : starts) {
        for (const int fraction : startFractions) {
            for (const auto step : steps) {
                SCOPED_TRACE(std::to_string(start) + " +" + std::to_string(fraction) + " ns, steps of " +
                             std::to_string(step.count()) + " ns");
                FakeClock wall;
                wall.now.timeOfDay = start;
                wall.now.nanoseconds = fraction;
                RaceClock clock(wall, wall.Monotonic());
                ASSERT_EQ(clock.Start(wall.MonotonicNow()), start);
                for (int i = 0; i < 40; ++i) {
                    wall.Pass(step);
                    ASSERT_EQ(clock.RaceTimeNow(), RaceTime(start, wall.now.timeOfDay)) << "after " << i + 1;
                }
            }
        }
    }
}

TEST(RaceClock, AStartSignalHandledLateIsTheMomentOfTheSignal) {
    static const struct {
        const char* name;
        TimeOfDay handledAt;
        int handledNanoseconds;
        std::chrono::nanoseconds late;
        TimeOfDay start;
        int raceTimeWhenHandled;
    } cases[] = {
        {"on time", Hms(10, 0, 1), 200'000'000, 0ns, Hms(10, 0, 1), 0},
        {"in the same second", Hms(10, 0, 1), 200'000'000, 150ms, Hms(10, 0, 1), 0},
        {"in the second before", Hms(10, 0, 1), 200'000'000, 1700ms, Hms(9, 59, 59), 2},
        {"before midnight", Hms(0, 0, 0), 500'000'000, 1s, Hms(23, 59, 59), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock wall;
        wall.now.timeOfDay = c.handledAt;
        wall.now.nanoseconds = c.handledNanoseconds;
        RaceClock clock(wall, wall.Monotonic());
        const MonotonicTime signal = wall.MonotonicNow() - c.late;
        EXPECT_EQ(clock.Start(signal), c.start);
        EXPECT_EQ(clock.RaceTimeAt(signal), 0);
        EXPECT_EQ(clock.RaceTimeNow(), c.raceTimeWhenHandled);
        EXPECT_EQ(clock.RaceTimeAt(signal - 5s), 0) << "never negative";
    }
}

TEST(RaceClock, AResumeGoesOnFromTheTimeOfDayMinusTheStart) {
    static const struct {
        const char* name;
        TimeOfDay start;
        TimeOfDay resumedAt;
        int resumedNanoseconds;
        int raceTime;
    } cases[] = {
        {"the same day", Hms(9, 0, 0), Hms(10, 0, 0), 900'000'000, 3600},
        {"past midnight", Hms(23, 50, 0), Hms(0, 10, 0), 300'000'000, 1200},
        {"at the start's second", Hms(9, 0, 0), Hms(9, 0, 0), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock wall;
        wall.now.timeOfDay = c.resumedAt;
        wall.now.nanoseconds = c.resumedNanoseconds;
        RaceClock clock(wall, wall.Monotonic());
        clock.Resume(c.start);
        EXPECT_EQ(clock.RaceTimeNow(), c.raceTime);
        // The fraction of the second at the resume counts, as it did before.
        wall.Pass(std::chrono::nanoseconds(1'000'000'000 - c.resumedNanoseconds));
        EXPECT_EQ(clock.RaceTimeNow(), c.raceTime + 1);
        EXPECT_EQ(clock.RaceTimeNow(), RaceTime(c.start, wall.now.timeOfDay));
        // And from then on the wall clock's jumps change nothing.
        wall.Step(-2h);
        wall.Pass(59s);
        EXPECT_EQ(clock.RaceTimeNow(), c.raceTime + 60);
    }
}

// The start file holds no date: the latest race time recorded says how many
// whole days the race has run past the start's time of day.
TEST(RaceClock, AResumeTakesOnTheDaysOfTheLatestRaceTime) {
    static const struct {
        const char* name;
        std::optional<int> latest;
        int days;
    } cases[] = {
        {"nothing recorded", std::nullopt, 0},
        {"earlier today", Hms(0, 50, 0), 0},
        {"an hour ahead, a clock set back", Hms(2, 0, 0), 0},
        {"an hour and a second ahead", Hms(2, 0, 1), 1},
        {"a day ago", Hms(24, 50, 0), 1},
        {"just over a day ahead", Hms(25, 0, 1), 1},
        {"two days ago", Hms(48, 10, 0), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock wall;
        wall.now.timeOfDay = Hms(10, 0, 0);
        wall.now.nanoseconds = 250'000'000;
        RaceClock clock(wall, wall.Monotonic());
        EXPECT_EQ(clock.Resume(Hms(9, 0, 0), c.latest), c.days);
        EXPECT_EQ(clock.RaceTimeNow(), Hms(1, 0, 0) + c.days * kSecondsPerDay);
        wall.Pass(750ms);
        EXPECT_EQ(clock.RaceTimeNow(), Hms(1, 0, 1) + c.days * kSecondsPerDay) << "the second it was into counts";
    }
}

// The wall clock's reading at a press handled late, for the journal: the
// reading now less the delay, across midnight into the day before.
TEST(RaceClock, WallTimeAtAPressHandledLate) {
    static const struct {
        const char* name;
        TimeOfDay now;
        int nanoseconds;
        std::chrono::nanoseconds late;
        TimeOfDay expected;
        int expectedNanoseconds;
    } cases[] = {
        {"handled at once", Hms(10, 0, 0), 400'000'000, 0ns, Hms(10, 0, 0), 400'000'000},
        {"within the second", Hms(10, 0, 0), 400'000'000, 300ms, Hms(10, 0, 0), 100'000'000},
        {"in the second before", Hms(10, 0, 0), 400'000'000, 500ms, Hms(9, 59, 59), 900'000'000},
        {"two seconds late", Hms(10, 0, 5), 0, 2s, Hms(10, 0, 3), 0},
        {"before midnight, handled after it", Hms(0, 0, 0), 200'000'000, 700ms, Hms(23, 59, 59), 500'000'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock wall;
        wall.now.timeOfDay = c.now;
        wall.now.nanoseconds = c.nanoseconds;
        const RaceClock clock(wall, wall.Monotonic());
        const LocalTime at = clock.WallTimeAt(wall.MonotonicNow() - c.late);
        EXPECT_EQ(at.timeOfDay, c.expected);
        EXPECT_EQ(at.nanoseconds, c.expectedNanoseconds);
        EXPECT_EQ(at.day, wall.now.day) << "the date is that of now";
    }
}

TEST(RaceClock, CountsOnPastADayInsteadOfStartingAgain) {
    FakeClock wall;
    wall.now.timeOfDay = Hms(10, 0, 0);
    RaceClock clock(wall, wall.Monotonic());
    clock.Start(wall.MonotonicNow());
    wall.Pass(25h);
    EXPECT_EQ(clock.RaceTimeNow(), 25 * 3600);
}

}  // namespace
}  // namespace tavrel
