#include "race/race_clock.h"

namespace tavrel {

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr std::int64_t kNanosecondsPerDay = std::int64_t{kSecondsPerDay} * kNanosecondsPerSecond;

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
    const LocalTime now = wall_.Now();
    const MonotonicTime nowMonotonic = monotonic_.Now();
    std::int64_t atSignal = WallNanoseconds(now) - (nowMonotonic - signal).count();
    // A signal just before midnight, handled just after it.
    while (atSignal < 0) atSignal += kNanosecondsPerDay;
    while (atSignal >= kNanosecondsPerDay) atSignal -= kNanosecondsPerDay;
    anchor_ = signal;
    anchorWall_ = atSignal;
    start_ = static_cast<TimeOfDay>(FloorSeconds(atSignal));
    return start_;
}

void RaceClock::Resume(TimeOfDay start) {
    const LocalTime now = wall_.Now();
    anchor_ = monotonic_.Now();
    start_ = start;
    // Today's race time, kept with the fraction of the second it is into.
    const int elapsed = RaceTime(start, now.timeOfDay);
    anchorWall_ = (std::int64_t{start} + elapsed) * kNanosecondsPerSecond + now.nanoseconds;
}

int RaceClock::RaceTimeAt(MonotonicTime at) const {
    const std::int64_t raceTime = FloorSeconds(anchorWall_ + (at - anchor_).count()) - start_;
    return raceTime < 0 ? 0 : static_cast<int>(raceTime);
}

int RaceClock::RaceTimeNow() const { return RaceTimeAt(monotonic_.Now()); }

}  // namespace tavrel
