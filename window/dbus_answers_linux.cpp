#include "window/dbus_answers_linux.h"

#include <QDBusPendingCallWatcher>

#include <memory>
#include <utility>

namespace tavrel {

void OnAnswer(QObject* context, const QDBusPendingCall& call, std::function<void(const QDBusMessage&)> answered) {
    auto* watcher = new QDBusPendingCallWatcher(call, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [answered = std::move(answered)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         answered(finished->reply());
                     });
}

void Owners(QObject* context, const QDBusConnection& bus, const QStringList& names,
            std::function<void(const QStringList&)> done) {
    const QString service = QStringLiteral("org.freedesktop.DBus");
    auto present = std::make_shared<QStringList>();
    auto left = std::make_shared<int>(static_cast<int>(names.size()));
    auto shared = std::make_shared<std::function<void(const QStringList&)>>(std::move(done));
    for (const QString& name : names) {
        QDBusMessage ask = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/DBus"), service,
                                                          QStringLiteral("NameHasOwner"));
        ask << name;
        OnAnswer(context, bus.asyncCall(ask), [name, present, left, shared](const QDBusMessage& answer) {
            if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() &&
                answer.arguments().constFirst().toBool()) {
                present->append(name);
            }
            if (--*left == 0) (*shared)(*present);
        });
    }
}

QString Failed(const QString& what, const QDBusMessage& error) {
    const QString words = error.errorMessage().isEmpty() ? error.errorName() : error.errorMessage();
    if (words.isEmpty()) return what + QStringLiteral(" is mislukt");
    return what + QStringLiteral(" is mislukt: fout van het systeem: ") + words;
}

}  // namespace tavrel
