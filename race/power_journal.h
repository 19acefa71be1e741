#pragma once

#include <optional>
#include <string_view>

#include "race/clock.h"
#include "race/power.h"

namespace tavrel {

// What the watch on the computer's power needs of the race: whether it runs,
// its time, and the journal's lines of the power. Nothing here changes the
// race or its files. All calls on the window's event thread.
class PowerJournal {
public:
    // Whether the race has started (and not ended with the program).
    virtual bool RaceRunning() const = 0;
    // The race time at the monotonic moment `at`, in seconds. REQUIRES: running.
    virtual int RaceTimeAt(MonotonicTime at) const = 0;

    // The computer kept awake, and how.
    virtual void KeptAwake(std::string_view how) = 0;
    // A way to keep it awake refused or lost, or nothing keeping it awake,
    // and why.
    virtual void SleepNotPrevented(std::string_view why) = 0;
    // The power's source now (the battery; nothing: not known), after it
    // changed `changes` times since the line before (1: once).
    virtual void PowerSourceChanged(std::optional<BatteryState> battery, int changes) = 0;
    // On battery, the charge a step lower.
    virtual void BatteryLow(int percent) = 0;
    // While the race runs: the system is about to sleep; it slept between
    // the monotonic moments `from` and `to`. Each in race time; nothing
    // before the start.
    virtual void SleepComing() = 0;
    virtual void Slept(MonotonicTime from, MonotonicTime to) = 0;

protected:
    ~PowerJournal() = default;
};

}  // namespace tavrel
