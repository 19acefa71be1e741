#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "race/clock.h"
#include "race/power.h"
#include "race/power_display.h"
#include "race/power_journal.h"

namespace tavrel {

// Keeps an eye on the computer's power through a race:
//
// - From the first tick that sees the race run until the watch ends, the
//   computer is kept awake (Power::KeepAwake); what was taken, refused or
//   lost is journaled as it comes, and while no way holds the window says
//   so.
// - A sleep is seen on the two clocks: the one that counts the time asleep
//   runs ahead of the one that does not. During the race its two moments,
//   the last tick before and the first after (between which it lay), are
//   journaled and shown in race time.
// - The battery is read at most every kBatteryEvery, and whenever the
//   system tells of a change; on battery its charge is on show, in the
//   warning colour at kLowPercent or less and as a band at kCriticalPercent
//   or less, which rings the bell and asks for attention once as it appears.
//   A change of the power's source is journaled at once, then at most once
//   every kSourceEvery, with the count of changes meanwhile and the last
//   source (a loose plug flips it many times); and each lower charge at
//   kLowPercent or less.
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
    static constexpr std::chrono::seconds kSourceEvery{30};
    // A gap between the two clocks from which on the computer slept. The
    // clocks tick together while it is awake.
    static constexpr std::chrono::seconds kSleepSeen{2};

    // `withSleep` counts the time the computer sleeps (the race clock's),
    // `awake` does not. REQUIRES: all outlive the watch.
    PowerWatch(Power& power, PowerDisplay& display, PowerJournal& race, MonotonicClock& withSleep,
               MonotonicClock& awake);
    // Journals a change of the source still held back, and gives back what
    // keeps the computer awake.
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
    void AwakeLost(std::string_view how, std::string_view why) override;
    void BatteryRead(std::optional<BatteryState> battery) override;
    void SleepComing() override;

    void WatchForSleep();
    void ShowWhetherAwake();
    // The source's line, if one is held back and due (or `now`, at the end).
    void JournalSource(bool evenIfEarly);
    void Ring(MonotonicTime now);
    bool Ringing() const;

    Power& power_;
    PowerDisplay& display_;
    PowerJournal& race_;
    MonotonicClock& withSleep_;
    MonotonicClock& awake_;

    bool keptAwake_ = false;            // asked for
    std::vector<std::string> holding_;  // the ways that keep it awake now
    bool answered_ = false;             // a way was taken or refused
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
    int lowestJournaled_ = 101;                    // the lowest charge journaled on this run on battery
    std::optional<MonotonicTime> lastSourceLine_;  // on the awake clock
    int sourceChanges_ = 0;                        // since that line, not yet journaled
    bool keyboardElsewhere_ = false;
    std::optional<MonotonicTime> lastRing_;  // on the awake clock
};

}  // namespace tavrel
