// The computer's power on Windows, with the window system's notices of a
// change of the power's source and of a coming sleep.

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <windows.h>

#include "race/os/power_windows.h"
#include "window/system_power.h"

namespace tavrel {

namespace {

class NoticedPower final : public Power, private QAbstractNativeEventFilter {
public:
    NoticedPower() { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~NoticedPower() override {
        if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    NoticedPower(const NoticedPower&) = delete;
    NoticedPower& operator=(const NoticedPower&) = delete;

    void SetListener(PowerListener* listener) override { power_.SetListener(listener); }
    void KeepAwake() override { power_.KeepAwake(); }
    void LetSleep() override { power_.LetSleep(); }
    void ReadBattery() override { power_.ReadBattery(); }

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override {
        if (eventType != "windows_generic_MSG") return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message != WM_POWERBROADCAST) return false;
        if (msg->wParam == PBT_APMPOWERSTATUSCHANGE) power_.ReadBattery();
        if (msg->wParam == PBT_APMSUSPEND) power_.SleepComing();
        return false;
    }

    WindowsPower power_;
};

}  // namespace

std::unique_ptr<Power> SystemPower() { return std::make_unique<NoticedPower>(); }

}  // namespace tavrel
