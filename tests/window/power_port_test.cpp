// The Linux power port against a session bus of the test's own: the
// desktop's services are objects of the test on connections of their own,
// which end and come back as a service that restarts does.

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "race/power.h"
#include "window/system_power.h"

namespace tavrel::testing {

namespace {

const QString kReason = QStringLiteral("Een wedstrijd loopt: de aankomsten worden genoteerd");

// What the port told, one text per call.
class HeardListener final : public PowerListener {
public:
    void KeptAwake(std::string_view how) override { heard << QStringLiteral("awake ") + Text(how); }
    void AwakeRefused(std::string_view why) override { heard << QStringLiteral("refused ") + Text(why); }
    void AwakeLost(std::string_view how, std::string_view why) override {
        heard << QStringLiteral("lost ") + Text(how) + QStringLiteral(": ") + Text(why);
    }
    void BatteryRead(std::optional<BatteryState> /*battery*/) override {}
    void SleepComing() override {}

    QStringList heard;

private:
    static QString Text(std::string_view text) {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
};

}  // namespace

// A desktop's screen saver: Inhibit gives a cookie, UnInhibit takes it back.
class ScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QStringList calls;

public slots:
    uint Inhibit(const QString& application, const QString& reason) {
        calls << QStringLiteral("Inhibit %1 %2").arg(application, reason);
        return 1234;
    }
    void UnInhibit(uint cookie) { calls << QStringLiteral("UnInhibit %1").arg(cookie); }
};

// GNOME's session manager: Inhibit(app, toplevel, reason, flags).
class SessionManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")

public:
    QStringList calls;

public slots:
    uint Inhibit(const QString& application, uint toplevel, const QString& reason, uint flags) {
        calls << QStringLiteral("Inhibit %1 %2 %3 %4").arg(application).arg(toplevel).arg(reason).arg(flags);
        return 77;
    }
    void Uninhibit(uint cookie) { calls << QStringLiteral("Uninhibit %1").arg(cookie); }
};

// The desktop's portal: Inhibit(window, flags, options) gives a request's
// handle, which Close on the request gives back.
class Portal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")

public:
    QStringList calls;

public slots:
    QDBusObjectPath Inhibit(const QString& window, uint flags, const QVariantMap& options) {
        calls << QStringLiteral("Inhibit '%1' %2 %3")
                     .arg(window)
                     .arg(flags)
                     .arg(options.value(QStringLiteral("reason")).toString());
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/portal/desktop/request/1_1/t"));
    }
};

// The portal's request, whose Close gives the inhibit back.
class PortalRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

public:
    explicit PortalRequest(QStringList& calls) : calls_(calls) {}

public slots:
    void Close() { calls_ << QStringLiteral("Close"); }

private:
    QStringList& calls_;
};

// One service on the test's bus, on a connection of its own: ended, it is
// gone from the bus as a service that stops.
class Service {
public:
    Service(const QString& address, const QString& name, const QString& path, QObject* object)
        : connection_(QStringLiteral("service-%1").arg(++count_)) {
        QDBusConnection bus = QDBusConnection::connectToBus(address, connection_);
        QVERIFY(bus.registerObject(path, object, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(name));
    }
    // Another object of the same service.
    void Add(const QString& path, QObject* object) {
        QVERIFY(QDBusConnection(connection_).registerObject(path, object, QDBusConnection::ExportAllSlots));
    }
    ~Service() { QDBusConnection::disconnectFromBus(connection_); }
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

private:
    static inline int count_ = 0;
    QString connection_;
};

class PowerPortTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) QSKIP("no dbus-daemon: no bus of the test's own");
        bus_.start(daemon,
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QVERIFY(bus_.waitForStarted());
        QTRY_VERIFY(bus_.canReadLine());
        address_ = QString::fromUtf8(bus_.readLine().trimmed());
        QVERIFY(!address_.isEmpty());
        // Before the program's first use of the session bus; the system's
        // stays disabled, as ctest has it.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }

    void cleanupTestCase() {
        if (bus_.state() == QProcess::NotRunning) return;
        bus_.terminate();
        if (!bus_.waitForFinished(5000)) {
            bus_.kill();
            bus_.waitForFinished();
        }
    }

    // Each service there is asked with the reason (GNOME's for the idle and
    // the suspend: 4 | 8), and given its cookie back as the port ends.
    void everyServiceThereIsTakenAndGivenBack() {
        ScreenSaver saver;
        SessionManager session;
        {
            const Service saverService(address_, QStringLiteral("org.freedesktop.ScreenSaver"),
                                       QStringLiteral("/org/freedesktop/ScreenSaver"), &saver);
            const Service sessionService(address_, QStringLiteral("org.gnome.SessionManager"),
                                         QStringLiteral("/org/gnome/SessionManager"), &session);
            HeardListener listener;
            std::unique_ptr<Power> power = SystemPower();
            power->SetListener(&listener);
            power->KeepAwake();
            QTRY_COMPARE(listener.heard.size(), 2);
            listener.heard.sort();
            QCOMPARE(listener.heard, (QStringList{QStringLiteral("awake org.freedesktop.ScreenSaver"),
                                                  QStringLiteral("awake org.gnome.SessionManager")}));
            QCOMPARE(saver.calls, QStringList{QStringLiteral("Inhibit tavrel ") + kReason});
            QCOMPARE(session.calls, QStringList{QStringLiteral("Inhibit tavrel 0 ") + kReason + QStringLiteral(" 12")});
            power.reset();
            QTRY_COMPARE(saver.calls.size(), 2);
            QTRY_COMPARE(session.calls.size(), 2);
        }
        QCOMPARE(saver.calls.last(), QStringLiteral("UnInhibit 1234"));
        QCOMPARE(session.calls.last(), QStringLiteral("Uninhibit 77"));
    }

    // Where the portal runs it alone is asked, for the idle and the suspend
    // (4 | 8), and its request closed at the end; gone, the screen saver
    // takes over.
    void thePortalIsTakenAloneAndTheOthersWhenItGoes() {
        ScreenSaver saver;
        Portal portal;
        PortalRequest request(portal.calls);
        const Service saverService(address_, QStringLiteral("org.freedesktop.ScreenSaver"),
                                   QStringLiteral("/org/freedesktop/ScreenSaver"), &saver);
        HeardListener listener;
        std::unique_ptr<Power> power = SystemPower();
        power->SetListener(&listener);
        {
            Service portalService(address_, QStringLiteral("org.freedesktop.portal.Desktop"),
                                  QStringLiteral("/org/freedesktop/portal/desktop"), &portal);
            portalService.Add(QStringLiteral("/org/freedesktop/portal/desktop/request/1_1/t"), &request);
            power->KeepAwake();
            QTRY_COMPARE(listener.heard, QStringList{QStringLiteral("awake org.freedesktop.portal.Inhibit")});
            QCOMPARE(portal.calls, QStringList{QStringLiteral("Inhibit '' 12 ") + kReason});
            QCOMPARE(saver.calls, QStringList{});
            power->LetSleep();
            QTRY_COMPARE(portal.calls.size(), 2);
            QCOMPARE(portal.calls.last(), QStringLiteral("Close"));
            power->KeepAwake();
            QTRY_COMPARE(listener.heard.size(), 2);
        }
        QTRY_COMPARE(listener.heard.size(), 4);
        QCOMPARE(listener.heard.mid(2), (QStringList{QStringLiteral("lost org.freedesktop.portal.Inhibit: "
                                                                    "org.freedesktop.portal.Desktop is van de "
                                                                    "sessiebus verdwenen"),
                                                     QStringLiteral("awake org.freedesktop.ScreenSaver")}));
        QCOMPARE(saver.calls, QStringList{QStringLiteral("Inhibit tavrel ") + kReason});
        power.reset();
        QTRY_COMPARE(saver.calls.size(), 2);
        QCOMPARE(saver.calls.last(), QStringLiteral("UnInhibit 1234"));
    }

    // Asked to let the computer sleep, the port gives the cookie back at once.
    void letSleepGivesTheCookieBack() {
        ScreenSaver saver;
        const Service service(address_, QStringLiteral("org.freedesktop.ScreenSaver"),
                              QStringLiteral("/org/freedesktop/ScreenSaver"), &saver);
        HeardListener listener;
        const std::unique_ptr<Power> power = SystemPower();
        power->SetListener(&listener);
        power->KeepAwake();
        QTRY_COMPARE(listener.heard, QStringList{QStringLiteral("awake org.freedesktop.ScreenSaver")});
        power->LetSleep();
        QTRY_COMPARE(saver.calls.size(), 2);
        QCOMPARE(saver.calls.last(), QStringLiteral("UnInhibit 1234"));
    }

    // A screen saver that restarts during the race: the loss is told, the
    // new one asked, and its cookie is the one given back.
    void aServiceThatRestartsIsAskedAgain() {
        ScreenSaver first;
        ScreenSaver second;
        HeardListener listener;
        std::unique_ptr<Power> power = SystemPower();
        power->SetListener(&listener);
        {
            const Service service(address_, QStringLiteral("org.freedesktop.ScreenSaver"),
                                  QStringLiteral("/org/freedesktop/ScreenSaver"), &first);
            power->KeepAwake();
            QTRY_COMPARE(listener.heard, QStringList{QStringLiteral("awake org.freedesktop.ScreenSaver")});
        }
        QTRY_COMPARE(listener.heard.size(), 2);
        QCOMPARE(listener.heard.last(), QStringLiteral("lost org.freedesktop.ScreenSaver: "
                                                       "org.freedesktop.ScreenSaver is van de sessiebus verdwenen"));
        {
            const Service service(address_, QStringLiteral("org.freedesktop.ScreenSaver"),
                                  QStringLiteral("/org/freedesktop/ScreenSaver"), &second);
            QTRY_COMPARE(listener.heard.size(), 3);
            QCOMPARE(listener.heard.last(), QStringLiteral("awake org.freedesktop.ScreenSaver"));
            QCOMPARE(second.calls, QStringList{QStringLiteral("Inhibit tavrel ") + kReason});
            power.reset();
            QTRY_COMPARE(second.calls.size(), 2);
            QCOMPARE(second.calls.last(), QStringLiteral("UnInhibit 1234"));
        }
        QCOMPARE(first.calls.size(), 1);  // nothing to give back to an owner that is gone
    }

    // No service at the start (the race started right after logging in):
    // refused, then taken as the screen saver appears.
    void aServiceThatAppearsAfterTheStartIsAsked() {
        ScreenSaver saver;
        HeardListener listener;
        std::unique_ptr<Power> power = SystemPower();
        power->SetListener(&listener);
        power->KeepAwake();
        QTRY_COMPARE(listener.heard.size(), 1);
        QVERIFY2(listener.heard.first().startsWith(QStringLiteral("refused geen van org.freedesktop.portal.Desktop")),
                 qPrintable(listener.heard.first()));
        const Service service(address_, QStringLiteral("org.freedesktop.ScreenSaver"),
                              QStringLiteral("/org/freedesktop/ScreenSaver"), &saver);
        QTRY_COMPARE(listener.heard.size(), 2);
        QCOMPARE(listener.heard.last(), QStringLiteral("awake org.freedesktop.ScreenSaver"));
        QCOMPARE(saver.calls, QStringList{QStringLiteral("Inhibit tavrel ") + kReason});
        power.reset();
        QTRY_COMPARE(saver.calls.size(), 2);
        QCOMPARE(saver.calls.last(), QStringLiteral("UnInhibit 1234"));
    }

    // Nothing is asked of a service that comes before KeepAwake or after
    // LetSleep.
    void nothingIsAskedUnlessKeptAwake() {
        ScreenSaver early;
        ScreenSaver late;
        HeardListener listener;
        std::unique_ptr<Power> power = SystemPower();
        power->SetListener(&listener);
        {
            const Service service(address_, QStringLiteral("org.freedesktop.ScreenSaver"),
                                  QStringLiteral("/org/freedesktop/ScreenSaver"), &early);
            QTest::qWait(200);
        }
        power->KeepAwake();
        QTRY_COMPARE(listener.heard.size(), 1);  // none there
        power->LetSleep();
        {
            const Service service(address_, QStringLiteral("org.freedesktop.ScreenSaver"),
                                  QStringLiteral("/org/freedesktop/ScreenSaver"), &late);
            QTest::qWait(200);  // the owner's notice has come by then
        }
        QCOMPARE(early.calls, QStringList{});
        QCOMPARE(late.calls, QStringList{});
        QCOMPARE(listener.heard.size(), 1);
    }

private:
    QProcess bus_;
    QString address_;
};

}  // namespace tavrel::testing

QTEST_GUILESS_MAIN(tavrel::testing::PowerPortTest)

#include "power_port_test.moc"
