#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

#include "race/power.h"

class QDBusServiceWatcher;

namespace tavrel {

// Keeps the computer awake with the desktop's own services on the session
// bus: the portal where it runs, else every one of the screen saver's,
// GNOME's session manager's and the power management's inhibits that is
// there. While kept awake it follows the services' owners: a service that
// ends loses its inhibit (PowerListener::AwakeLost), one that appears or
// comes back is asked anew (KeptAwake, or AwakeRefused). Every call is
// asynchronous; the answers come to the listener on this thread.
class DesktopAwake final : public QObject {
public:
    explicit DesktopAwake(QDBusConnection session);
    // Gives back what was taken.
    ~DesktopAwake() override;
    DesktopAwake(const DesktopAwake&) = delete;
    DesktopAwake& operator=(const DesktopAwake&) = delete;

    // REQUIRES: the listener outlives this or is unset first.
    void SetListener(PowerListener* listener) { listener_ = listener; }
    void KeepAwake();
    void LetSleep();

    // The number of ways kept by the portal and the three inhibits.
    static constexpr int kInhibits = 3;

private:
    enum class State { None, Asking, Held };
    // The answers of one round of questions, told once all have come.
    struct Round {
        QStringList taken;
        QStringList refusals;
        int left = 0;
    };

    void TakeAll();
    void AskPortal(const QStringList& present, const std::shared_ptr<Round>& round);
    void AskEach(const QStringList& present, const std::shared_ptr<Round>& round);
    void Ask(int inhibit, const std::shared_ptr<Round>& round);
    void Report(const Round& round);
    void OwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void Appeared(const QString& name);
    void Vanished(const QString& name);
    void Release(int inhibit);
    void ClosePortal();
    bool AnyTaken() const;

    QDBusConnection session_;
    QDBusServiceWatcher* owners_ = nullptr;
    PowerListener* listener_ = nullptr;
    bool wanted_ = false;
    // Each way's state; an answer for an earlier owner of its service
    // (an older generation) counts for nothing.
    State portal_ = State::None;
    int portalGeneration_ = 0;
    QString portalHandle_;
    std::array<State, kInhibits> inhibits_{};
    std::array<int, kInhibits> generations_{};
    std::array<uint, kInhibits> cookies_{};
};

}  // namespace tavrel
