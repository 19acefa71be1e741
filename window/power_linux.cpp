// The computer's power on Linux: kept awake by the desktop's services on the
// session bus (window/keep_awake_linux.h), the battery from UPower or the
// kernel (window/battery_linux.h), and logind's notice of a coming sleep on
// the system bus. Nothing waits for a service that is slow or absent.

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <memory>

#include "window/battery_linux.h"
#include "window/keep_awake_linux.h"
#include "window/system_power.h"

namespace tavrel {

namespace {

class LinuxPower final : public QObject, public Power {
    Q_OBJECT

public:
    LinuxPower() : awake_(QDBusConnection::sessionBus()), battery_(QDBusConnection::systemBus()) {
        // logind's notice of a coming sleep; any sender, so that no owner
        // of a name is looked up on the way.
        QDBusConnection system = QDBusConnection::systemBus();
        if (system.isConnected()) {
            system.connect(QString(), QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                           SLOT(PrepareForSleep(bool)));
        }
    }

    void SetListener(PowerListener* listener) override {
        listener_ = listener;
        awake_.SetListener(listener);
        battery_.SetListener(listener);
    }
    void KeepAwake() override { awake_.KeepAwake(); }
    void LetSleep() override { awake_.LetSleep(); }
    void ReadBattery() override { battery_.ReadBattery(); }

private slots:
    void PrepareForSleep(bool sleeping) {
        if (sleeping && listener_ != nullptr) listener_->SleepComing();
    }

private:
    PowerListener* listener_ = nullptr;
    DesktopAwake awake_;
    LinuxBattery battery_;
};

}  // namespace

std::unique_ptr<Power> SystemPower() { return std::make_unique<LinuxPower>(); }

}  // namespace tavrel

#include "power_linux.moc"
