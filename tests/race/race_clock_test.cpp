#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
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
        EXPECT_EQ(clock.Resume(Hms(9, 0, 0), c.latest).days, c.days);
        EXPECT_EQ(clock.RaceTimeNow(), Hms(1, 0, 0) + c.days * kSecondsPerDay);
        wall.Pass(750ms);
        EXPECT_EQ(clock.RaceTimeNow(), Hms(1, 0, 1) + c.days * kSecondsPerDay) << "the second it was into counts";
    }
}

// A resume with the start's full moment from the journal, where it fits the
// start file and the lines, else with the start file's time of day: each row
// a wall clock at the resume, the race time then and 20 s later.
TEST(RaceClock, AResumeTakesTheJournaledMomentOfTheStartWhereItFits) {
    using Source = RaceClock::Source;
    constexpr int kSummer = 7200, kWinter = 3600;  // Amsterdam's offsets from UTC
    static const struct {
        const char* name;
        TimeOfDay start;  // the start file's
        std::optional<LocalTime> journaled;
        LocalTime now;
        std::optional<int> latest;
        int raceTime, after20s, days;
        Source source;
    } cases[] = {
        {"a clock 10 s behind the start, no journal",
         Hms(10, 0, 0),
         std::nullopt,
         {2026, 12, 22, Hms(9, 59, 50), 0, kWinter},
         Hms(0, 1, 10),
         0,
         10,
         0,
         Source::StartFile},
        {"a clock 10 s behind the start, journal",
         Hms(10, 0, 0),
         LocalTime{2026, 12, 22, Hms(10, 0, 0), 0, kWinter},
         {2026, 12, 22, Hms(9, 59, 50), 0, kWinter},
         Hms(0, 1, 10),
         0,
         10,
         0,
         Source::Journal},
        {"summer time ended between crash and resume",
         Hms(2, 59, 55),
         LocalTime{2026, 10, 25, Hms(2, 59, 55), 0, kSummer},
         {2026, 10, 25, Hms(2, 0, 6), 0, kWinter},
         8,
         11,
         31,
         0,
         Source::Journal},
        {"summer time ended, no journal: a clock behind",
         Hms(2, 59, 55),
         std::nullopt,
         {2026, 10, 25, Hms(2, 0, 6), 0, kWinter},
         8,
         0,
         0,
         0,
         Source::StartFile},
        {"summer time began between crash and resume",
         Hms(1, 59, 55),
         LocalTime{2027, 3, 28, Hms(1, 59, 55), 0, kWinter},
         {2027, 3, 28, Hms(3, 0, 6), 0, kSummer},
         8,
         11,
         31,
         0,
         Source::Journal},
        {"summer time began, no journal",
         Hms(1, 59, 55),
         std::nullopt,
         {2027, 3, 28, Hms(3, 0, 6), 0, kSummer},
         8,
         Hms(1, 0, 11),
         Hms(1, 0, 31),
         0,
         Source::StartFile},
        {"the journal's start at another time of day",
         Hms(10, 0, 0),
         LocalTime{2026, 12, 22, Hms(9, 0, 0), 0, kWinter},
         {2026, 12, 22, Hms(10, 30, 0), 0, kWinter},
         std::nullopt,
         Hms(0, 30, 0),
         Hms(0, 30, 20),
         0,
         Source::StartFile},
        {"past a day, journal",
         Hms(10, 0, 0),
         LocalTime{2026, 12, 21, Hms(10, 0, 0), 0, kWinter},
         {2026, 12, 22, Hms(12, 20, 0), 0, kWinter},
         Hms(26, 10, 0),
         Hms(26, 20, 0),
         Hms(26, 20, 20),
         1,
         Source::Journal},
        {"past a day, no journal",
         Hms(10, 0, 0),
         std::nullopt,
         {2026, 12, 22, Hms(12, 20, 0), 0, kWinter},
         Hms(26, 10, 0),
         Hms(26, 20, 0),
         Hms(26, 20, 20),
         1,
         Source::StartFile},
        {"past a day and the end of summer time, journal",
         Hms(10, 0, 0),
         LocalTime{2026, 10, 24, Hms(10, 0, 0), 0, kSummer},
         {2026, 10, 25, Hms(12, 20, 0), 0, kWinter},
         Hms(27, 10, 0),
         Hms(27, 20, 0),
         Hms(27, 20, 20),
         1,
         Source::Journal},
        {"past a day and the end of summer time, no journal",
         Hms(10, 0, 0),
         std::nullopt,
         {2026, 10, 25, Hms(12, 20, 0), 0, kWinter},
         Hms(27, 10, 0),
         Hms(26, 20, 0),
         Hms(26, 20, 20),
         1,
         Source::StartFile},
        {"a clock 10 s behind a day later, journal",
         Hms(10, 0, 0),
         LocalTime{2026, 12, 21, Hms(10, 0, 0), 0, kWinter},
         {2026, 12, 22, Hms(9, 59, 50), 0, kWinter},
         Hms(23, 59, 40),
         Hms(23, 59, 50),
         Hms(24, 0, 10),
         1,
         Source::Journal},
        {"a clock 10 s behind a day later, no journal",
         Hms(10, 0, 0),
         std::nullopt,
         {2026, 12, 22, Hms(9, 59, 50), 0, kWinter},
         Hms(23, 59, 40),
         Hms(23, 59, 50),
         Hms(24, 0, 10),
         1,
         Source::StartFile},
        {"an earlier start at the same hour, a day before",
         Hms(10, 0, 0),
         LocalTime{2026, 12, 21, Hms(10, 0, 0), 0, kWinter},
         {2026, 12, 22, Hms(10, 30, 0), 0, kWinter},
         Hms(0, 29, 0),
         Hms(0, 30, 0),
         Hms(0, 30, 20),
         0,
         Source::StartFile},
        {"a wall clock a year behind",
         Hms(10, 0, 0),
         LocalTime{2026, 12, 22, Hms(10, 0, 0), 0, kWinter},
         {2025, 12, 22, Hms(10, 30, 0), 0, kWinter},
         Hms(0, 29, 0),
         Hms(0, 30, 0),
         Hms(0, 30, 20),
         0,
         Source::StartFile},
        {"the laptop's time zone set to New York",
         Hms(10, 0, 0),
         LocalTime{2026, 12, 22, Hms(10, 0, 0), 0, kWinter},
         {2026, 12, 22, Hms(4, 30, 0), 0, -5 * 3600},
         Hms(0, 29, 0),
         Hms(0, 30, 0),
         Hms(0, 30, 20),
         0,
         Source::Journal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock wall;
        wall.now = c.now;
        RaceClock clock(wall, wall.Monotonic());
        const RaceClock::Resumption resumed = clock.Resume(c.start, c.latest, c.journaled);
        EXPECT_EQ(resumed.source, c.source);
        EXPECT_EQ(resumed.days, c.days);
        EXPECT_EQ(clock.RaceTimeNow(), c.raceTime);
        wall.Pass(20s);
        EXPECT_EQ(clock.RaceTimeNow(), c.after20s);
    }
}

// The wall clock's reading at a press handled late, for the journal: the
// reading now less the delay, across midnight into the day before (and into
// the year before on New Year's night).
TEST(RaceClock, WallTimeAtAPressHandledLate) {
    static const struct {
        const char* name;
        LocalTime now;
        std::chrono::nanoseconds late;
        LocalTime expected;
    } cases[] = {
        {"handled at once",
         {2026, 12, 22, Hms(10, 0, 0), 400'000'000, 3600},
         0ns,
         {2026, 12, 22, Hms(10, 0, 0), 400'000'000, 3600}},
        {"within the second",
         {2026, 12, 22, Hms(10, 0, 0), 400'000'000, 3600},
         300ms,
         {2026, 12, 22, Hms(10, 0, 0), 100'000'000, 3600}},
        {"in the second before",
         {2026, 12, 22, Hms(10, 0, 0), 400'000'000, 3600},
         500ms,
         {2026, 12, 22, Hms(9, 59, 59), 900'000'000, 3600}},
        {"two seconds late", {2026, 12, 22, Hms(10, 0, 5), 0, 3600}, 2s, {2026, 12, 22, Hms(10, 0, 3), 0, 3600}},
        {"before midnight, handled after it",
         {2026, 12, 22, Hms(0, 0, 0), 200'000'000, 3600},
         700ms,
         {2026, 12, 21, Hms(23, 59, 59), 500'000'000, 3600}},
        {"before New Year, handled after it",
         {2027, 1, 1, Hms(0, 0, 0), 200'000'000, -18000},
         700ms,
         {2026, 12, 31, Hms(23, 59, 59), 500'000'000, -18000}},
        {"before a leap day ends", {2028, 3, 1, Hms(0, 0, 1), 0, 0}, 2s, {2028, 2, 29, Hms(23, 59, 59), 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock wall;
        wall.now = c.now;
        const RaceClock clock(wall, wall.Monotonic());
        const LocalTime at = clock.WallTimeAt(wall.MonotonicNow() - c.late);
        EXPECT_EQ(at.timeOfDay, c.expected.timeOfDay);
        EXPECT_EQ(at.nanoseconds, c.expected.nanoseconds);
        EXPECT_EQ((std::array{at.year, at.month, at.day}),
                  (std::array{c.expected.year, c.expected.month, c.expected.day}));
        EXPECT_EQ(at.utcOffset, c.expected.utcOffset);
    }
}

// The calendar under the moments the journal keeps: days counted from
// 1 January 1970 and back, leap days and centuries included.
TEST(LocalCalendar, CountsDaysBothWays) {
    static const struct {
        int year, month, day;
        std::int64_t days;
    } cases[] = {
        {1970, 1, 1, 0},       {1969, 12, 31, -1},  {2000, 2, 29, 11016},  {2000, 3, 1, 11017},
        {2026, 10, 25, 20751}, {2100, 3, 1, 47541}, {1600, 1, 1, -135140},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
        EXPECT_EQ(DaysSinceEpoch(c.year, c.month, c.day), c.days);
        for (const int seconds : {0, 1, Hms(23, 59, 59)}) {
            const LocalTime time = LocalTimeAt(c.days * kSecondsPerDay + seconds, 5, -3600);
            EXPECT_EQ((std::array{time.year, time.month, time.day, time.timeOfDay, time.nanoseconds, time.utcOffset}),
                      (std::array{c.year, c.month, c.day, seconds, 5, -3600}));
        }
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
