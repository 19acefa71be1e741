// The computer's power on Linux: the desktop's inhibit over D-Bus and the
// battery from UPower, else from the kernel's power supplies. Every D-Bus
// call is asynchronous: nothing waits for a service that is slow or absent.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "window/system_power.h"

namespace tavrel {

namespace {

const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
const QString kReason = QStringLiteral("Een wedstrijd loopt: de aankomsten worden genoteerd");
const QString kApplication = QStringLiteral("tavrel");

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kUPower = QStringLiteral("org.freedesktop.UPower");
const QString kDisplayDevice = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// A desktop's way to keep the computer awake: a service, the call that
// takes it and the call that gives its cookie back.
struct Inhibitor {
    QString service;
    QString path;
    QString interface;
    QString release;  // the method taking the cookie back
    bool withFlags;   // org.gnome.SessionManager: (app, toplevel xid, reason, flags)
};

// Besides the portal, which covers both the idle and the suspend, each
// desktop answers to some of these: the screen saver's for the screen, the
// others for the system. Every one present is taken.
const Inhibitor kInhibitors[] = {
    {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
     QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("UnInhibit"), false},
    {QStringLiteral("org.gnome.SessionManager"), QStringLiteral("/org/gnome/SessionManager"),
     QStringLiteral("org.gnome.SessionManager"), QStringLiteral("Uninhibit"), true},
    {QStringLiteral("org.freedesktop.PowerManagement"), QStringLiteral("/org/freedesktop/PowerManagement/Inhibit"),
     QStringLiteral("org.freedesktop.PowerManagement.Inhibit"), QStringLiteral("UnInhibit"), false},
};
// The portal's and GNOME's flags: the suspend (4) and the idle (8).
constexpr uint kSuspendAndIdle = 4 | 8;

// A whole number in a file of /sys/class/power_supply, if any.
std::optional<double> ReadNumber(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    bool ok = false;
    const double value = file.readAll().trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

QString ReadWord(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(file.readAll().trimmed());
}

// The battery as the kernel's power supplies tell it: the first battery's
// charge; on battery when a mains supply is there and none is online, or,
// without one, when the battery says it discharges.
std::optional<BatteryState> ReadPowerSupplies() {
    const QDir folder(QStringLiteral("/sys/class/power_supply"));
    std::optional<int> percent;
    bool mainsSeen = false;
    bool mainsOnline = false;
    bool discharging = false;
    for (const QString& name : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString supply = folder.filePath(name) + QLatin1Char('/');
        const QString type = ReadWord(supply + QStringLiteral("type"));
        if (type == QStringLiteral("Mains")) {
            mainsSeen = true;
            if (ReadNumber(supply + QStringLiteral("online")).value_or(0) > 0) mainsOnline = true;
            continue;
        }
        if (type != QStringLiteral("Battery") || percent) continue;
        if (ReadWord(supply + QStringLiteral("present")) == QStringLiteral("0")) continue;
        if (const auto capacity = ReadNumber(supply + QStringLiteral("capacity"))) {
            percent = static_cast<int>(std::lround(*capacity));
        } else {
            for (const auto& [now, full] : {std::pair{"charge_now", "charge_full"}, {"energy_now", "energy_full"}}) {
                const auto value = ReadNumber(supply + QLatin1String(now));
                const auto whole = ReadNumber(supply + QLatin1String(full));
                if (value && whole && *whole > 0) {
                    percent = static_cast<int>(std::lround(*value * 100 / *whole));
                    break;
                }
            }
        }
        if (percent) discharging = ReadWord(supply + QStringLiteral("status")) == QStringLiteral("Discharging");
    }
    if (!percent) return std::nullopt;
    return BatteryState{mainsSeen ? !mainsOnline : discharging, *percent};
}

class LinuxPower final : public QObject, public Power {
    Q_OBJECT

public:
    LinuxPower() : session_(QDBusConnection::sessionBus()), system_(QDBusConnection::systemBus()) {
        // logind's notice of a coming sleep; any sender, so that no owner
        // of a name is looked up on the way.
        if (system_.isConnected()) {
            system_.connect(QString(), QStringLiteral("/org/freedesktop/login1"),
                            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                            SLOT(PrepareForSleep(bool)));
        }
    }
    ~LinuxPower() override { LetSleep(); }

    void SetListener(PowerListener* listener) override { listener_ = listener; }

    void KeepAwake() override {
        if (wanted_) return;
        wanted_ = true;
        taken_.clear();
        refusals_.clear();
        if (!session_.isConnected()) {
            const QString why = session_.lastError().isValid() ? session_.lastError().message() : QString();
            Refuse(why.isEmpty() ? QStringLiteral("geen sessiebus") : QStringLiteral("geen sessiebus: ") + why);
            return;
        }
        QStringList names{kPortal};
        for (const Inhibitor& inhibitor : kInhibitors) names << inhibitor.service;
        Owners(session_, names, [this](const QStringList& present) {
            if (!wanted_) return;
            if (present.contains(kPortal)) {
                InhibitByPortal(present);
            } else {
                InhibitEach(present);
            }
        });
    }

    void LetSleep() override {
        wanted_ = false;
        for (const auto& [inhibitor, cookie] : taken_) Release(inhibitor, cookie);
        taken_.clear();
        if (!portalHandle_.isEmpty()) {
            session_.call(
                QDBusMessage::createMethodCall(kPortal, portalHandle_, QStringLiteral("org.freedesktop.portal.Request"),
                                               QStringLiteral("Close")),
                QDBus::NoBlock);
            portalHandle_.clear();
        }
    }

    void ReadBattery() override {
        if (upower_ == UPower::Unknown && system_.isConnected()) {
            upower_ = UPower::Asking;
            Owners(system_, {kUPower}, [this](const QStringList& present) {
                upower_ = present.isEmpty() ? UPower::Absent : UPower::Present;
                if (upower_ == UPower::Present) FollowUPower();
                ReadBattery();
            });
            return;
        }
        switch (upower_) {
            case UPower::Asking: return;  // read once the answer comes
            case UPower::Present: return ReadUPower();
            case UPower::Unknown:
            case UPower::Absent: Tell(ReadPowerSupplies()); return;
        }
    }

private slots:
    void PrepareForSleep(bool sleeping) {
        if (sleeping && listener_ != nullptr) listener_->SleepComing();
    }
    void UPowerChanged() { ReadUPower(); }

private:
    enum class UPower { Unknown, Asking, Present, Absent };

    // Which of `names` have an owner on `bus`, told to `done` once all answered.
    void Owners(const QDBusConnection& bus, const QStringList& names, std::function<void(const QStringList&)> done) {
        auto present = std::make_shared<QStringList>();
        auto left = std::make_shared<int>(static_cast<int>(names.size()));
        auto shared = std::make_shared<std::function<void(const QStringList&)>>(std::move(done));
        for (const QString& name : names) {
            QDBusMessage ask =
                QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService, QStringLiteral("NameHasOwner"));
            ask << name;
            OnAnswer(bus.asyncCall(ask), [name, present, left, shared](const QDBusMessage& answer) {
                if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() &&
                    answer.arguments().constFirst().toBool()) {
                    present->append(name);
                }
                if (--*left == 0) (*shared)(*present);
            });
        }
    }

    // Runs `answered` with the reply or the error, on this thread.
    void OnAnswer(const QDBusPendingCall& call, std::function<void(const QDBusMessage&)> answered) {
        auto* watcher = new QDBusPendingCallWatcher(call, this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [answered = std::move(answered)](QDBusPendingCallWatcher* finished) {
                    answered(finished->reply());
                    finished->deleteLater();
                });
    }

    void InhibitByPortal(const QStringList& present) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kPortal, QStringLiteral("/org/freedesktop/portal/desktop"),
                                           QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
        call << QString() << kSuspendAndIdle << QVariantMap{{QStringLiteral("reason"), kReason}};
        OnAnswer(session_.asyncCall(call), [this, present](const QDBusMessage& answer) {
            if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty()) {
                const QString handle = qvariant_cast<QDBusObjectPath>(answer.arguments().constFirst()).path();
                if (!wanted_) {
                    portalHandle_ = handle;
                    LetSleep();
                    return;
                }
                portalHandle_ = handle;
                if (listener_ != nullptr)
                    listener_->KeptAwake(QStringLiteral("org.freedesktop.portal.Inhibit").toStdString());
                return;
            }
            refusals_ << QStringLiteral("org.freedesktop.portal.Inhibit: ") + answer.errorMessage();
            InhibitEach(present);
        });
    }

    void InhibitEach(const QStringList& present) {
        std::vector<const Inhibitor*> asked;
        for (const Inhibitor& inhibitor : kInhibitors) {
            if (present.contains(inhibitor.service)) asked.push_back(&inhibitor);
        }
        if (asked.empty()) {
            refusals_ << QStringLiteral(
                "geen van org.freedesktop.portal.Desktop, org.freedesktop.ScreenSaver, "
                "org.gnome.SessionManager, org.freedesktop.PowerManagement");
            return Refuse(refusals_.join(QStringLiteral("; ")));
        }
        auto left = std::make_shared<int>(static_cast<int>(asked.size()));
        for (const Inhibitor* inhibitor : asked) {
            QDBusMessage call = QDBusMessage::createMethodCall(inhibitor->service, inhibitor->path,
                                                               inhibitor->interface, QStringLiteral("Inhibit"));
            if (inhibitor->withFlags) {
                call << kApplication << 0U << kReason << kSuspendAndIdle;
            } else {
                call << kApplication << kReason;
            }
            OnAnswer(session_.asyncCall(call), [this, inhibitor, left](const QDBusMessage& answer) {
                if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty()) {
                    const uint cookie = answer.arguments().constFirst().toUInt();
                    if (wanted_) {
                        taken_.emplace_back(inhibitor, cookie);
                    } else {
                        Release(inhibitor, cookie);
                    }
                } else {
                    refusals_ << inhibitor->interface + QStringLiteral(": ") + answer.errorMessage();
                }
                if (--*left == 0) Report();
            });
        }
    }

    // Every way asked has answered: what was taken, then what refused.
    void Report() {
        if (!wanted_ || listener_ == nullptr) return;
        if (taken_.empty()) return Refuse(refusals_.join(QStringLiteral("; ")));
        for (const auto& [inhibitor, cookie] : taken_) listener_->KeptAwake(inhibitor->interface.toStdString());
        for (const QString& refusal : refusals_) listener_->AwakeRefused(refusal.toStdString());
    }

    void Refuse(const QString& why) {
        if (listener_ != nullptr) listener_->AwakeRefused(why.toStdString());
    }

    void Release(const Inhibitor* inhibitor, uint cookie) {
        QDBusMessage call = QDBusMessage::createMethodCall(inhibitor->service, inhibitor->path, inhibitor->interface,
                                                           inhibitor->release);
        call << cookie;
        session_.call(call, QDBus::NoBlock);
    }

    // UPower's changes of its display device and of its OnBattery.
    void FollowUPower() {
        for (const QString& path : {kDisplayDevice, QStringLiteral("/org/freedesktop/UPower")}) {
            system_.connect(QString(), path, kProperties, QStringLiteral("PropertiesChanged"), this,
                            SLOT(UPowerChanged()));
        }
    }

    void ReadUPower() {
        QDBusMessage device =
            QDBusMessage::createMethodCall(kUPower, kDisplayDevice, kProperties, QStringLiteral("GetAll"));
        device << QStringLiteral("org.freedesktop.UPower.Device");
        OnAnswer(system_.asyncCall(device), [this](const QDBusMessage& answer) {
            if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) return Tell(std::nullopt);
            const QVariantMap properties = qdbus_cast<QVariantMap>(answer.arguments().constFirst());
            // Type 2: a battery; the display device of a computer without one has none.
            const bool battery = properties.value(QStringLiteral("Type")).toUInt() == 2 &&
                                 properties.value(QStringLiteral("IsPresent"), true).toBool();
            if (!battery) return Tell(std::nullopt);
            const int percent =
                static_cast<int>(std::lround(properties.value(QStringLiteral("Percentage")).toDouble()));
            const uint state = properties.value(QStringLiteral("State")).toUInt();
            // 2: discharging, 3: empty, 6: pending discharge.
            const bool discharging = state == 2 || state == 3 || state == 6;
            QDBusMessage whole = QDBusMessage::createMethodCall(kUPower, QStringLiteral("/org/freedesktop/UPower"),
                                                                kProperties, QStringLiteral("Get"));
            whole << kUPower << QStringLiteral("OnBattery");
            OnAnswer(system_.asyncCall(whole), [this, percent, discharging](const QDBusMessage& onBattery) {
                bool on = discharging;
                if (onBattery.type() == QDBusMessage::ReplyMessage && !onBattery.arguments().isEmpty()) {
                    on = qdbus_cast<QDBusVariant>(onBattery.arguments().constFirst()).variant().toBool();
                }
                Tell(BatteryState{on, percent});
            });
        });
    }

    void Tell(std::optional<BatteryState> battery) {
        if (listener_ != nullptr) listener_->BatteryRead(battery);
    }

    QDBusConnection session_;
    QDBusConnection system_;
    PowerListener* listener_ = nullptr;
    bool wanted_ = false;
    std::vector<std::pair<const Inhibitor*, uint>> taken_;
    QString portalHandle_;
    QStringList refusals_;
    UPower upower_ = UPower::Unknown;
};

}  // namespace

std::unique_ptr<Power> SystemPower() { return std::make_unique<LinuxPower>(); }

}  // namespace tavrel

#include "power_linux.moc"
