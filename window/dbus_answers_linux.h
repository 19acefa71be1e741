#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavrel {

// Runs `answered` with the reply or the error, on `context`'s thread, unless
// `context` is gone first.
void OnAnswer(QObject* context, const QDBusPendingCall& call, std::function<void(const QDBusMessage&)> answered);

// Which of `names` have an owner on `bus`, told to `done` once all answered
// (a name whose question failed counts as absent).
void Owners(QObject* context, const QDBusConnection& bus, const QStringList& names,
            std::function<void(const QStringList&)> done);

// A D-Bus error in the journal's words: what failed, in Dutch, and the
// system's own words after it, marked as the system's.
QString Failed(const QString& what, const QDBusMessage& error);

}  // namespace tavrel
