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
    const LocalTime atSignal = WallTimeAt(signal);
    anchor_ = signal;
    anchorWall_ = WallNanoseconds(atSignal);
    start_ = atSignal.timeOfDay;
    return start_;
}

int RaceClock::Resume(TimeOfDay start, std::optional<int> latest) {
    const LocalTime now = wall_.Now();
    anchor_ = monotonic_.Now();
    start_ = start;
    // Today's race time, kept with the fraction of the second it is into.
    const int elapsed = RaceTime(start, now.timeOfDay);
    const int behind = latest ? *latest - kBehindTaken - elapsed : 0;
    const int days = behind > 0 ? (behind + kSecondsPerDay - 1) / kSecondsPerDay : 0;
    anchorWall_ =
        (std::int64_t{start} + elapsed + std::int64_t{days} * kSecondsPerDay) * kNanosecondsPerSecond + now.nanoseconds;
    return days;
}

int RaceClock::RaceTimeAt(MonotonicTime at) const {
    const std::int64_t raceTime = FloorSeconds(anchorWall_ + (at - anchor_).count()) - start_;
    return raceTime < 0 ? 0 : static_cast<int>(raceTime);
}

int RaceClock::RaceTimeNow() const { return RaceTimeAt(monotonic_.Now()); }

LocalTime RaceClock::WallTimeAt(MonotonicTime at) const {
    LocalTime time = wall_.Now();
    std::int64_t wall = WallNanoseconds(time) - (monotonic_.Now() - at).count();
    // A moment before midnight, handled after it.
    wall = (wall % kNanosecondsPerDay + kNanosecondsPerDay) % kNanosecondsPerDay;
    time.timeOfDay = static_cast<TimeOfDay>(wall / kNanosecondsPerSecond);
    time.nanoseconds = static_cast<int>(wall % kNanosecondsPerSecond);
    return time;
}

}  // namespace tavrel
