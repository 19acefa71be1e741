// tavrel: the program's icon, for every window it shows.

#ifndef TAVREL_APP_PROGRAM_ICON_H
#define TAVREL_APP_PROGRAM_ICON_H

#include <QIcon>

namespace tavrel {

// The program's picture in every size it is built in, from the program
// itself: it needs no file beside it and no image plugin.
// REQUIRES: a QGuiApplication exists.
QIcon ProgramIcon();

}  // namespace tavrel

#endif  // TAVREL_APP_PROGRAM_ICON_H
