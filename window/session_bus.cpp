#include "window/session_bus.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

namespace tavrel {

void UseOnlyARunningSessionBus() {
#ifndef Q_OS_WIN  // Windows' Qt has no D-Bus
    static const char* const kAddress = "DBUS_SESSION_BUS_ADDRESS";
    if (qEnvironmentVariableIsSet(kAddress)) return;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString socket = runtime + QStringLiteral("/bus");
    if (!runtime.isEmpty() && QFileInfo::exists(socket)) {
        qputenv(kAddress, QByteArray("unix:path=") + QFile::encodeName(socket));
    } else {
        // An address of no transport: every connection fails at once.
        qputenv(kAddress, "disabled:");
    }
#endif
}

}  // namespace tavrel
