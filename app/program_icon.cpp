#include "app/program_icon.h"

#include <QString>

namespace tavrel {

QIcon ProgramIcon(int largest) {
    QIcon icon;
    for (const int size : {TAVREL_ICON_SIZES}) {
        if (size > largest) continue;
        icon.addFile(QStringLiteral(":/tavrel/icon-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace tavrel
