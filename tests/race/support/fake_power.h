#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "race/clock.h"
#include "race/power.h"
#include "race/power_display.h"

namespace tavrel::testing {

// The computer's power as the test makes it: counts what was asked, and the
// test answers through Listener().
class FakePower final : public Power {
public:
    void SetListener(PowerListener* listener) override { listener_ = listener; }
    void KeepAwake() override { ++keepAwake; }
    void LetSleep() override { ++letSleep; }
    void ReadBattery() override { ++batteryReads; }

    PowerListener& Listener() { return *listener_; }
    bool HasListener() const { return listener_ != nullptr; }

    int keepAwake = 0;
    int letSleep = 0;
    int batteryReads = 0;

private:
    PowerListener* listener_ = nullptr;
};

// A clock that stops while the computer sleeps: `withSleep`'s reading less
// the time slept (Sleep).
class FakeAwakeClock final : public MonotonicClock {
public:
    explicit FakeAwakeClock(MonotonicClock& withSleep) : withSleep_(withSleep) {}
    MonotonicTime Now() override { return withSleep_.Now() - slept_; }
    // The computer sleeps for `time`, as the other clock moves on by it.
    void Sleep(std::chrono::nanoseconds time) { slept_ += time; }

private:
    MonotonicClock& withSleep_;
    std::chrono::nanoseconds slept_{0};
};

// Records what the watch showed, one text per call, in order.
class FakePowerDisplay final : public PowerDisplay {
public:
    void ShowBattery(BatteryLevel level, int percent) override {
        static const char* const kNames[] = {"hidden", "normal", "low", "critical"};
        std::string text = std::string("battery ") + kNames[static_cast<int>(level)];
        if (level != BatteryLevel::Hidden) text += " " + std::to_string(percent);
        shown.push_back(text);
    }
    void ShowSleepNotPrevented(bool on) override { shown.emplace_back(on ? "may sleep" : "kept awake"); }
    void ShowSlept(int from, int to) override {
        shown.push_back("slept " + std::to_string(from) + "-" + std::to_string(to));
    }
    void Ring() override { shown.emplace_back("bell"); }
    void AskAttention() override { shown.emplace_back("attention"); }

    // What was shown since the last call.
    std::vector<std::string> Take() { return std::exchange(shown, {}); }

    std::vector<std::string> shown;
};

}  // namespace tavrel::testing
