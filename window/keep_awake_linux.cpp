#include "window/keep_awake_linux.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QVariantMap>

#include <utility>

#include "window/dbus_answers_linux.h"

namespace tavrel {

namespace {

const QString kReason = QStringLiteral("Een wedstrijd loopt: de aankomsten worden genoteerd");
const QString kApplication = QStringLiteral("tavrel");
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalInhibit = QStringLiteral("org.freedesktop.portal.Inhibit");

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
const Inhibitor kInhibitors[DesktopAwake::kInhibits] = {
    {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
     QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("UnInhibit"), false},
    {QStringLiteral("org.gnome.SessionManager"), QStringLiteral("/org/gnome/SessionManager"),
     QStringLiteral("org.gnome.SessionManager"), QStringLiteral("Uninhibit"), true},
    {QStringLiteral("org.freedesktop.PowerManagement"), QStringLiteral("/org/freedesktop/PowerManagement/Inhibit"),
     QStringLiteral("org.freedesktop.PowerManagement.Inhibit"), QStringLiteral("UnInhibit"), false},
};
// The portal's and GNOME's flags: the suspend (4) and the idle (8).
constexpr uint kSuspendAndIdle = 4 | 8;

QStringList AllNames() {
    QStringList names{kPortal};
    for (const Inhibitor& inhibitor : kInhibitors) names << inhibitor.service;
    return names;
}

QString Gone(const QString& service) { return service + QStringLiteral(" is van de sessiebus verdwenen"); }

}  // namespace

DesktopAwake::DesktopAwake(QDBusConnection session) : session_(std::move(session)) {}

DesktopAwake::~DesktopAwake() { LetSleep(); }

void DesktopAwake::KeepAwake() {
    if (wanted_) return;
    wanted_ = true;
    if (!session_.isConnected()) {
        const QString words = session_.lastError().isValid() ? session_.lastError().message() : QString();
        const QString why = words.isEmpty() ? QStringLiteral("geen sessiebus")
                                            : QStringLiteral("geen sessiebus: fout van het systeem: ") + words;
        if (listener_ != nullptr) listener_->AwakeRefused(why.toStdString());
        return;
    }
    if (owners_ == nullptr) {
        owners_ = new QDBusServiceWatcher(kPortal, session_, QDBusServiceWatcher::WatchForOwnerChange, this);
        owners_->setWatchedServices(AllNames());
        connect(owners_, &QDBusServiceWatcher::serviceOwnerChanged, this, &DesktopAwake::OwnerChanged);
    }
    TakeAll();
}

void DesktopAwake::LetSleep() {
    wanted_ = false;
    for (int i = 0; i < kInhibits; ++i) Release(i);
    ClosePortal();
}

void DesktopAwake::TakeAll() {
    Owners(this, session_, AllNames(), [this](const QStringList& present) {
        if (!wanted_) return;
        auto round = std::make_shared<Round>();
        if (present.contains(kPortal)) {
            AskPortal(present, round);
            return;
        }
        AskEach(present, round);
        if (round->left == 0) Report(*round);
    });
}

void DesktopAwake::AskPortal(const QStringList& present, const std::shared_ptr<Round>& round) {
    if (portal_ != State::None) return;
    portal_ = State::Asking;
    ++round->left;
    const int generation = portalGeneration_;
    QDBusMessage call = QDBusMessage::createMethodCall(kPortal, QStringLiteral("/org/freedesktop/portal/desktop"),
                                                       kPortalInhibit, QStringLiteral("Inhibit"));
    call << QString() << kSuspendAndIdle << QVariantMap{{QStringLiteral("reason"), kReason}};
    OnAnswer(this, session_.asyncCall(call), [this, present, round, generation](const QDBusMessage& answer) {
        const bool current = generation == portalGeneration_;
        if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty()) {
            if (current) {
                portal_ = State::Held;
                portalHandle_ = qvariant_cast<QDBusObjectPath>(answer.arguments().constFirst()).path();
                if (wanted_) {
                    round->taken << kPortalInhibit;
                } else {
                    ClosePortal();
                }
            }
        } else {
            if (current) portal_ = State::None;
            round->refusals << Failed(QStringLiteral("Inhibit van ") + kPortalInhibit, answer);
            if (wanted_) AskEach(present, round);
        }
        if (--round->left == 0) Report(*round);
    });
}

void DesktopAwake::AskEach(const QStringList& present, const std::shared_ptr<Round>& round) {
    bool any = false;
    for (int i = 0; i < kInhibits; ++i) {
        if (!present.contains(kInhibitors[i].service)) continue;
        any = true;
        Ask(i, round);
    }
    if (!any) {
        round->refusals << QStringLiteral(
            "geen van org.freedesktop.portal.Desktop, org.freedesktop.ScreenSaver, "
            "org.gnome.SessionManager, org.freedesktop.PowerManagement");
    }
}

void DesktopAwake::Ask(int i, const std::shared_ptr<Round>& round) {
    if (inhibits_[i] != State::None) return;
    inhibits_[i] = State::Asking;
    ++round->left;
    const Inhibitor& inhibitor = kInhibitors[i];
    const int generation = generations_[i];
    QDBusMessage call = QDBusMessage::createMethodCall(inhibitor.service, inhibitor.path, inhibitor.interface,
                                                       QStringLiteral("Inhibit"));
    if (inhibitor.withFlags) {
        call << kApplication << 0U << kReason << kSuspendAndIdle;
    } else {
        call << kApplication << kReason;
    }
    OnAnswer(this, session_.asyncCall(call), [this, i, round, generation](const QDBusMessage& answer) {
        // An answer of an owner that has gone since holds nothing.
        const bool current = generation == generations_[i];
        if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty()) {
            if (current) {
                inhibits_[i] = State::Held;
                cookies_[i] = answer.arguments().constFirst().toUInt();
                if (wanted_) {
                    round->taken << kInhibitors[i].interface;
                } else {
                    Release(i);
                }
            }
        } else {
            if (current) inhibits_[i] = State::None;
            round->refusals << Failed(QStringLiteral("Inhibit van ") + kInhibitors[i].interface, answer);
        }
        if (--round->left == 0) Report(*round);
    });
}

// Every way asked in the round has answered: what was taken, then what
// refused; or, with nothing taken, all that was tried in one.
void DesktopAwake::Report(const Round& round) {
    if (!wanted_ || listener_ == nullptr) return;
    if (round.taken.isEmpty()) {
        if (!round.refusals.isEmpty()) listener_->AwakeRefused(round.refusals.join(QStringLiteral("; ")).toStdString());
        return;
    }
    for (const QString& how : round.taken) listener_->KeptAwake(how.toStdString());
    for (const QString& refusal : round.refusals) listener_->AwakeRefused(refusal.toStdString());
}

// A restart shows as the old owner gone and the new one come, in one
// notice or in two.
void DesktopAwake::OwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner) {
    if (!wanted_) return;
    if (!oldOwner.isEmpty()) Vanished(name);
    if (!newOwner.isEmpty()) Appeared(name);
}

void DesktopAwake::Vanished(const QString& name) {
    if (name == kPortal) {
        ++portalGeneration_;
        const bool held = portal_ == State::Held;
        portal_ = State::None;
        portalHandle_.clear();
        if (held && listener_ != nullptr) listener_->AwakeLost(kPortalInhibit.toStdString(), Gone(name).toStdString());
        // Without the portal, the services that are there.
        if (held) TakeAll();
        return;
    }
    for (int i = 0; i < kInhibits; ++i) {
        if (kInhibitors[i].service != name) continue;
        ++generations_[i];
        const bool held = inhibits_[i] == State::Held;
        inhibits_[i] = State::None;
        if (held && listener_ != nullptr) {
            listener_->AwakeLost(kInhibitors[i].interface.toStdString(), Gone(name).toStdString());
        }
    }
}

void DesktopAwake::Appeared(const QString& name) {
    if (name == kPortal) {
        // The portal alone, where nothing else keeps the computer awake.
        if (!AnyTaken()) TakeAll();
        return;
    }
    if (portal_ != State::None) return;  // the portal covers it
    for (int i = 0; i < kInhibits; ++i) {
        if (kInhibitors[i].service != name) continue;
        auto round = std::make_shared<Round>();
        Ask(i, round);
    }
}

bool DesktopAwake::AnyTaken() const {
    if (portal_ != State::None) return true;
    for (const State state : inhibits_) {
        if (state != State::None) return true;
    }
    return false;
}

void DesktopAwake::Release(int i) {
    if (inhibits_[i] != State::Held) return;
    inhibits_[i] = State::None;
    const Inhibitor& inhibitor = kInhibitors[i];
    QDBusMessage call =
        QDBusMessage::createMethodCall(inhibitor.service, inhibitor.path, inhibitor.interface, inhibitor.release);
    call << cookies_[i];
    session_.call(call, QDBus::NoBlock);
}

void DesktopAwake::ClosePortal() {
    if (portal_ != State::Held) return;
    portal_ = State::None;
    session_.call(
        QDBusMessage::createMethodCall(kPortal, portalHandle_, QStringLiteral("org.freedesktop.portal.Request"),
                                       QStringLiteral("Close")),
        QDBus::NoBlock);
    portalHandle_.clear();
}

}  // namespace tavrel
