#pragma once

#include <cstdint>
#include <optional>

#include "race/clock.h"
#include "race/time_of_day.h"

namespace tavrel {

// The race time, which only moves forward. It is anchored once, at the start
// or at a resume, on a reading of the wall clock (with its fraction of a
// second) taken together with the monotonic clock; from then on it advances
// with the monotonic clock alone, so a change of daylight saving time or a
// step of the wall clock changes no race time.
//
// While the wall clock does not jump, every race time equals the whole
// seconds of the time of day at that moment minus the start time, counting
// on past midnight. A race time is never negative.
class RaceClock {
public:
    // How far the wall clock at a resume may read behind the latest race
    // time recorded, or behind the start's time of day, and still be taken
    // as it reads, as it always was: a change to winter time during the
    // break, a clock set right, another computer. The race clock is then
    // that much behind (and stands at 0:00:00 until the wall clock passes
    // the start), where a day added would put it almost a day ahead.
    static constexpr int kBehindTaken = 3600;
    // How far the journal's moment of the start may put the race clock at a
    // resume ahead of the race time the time of day gives before it is no
    // longer taken: half a day, so that a journal of an earlier start at the
    // same time of day, or a wall clock far off, is told apart from a change
    // of daylight saving time.
    static constexpr int kAheadRefused = kSecondsPerDay / 2;

    // Where a resume took the start's moment from.
    enum class Source {
        Journal,    // the full moment the journal recorded at the start signal
        StartFile,  // the start file's time of day, and the lines' days
    };
    struct Resumption {
        int days = 0;  // the whole days taken on beyond the time of day
        Source source = Source::StartFile;
    };

    RaceClock(Clock& wall, MonotonicClock& monotonic);

    // The start signal given at the monotonic moment `signal`, which may lie
    // a little before now (the press of a key handled late). Returns the
    // time of day of that moment, the start time the start file keeps.
    TimeOfDay Start(MonotonicTime signal);

    // The resume's rule: how a race's time goes on after the program started
    // again, the one place it is written out.
    //
    // Goes on with a race that started at the time of day `start`: the race
    // time now is the time of day now minus `start`, plus a day when the
    // time of day is earlier than the start by more than kBehindTaken (the
    // race ran past midnight). The start file holds no date, so whole days
    // more are added while that race time is earlier than `latest`, the
    // latest race time recorded before (if any), by more than kBehindTaken:
    // the race has run that long at least. Returns the days so added, and
    // where the race time came from.
    //
    // But when `recorded`, the full moment of the start signal as the
    // journal holds it, is at `start`, the race time now is the time
    // since that moment, whatever daylight saving time or the date did
    // meanwhile. That moment is not taken where it disagrees with the start
    // file and the lines: a race time more than kBehindTaken behind the
    // latest race time recorded (or behind the start), or kAheadRefused or
    // more ahead of the race time the time of day gives (a journal of an
    // earlier start at the same time of day, or a wall clock far off).
    Resumption Resume(TimeOfDay start, std::optional<int> latest = std::nullopt,
                      const std::optional<LocalTime>& recorded = std::nullopt);

    // The race time, in whole seconds, at the monotonic moment `at`.
    // REQUIRES: started or resumed.
    int RaceTimeAt(MonotonicTime at) const;
    // The race time now.
    int RaceTimeNow() const;

    // The wall clock's reading at the monotonic moment `at`, a little before
    // now (a press handled late): the reading now less the time since `at`,
    // on the day before when `at` lay before a midnight that has passed
    // since; its offset from UTC is that of now.
    LocalTime WallTimeAt(MonotonicTime at) const;

    MonotonicClock& Monotonic() const { return monotonic_; }

private:
    Clock& wall_;
    MonotonicClock& monotonic_;
    TimeOfDay start_ = 0;
    // The anchor: a moment on the monotonic clock and the wall time of day
    // at that moment, in nanoseconds since the start's midnight.
    MonotonicTime anchor_{};
    std::int64_t anchorWall_ = 0;
};

}  // namespace tavrel
