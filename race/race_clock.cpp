#include "race/race_clock.h"

namespace tavrel {

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
std::int64_t WallNanoseconds(const LocalTime& time) {
    return std::int64_t{time.timeOfDay} * kNanosecondsPerSecond + time.nanoseconds;
}

// The whole seconds of a time given in nanoseconds, rounded down.
std::int64_t FloorSeconds(std::int64_t nanoseconds) {
    const std::int64_t seconds = nanoseconds / kNanosecondsPerSecond;
    return nanoseconds % kNanosecondsPerSecond < 0 ? seconds - 1 : seconds;
}

}  // namespace

RaceClock::RaceClock(Clock& wall, MonotonicClock& monotonic) : wall_(wall), monotonic_(monotonic) {}

TimeOfDay RaceClock::Start(MonotonicTime signal) {
    const LocalTime atSignal = WallTimeAt(signal);
    anchor_ = signal;
    anchorWall_ = WallNanoseconds(atSignal);
    start_ = atSignal.timeOfDay;
    return start_;
}

RaceClock::Resumption RaceClock::Resume(TimeOfDay start, std::optional<int> latest,
                                        const std::optional<LocalTime>& recorded) {
    const LocalTime now = wall_.Now();
    anchor_ = monotonic_.Now();
    start_ = start;
    // A clock a little behind the start is behind, not a day later.
    int elapsed = now.timeOfDay - start;
    if (elapsed < -kBehindTaken) elapsed += kSecondsPerDay;
    const int behind = latest ? *latest - kBehindTaken - elapsed : 0;
    const int days = behind > 0 ? (behind + kSecondsPerDay - 1) / kSecondsPerDay : 0;
    std::int64_t raceTime = elapsed + std::int64_t{days} * kSecondsPerDay;
    Resumption taken{days, Source::StartFile};
    if (recorded && recorded->timeOfDay == start) {
        const std::int64_t since = UtcSeconds(now) - UtcSeconds(*recorded);
        const bool behindLines = since < std::int64_t{latest.value_or(0)} - kBehindTaken;
        const bool farAhead = since >= raceTime + kAheadRefused;
        if (!behindLines && !farAhead) {
            // The days beyond the time of day, rounded to the nearest, so that
            // a change of daylight saving time adds none.
            const std::int64_t moreDays = (since - elapsed + kSecondsPerDay / 2) / kSecondsPerDay;
            taken = {static_cast<int>(moreDays > 0 ? moreDays : 0), Source::Journal};
            raceTime = since;
        }
    }
    anchorWall_ = (start + raceTime) * kNanosecondsPerSecond + now.nanoseconds;
    return taken;
}

int RaceClock::RaceTimeAt(MonotonicTime at) const {
    const std::int64_t raceTime = FloorSeconds(anchorWall_ + (at - anchor_).count()) - start_;
    return raceTime < 0 ? 0 : static_cast<int>(raceTime);
}

int RaceClock::RaceTimeNow() const { return RaceTimeAt(monotonic_.Now()); }

LocalTime RaceClock::WallTimeAt(MonotonicTime at) const {
    const LocalTime now = wall_.Now();
    const std::int64_t wall =
        LocalSeconds(now) * kNanosecondsPerSecond + now.nanoseconds - (monotonic_.Now() - at).count();
    const std::int64_t seconds = FloorSeconds(wall);
    return LocalTimeAt(seconds, static_cast<int>(wall - seconds * kNanosecondsPerSecond), now.utcOffset);
}

}  // namespace tavrel
