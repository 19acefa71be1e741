#pragma once

#include <optional>
#include <string_view>

namespace tavrel {

// The battery as the system reports it.
struct BatteryState {
    bool onBattery = false;  // running on the battery, not on the charger
    int percent = 0;         // the charge left, 0..100

    bool operator==(const BatteryState&) const = default;
};

// What the computer's power tells the program. Every call comes on the
// window's event thread, possibly from within the Power call that asked.
class PowerListener {
public:
    // The system keeps the computer and its screen awake; `how` names the
    // way it was asked (an interface or a system call). May come more than
    // once, once per way taken.
    virtual void KeptAwake(std::string_view how) = 0;
    // A way refused, or nothing keeps the computer awake: `why` says what
    // was tried and what each answered.
    virtual void AwakeRefused(std::string_view why) = 0;
    // A way that kept the computer awake (as `how` named it at KeptAwake)
    // keeps it no longer, as `why` says: its service ended or restarted. A
    // way taken again after it comes as KeptAwake.
    virtual void AwakeLost(std::string_view how, std::string_view why) = 0;
    // The battery's state; nothing when there is no battery or its state is
    // unknown. Comes after each ReadBattery, and whenever the system tells
    // of a change.
    virtual void BatteryRead(std::optional<BatteryState> battery) = 0;
    // The system is about to sleep, where it says so beforehand.
    virtual void SleepComing() = 0;

protected:
    ~PowerListener() = default;
};

// The computer's power, as a port: keeping it awake through a race, and its
// battery. Every call returns at once; the answers come to the listener.
class Power {
public:
    virtual ~Power() = default;

    // Where the answers go (nullptr: nowhere). REQUIRES: the listener
    // outlives the port or is unset first.
    virtual void SetListener(PowerListener* listener) = 0;
    // Asks that neither the system sleeps on idle nor the screen blanks or
    // locks, until LetSleep or the end of the port; and asks again, of each
    // way that comes or comes back meanwhile.
    virtual void KeepAwake() = 0;
    // Gives back what KeepAwake took.
    virtual void LetSleep() = 0;
    // Asks for the battery's state.
    virtual void ReadBattery() = 0;
};

}  // namespace tavrel
