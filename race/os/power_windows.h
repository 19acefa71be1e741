#pragma once

#include "race/power.h"

namespace tavrel {

// The computer's power on Windows: the execution state of the calling
// thread (the window's), and the system's power status. Answers at once,
// from within each call. The window passes on the system's notices.
class WindowsPower final : public Power {
public:
    WindowsPower() = default;
    WindowsPower(const WindowsPower&) = delete;
    WindowsPower& operator=(const WindowsPower&) = delete;
    ~WindowsPower() override { LetSleep(); }

    void SetListener(PowerListener* listener) override { listener_ = listener; }
    // REQUIRES: on the window's thread, as LetSleep.
    void KeepAwake() override;
    void LetSleep() override;
    void ReadBattery() override;
    // The system said it is about to sleep.
    void SleepComing();

private:
    PowerListener* listener_ = nullptr;
    bool kept_ = false;
};

}  // namespace tavrel
