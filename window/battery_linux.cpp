/*
 * Finds the battery's charge and whether the computer runs on it, and hands both to one listener.
 * The first read with a connected system bus asks whether UPower is there, and the answer picks
 * the source for all later reads: UPower over D-Bus, or the kernel's files under /sys. Both
 * sources end in Tell, where an empty value means that no battery could be read. A change
 * signalled by UPower starts a new read by itself; with the kernel's files a reading comes only
 * when ReadBattery is called.
 */
#include "window/battery_linux.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QString>
#include <QVariantMap>

#include <cmath>
#include <utility>

#include "window/dbus_answers_linux.h"

namespace tavrel {

namespace {

const QString kUPower = QStringLiteral("org.freedesktop.UPower");
const QString kDisplayDevice = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// A whole number in a file of /sys/class/power_supply, if any.
std::optional<double> ReadNumber(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    bool ok = false;
    const double value = file.readAll().trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// A file that can't be opened gives an empty word, which equals none of the words compared below:
// a battery without a "present" file therefore counts as present.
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
    // The order by name keeps the choice of the first battery the same on each read. The loop runs
    // on after that battery is found, as a mains supply may sort after it.
    for (const QString& name : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString supply = folder.filePath(name) + QLatin1Char('/');
        const QString type = ReadWord(supply + QStringLiteral("type"));
        if (type == QStringLiteral("Mains")) {
            mainsSeen = true;
            if (ReadNumber(supply + QStringLiteral("online")).value_or(0) > 0) mainsOnline = true;
            continue;
        }
        // A battery whose charge can't be read leaves percent empty, so the next one gets its
        // turn.
        if (type != QStringLiteral("Battery") || percent) continue;
        if (ReadWord(supply + QStringLiteral("present")) == QStringLiteral("0")) continue;
        if (const auto capacity = ReadNumber(supply + QStringLiteral("capacity"))) {
            percent = static_cast<int>(std::lround(*capacity));
        } else {
            // Both numbers must come from the same pair, as charge and energy have different
            // units. A charge_now of 2100000 with a charge_full of 5000000 gives 42.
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
    // A mains supply outweighs the battery's own status: with one online, a battery that says
    // "Discharging" is still told as not on battery.
    return BatteryState{mainsSeen ? !mainsOnline : discharging, *percent};
}

}  // namespace

LinuxBattery::LinuxBattery(QDBusConnection system) : system_(std::move(system)) {}

void LinuxBattery::ReadBattery() {
    if (upower_ == UPower::Unknown && system_.isConnected()) {
        // Set before the question goes out, so that reads made while it is open don't ask again.
        // Without a bus the state stays Unknown, and the next read tries once more.
        upower_ = UPower::Asking;
        Owners(this, system_, {kUPower}, [this](const QStringList& present) {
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

void LinuxBattery::UPowerChanged() { ReadUPower(); }

// UPower's changes of its display device and of its OnBattery.
void LinuxBattery::FollowUPower() {
    // The display device holds charge and state, the other object OnBattery; either may change
    // alone.
    for (const QString& path : {kDisplayDevice, QStringLiteral("/org/freedesktop/UPower")}) {
        system_.connect(QString(), path, kProperties, QStringLiteral("PropertiesChanged"), this, SLOT(UPowerChanged()));
    }
}

// Two calls in a row: the second is sent from the first one's answer, and the listener hears
// nothing until both are in.
void LinuxBattery::ReadUPower() {
    QDBusMessage device =
        QDBusMessage::createMethodCall(kUPower, kDisplayDevice, kProperties, QStringLiteral("GetAll"));
    device << QStringLiteral("org.freedesktop.UPower.Device");
    OnAnswer(this, system_.asyncCall(device), [this](const QDBusMessage& answer) {
        if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) return Tell(std::nullopt);
        const QVariantMap properties = qdbus_cast<QVariantMap>(answer.arguments().constFirst());
        // Type 2: a battery; the display device of a computer without one has none.
        const bool battery = properties.value(QStringLiteral("Type")).toUInt() == 2 &&
                             properties.value(QStringLiteral("IsPresent"), true).toBool();
        if (!battery) return Tell(std::nullopt);
        const int percent = static_cast<int>(std::lround(properties.value(QStringLiteral("Percentage")).toDouble()));
        const uint state = properties.value(QStringLiteral("State")).toUInt();
        // 2: discharging, 3: empty, 6: pending discharge.
        const bool discharging = state == 2 || state == 3 || state == 6;
        QDBusMessage whole = QDBusMessage::createMethodCall(kUPower, QStringLiteral("/org/freedesktop/UPower"),
                                                            kProperties, QStringLiteral("Get"));
        whole << kUPower << QStringLiteral("OnBattery");
        // The charge and state are captured by value, as the outer answer is gone by then. The
        // state decides only if OnBattery can't be had.
        OnAnswer(this, system_.asyncCall(whole), [this, percent, discharging](const QDBusMessage& onBattery) {
            bool on = discharging;
            if (onBattery.type() == QDBusMessage::ReplyMessage && !onBattery.arguments().isEmpty()) {
                on = qdbus_cast<QDBusVariant>(onBattery.arguments().constFirst()).variant().toBool();
            }
            Tell(BatteryState{on, percent});
        });
    });
}

void LinuxBattery::Tell(std::optional<BatteryState> battery) {
    // Checked on delivery, since the listener may be unset while an answer is under way.
    if (listener_ != nullptr) listener_->BatteryRead(battery);
}

}  // namespace tavrel
