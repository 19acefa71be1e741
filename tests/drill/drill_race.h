#pragma once

#include <functional>

#include "race/clock.h"
#include "race/race_recorder.h"

namespace tavrel::drill {

// A wall clock and a monotonic clock that move on one second at every
// reading, so a scripted race gives the same lines every time it is run.
class TickingClock final : public Clock {
public:
    LocalTime Now() override { return {2026, 12, 22, 10 * 3600 + ++readings_}; }

private:
    int readings_ = 0;
};

class TickingMonotonicClock final : public MonotonicClock {
public:
    MonotonicTime Now() override { return std::chrono::seconds(++readings_); }

private:
    int readings_ = 0;
};

// A scripted race, the same for the same seed: START, then `actions` operator
// actions made the way the window makes them (mostly finishes, some with a
// bib, and every kind of correction, answered Yes). After START and after
// every action, `done` is told how many actions are complete (0 after START).
void RunScriptedRace(RaceRecorder& recorder, unsigned seed, int actions, const std::function<void(int)>& done);

}  // namespace tavrel::drill
