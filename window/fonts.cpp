#include "window/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace tavrel {

void InstallFontSubstitutes() {
    static const struct {
        const char* named;
        const char* substitute;
    } kFaces[] = {
        {"Courier New", "Liberation Mono"},
        {"Arial", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
    };
    const QStringList installed = QFontDatabase::families();
    for (const auto& face : kFaces) {
        const QString named = QString::fromLatin1(face.named);
        if (!installed.contains(named, Qt::CaseInsensitive)) {
            QFont::insertSubstitution(named, QString::fromLatin1(face.substitute));
        }
    }
}

}  // namespace tavrel
