#pragma once

namespace tavrel {

// How the battery is to be shown.
enum class BatteryLevel {
    Hidden,    // on the charger, no battery, or its state unknown
    Normal,    // on battery
    Low,       // on battery at PowerWatch::kLowPercent or less: the warning colour
    Critical,  // on battery at PowerWatch::kCriticalPercent or less: a band
};

// What the watch on the computer's power asks of the window. None of it
// takes the keyboard.
class PowerDisplay {
public:
    // `percent` is the charge, unused when Hidden.
    virtual void ShowBattery(BatteryLevel level, int percent) = 0;
    // Whether the line that says the computer may sleep during the race is
    // on show.
    virtual void ShowSleepNotPrevented(bool shown) = 0;
    // The computer slept from race time `from` until `to` (seconds).
    virtual void ShowSlept(int from, int to) = 0;
    // The system's bell.
    virtual void Ring() = 0;
    // Asks for the operator's attention in the taskbar.
    virtual void AskAttention() = 0;

protected:
    ~PowerDisplay() = default;
};

}  // namespace tavrel
