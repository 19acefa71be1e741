#include "race/power_watch.h"

#include <algorithm>
#include <utility>

namespace tavrel {

namespace {

enum class Source { Unknown, Battery, Mains };

Source SourceOf(const std::optional<BatteryState>& battery) {
    if (!battery) return Source::Unknown;
    return battery->onBattery ? Source::Battery : Source::Mains;
}

}  // namespace

PowerWatch::PowerWatch(Power& power, PowerDisplay& display, PowerJournal& race, MonotonicClock& withSleep,
                       MonotonicClock& awake)
    : power_(power), display_(display), race_(race), withSleep_(withSleep), awake_(awake) {
    power_.SetListener(this);
}

PowerWatch::~PowerWatch() {
    JournalSource(true);
    if (keptAwake_) power_.LetSleep();
    power_.SetListener(nullptr);
}

void PowerWatch::Tick() {
    WatchForSleep();
    if (!keptAwake_ && race_.RaceRunning()) {
        keptAwake_ = true;
        power_.KeepAwake();
    }
    JournalSource(false);
    const MonotonicTime now = awake_.Now();
    if (!lastBatteryRead_ || now - *lastBatteryRead_ >= kBatteryEvery) {
        lastBatteryRead_ = now;
        power_.ReadBattery();
    }
    if (Ringing() && (!lastRing_ || now - *lastRing_ >= kBellEvery)) Ring(now);
}

void PowerWatch::KeyboardElsewhere(bool elsewhere) {
    if (elsewhere == keyboardElsewhere_) return;
    keyboardElsewhere_ = elsewhere;
    if (Ringing()) {
        Ring(awake_.Now());
    } else {
        lastRing_.reset();
    }
}

void PowerWatch::WatchForSleep() {
    const MonotonicTime withSleep = withSleep_.Now();
    const MonotonicTime awake = awake_.Now();
    if (lastWithSleep_) {
        const auto asleep = (withSleep - *lastWithSleep_) - (awake - lastAwake_);
        // The sleep lay somewhere between the two ticks: both are its bounds.
        if (asleep >= kSleepSeen && race_.RaceRunning()) {
            race_.Slept(*lastWithSleep_, withSleep);
            display_.ShowSlept(race_.RaceTimeAt(*lastWithSleep_), race_.RaceTimeAt(withSleep));
        }
    }
    lastWithSleep_ = withSleep;
    lastAwake_ = awake;
}

void PowerWatch::Ring(MonotonicTime now) {
    lastRing_ = now;
    display_.Ring();
}

bool PowerWatch::Ringing() const { return keyboardElsewhere_ && race_.RaceRunning(); }

void PowerWatch::KeptAwake(std::string_view how) {
    answered_ = true;
    holding_.emplace_back(how);
    race_.KeptAwake(how);
    ShowWhetherAwake();
}

void PowerWatch::AwakeRefused(std::string_view why) {
    answered_ = true;
    race_.SleepNotPrevented(why);
    ShowWhetherAwake();
}

void PowerWatch::AwakeLost(std::string_view how, std::string_view why) {
    const auto held = std::find(holding_.begin(), holding_.end(), how);
    if (held != holding_.end()) holding_.erase(held);
    race_.SleepNotPrevented(why);
    ShowWhetherAwake();
}

void PowerWatch::ShowWhetherAwake() {
    const bool show = answered_ && holding_.empty();
    if (show == refusalShown_) return;
    refusalShown_ = show;
    display_.ShowSleepNotPrevented(show);
}

void PowerWatch::JournalSource(bool evenIfEarly) {
    if (sourceChanges_ == 0) return;
    const MonotonicTime now = awake_.Now();
    if (!evenIfEarly && lastSourceLine_ && now - *lastSourceLine_ < kSourceEvery) return;
    lastSourceLine_.emplace(now);
    const int changes = std::exchange(sourceChanges_, 0);
    race_.PowerSourceChanged(*battery_, changes);
}

void PowerWatch::BatteryRead(std::optional<BatteryState> battery) {
    if (battery) battery->percent = std::clamp(battery->percent, 0, 100);
    const Source source = SourceOf(battery);
    const bool first = !battery_;
    const bool sourceChanged = first ? source != Source::Unknown : source != SourceOf(*battery_);
    battery_ = battery;
    if (sourceChanged) {
        ++sourceChanges_;
        JournalSource(false);
    }

    BatteryLevel level = BatteryLevel::Hidden;
    if (source == Source::Battery) {
        const int percent = battery->percent;
        if (sourceChanged) {
            lowestJournaled_ = percent;  // the source's line holds it
        } else if (percent <= kLowPercent && percent < lowestJournaled_) {
            lowestJournaled_ = percent;
            race_.BatteryLow(percent);
        }
        level = percent <= kCriticalPercent ? BatteryLevel::Critical
                : percent <= kLowPercent    ? BatteryLevel::Low
                                            : BatteryLevel::Normal;
    } else {
        lowestJournaled_ = 101;
    }

    const int percent = level == BatteryLevel::Hidden ? -1 : battery->percent;
    if (level == level_ && percent == shownPercent_) return;
    const bool bandAppears = level == BatteryLevel::Critical && level_ != BatteryLevel::Critical;
    level_ = level;
    shownPercent_ = percent;
    display_.ShowBattery(level, std::max(percent, 0));
    if (bandAppears) {
        display_.AskAttention();
        display_.Ring();
    }
}

void PowerWatch::SleepComing() { race_.SleepComing(); }

}  // namespace tavrel
