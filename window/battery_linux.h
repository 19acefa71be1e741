#pragma once

#include <QDBusConnection>
#include <QObject>

#include <optional>

#include "race/power.h"

namespace tavrel {

// The battery on Linux: from UPower's display device on the system bus,
// followed as UPower tells of a change, else from the kernel's power
// supplies. Every D-Bus call is asynchronous; the answers come to the
// listener's BatteryRead on this thread.
class LinuxBattery final : public QObject {
    Q_OBJECT

public:
    explicit LinuxBattery(QDBusConnection system);

    // REQUIRES: the listener outlives this or is unset first.
    void SetListener(PowerListener* listener) { listener_ = listener; }
    void ReadBattery();

private slots:
    void UPowerChanged();

private:
    enum class UPower { Unknown, Asking, Present, Absent };

    void FollowUPower();
    void ReadUPower();
    void Tell(std::optional<BatteryState> battery);

    QDBusConnection system_;
    PowerListener* listener_ = nullptr;
    UPower upower_ = UPower::Unknown;
};

}  // namespace tavrel
