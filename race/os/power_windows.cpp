#include "race/os/power_windows.h"

#include <windows.h>

#include <string>
#include <system_error>

namespace tavrel {

void WindowsPower::KeepAwake() {
    if (kept_) return;
    if (::SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED) == 0) {
        if (listener_ != nullptr) {
            const DWORD error = ::GetLastError();
            listener_->AwakeRefused("SetThreadExecutionState is mislukt: fout van het systeem: " +
                                    std::system_category().message(static_cast<int>(error)) + " (" +
                                    std::to_string(error) + ")");
        }
        return;
    }
    kept_ = true;
    if (listener_ != nullptr) listener_->KeptAwake("SetThreadExecutionState");
}

void WindowsPower::LetSleep() {
    if (!kept_) return;
    kept_ = false;
    ::SetThreadExecutionState(ES_CONTINUOUS);
}

void WindowsPower::ReadBattery() {
    if (listener_ == nullptr) return;
    SYSTEM_POWER_STATUS status{};
    constexpr BYTE kNoBattery = 128;
    constexpr BYTE kUnknown = 255;
    if (!::GetSystemPowerStatus(&status) || status.BatteryFlag == kUnknown || (status.BatteryFlag & kNoBattery) != 0 ||
        status.BatteryLifePercent == kUnknown || status.ACLineStatus == kUnknown) {
        listener_->BatteryRead(std::nullopt);
        return;
    }
    listener_->BatteryRead(BatteryState{status.ACLineStatus == 0, status.BatteryLifePercent});
}

void WindowsPower::SleepComing() {
    if (listener_ != nullptr) listener_->SleepComing();
}

}  // namespace tavrel
