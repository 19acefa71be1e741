#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "race/clock.h"
#include "race/power.h"
#include "race/power_display.h"
#include "race/race_recorder.h"

namespace tavrel {

// Keeps an eye on the computer's power through a race:
//
// - From the first tick that sees the race run until the watch ends, the
//   computer is kept awake (Power::KeepAwake); what was taken or refused is
//   journaled, and a refusal stays on show.
// - A sleep is seen on the two clocks: the one that counts the time asleep
//   runs ahead of the one that does not. During the race its two moments,
//   the last tick before and the first after (between which it lay), are
//   journaled and shown in race time.
// - The battery is read at most every kBatteryEvery, and whenever the
//   system tells of a change; on battery its charge is on show, in the
//   warning colour at kLowPercent or less and as a band at kCriticalPercent
//   or less, which rings the bell and asks for attention once as it appears.
//   Each change of the power's source is journaled, and each lower charge
//   at kLowPercent or less.
// - While the race runs and another program has the keyboard, the bell
//   rings at once and every kBellEvery until the window has it back.
//
// Nothing here waits for the system: the port answers later, on the same
// thread. All calls run on the window's event thread.
class PowerWatch final : private PowerListener {
public:
    static constexpr int kLowPercent = 20;
    static constexpr int kCriticalPercent = 10;
    static constexpr std::chrono::seconds kBatteryEvery{30};
    static constexpr std::chrono::seconds kBellEvery{5};
    // A gap between the two clocks from which on the computer slept. The
    // clocks tick together while it is awake.
    static constexpr std::chrono::seconds kSleepSeen{2};

    // `withSleep` counts the time the computer sleeps (the race clock's),
    // `awake` does not. REQUIRES: all outlive the watch.
    PowerWatch(Power& power, PowerDisplay& display, RaceRecorder& race, MonotonicClock& withSleep,
               MonotonicClock& awake);
    ~PowerWatch();
    PowerWatch(const PowerWatch&) = delete;
    PowerWatch& operator=(const PowerWatch&) = delete;

    // Every second, once the race is prepared (RaceRecorder::PrepareRace).
    void Tick();
    // Whether another program has the keyboard, as the window sees it.
    void KeyboardElsewhere(bool elsewhere);

private:
    void KeptAwake(std::string_view how) override;
    void AwakeRefused(std::string_view why) override;
    void BatteryRead(std::optional<BatteryState> battery) override;
    void SleepComing() override;

    void WatchForSleep();
    void Ring(MonotonicTime now);
    bool Ringing() const;

    Power& power_;
    PowerDisplay& display_;
    RaceRecorder& race_;
    MonotonicClock& withSleep_;
    MonotonicClock& awake_;

    bool keptAwake_ = false;  // asked for
    bool anyTaken_ = false;
    bool refusalShown_ = false;
    // The clocks at the last tick.
    std::optional<MonotonicTime> lastWithSleep_;
    MonotonicTime lastAwake_{};
    std::optional<MonotonicTime> lastBatteryRead_;  // on the awake clock
    // The battery as last read: nothing before the first answer; then the
    // source known (std::nullopt inside: no battery or unknown).
    std::optional<std::optional<BatteryState>> battery_;
    BatteryLevel level_ = BatteryLevel::Hidden;
    int shownPercent_ = -1;
    int lowestJournaled_ = 101;  // the lowest charge journaled on this run on battery
    bool keyboardElsewhere_ = false;
    std::optional<MonotonicTime> lastRing_;  // on the awake clock
};

}  // namespace tavrel
