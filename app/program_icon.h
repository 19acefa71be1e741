// tavrel: the program's icon, for every window it shows.

#ifndef TAVREL_APP_PROGRAM_ICON_H
#define TAVREL_APP_PROGRAM_ICON_H

#include <QIcon>

#include <limits>

namespace tavrel {

// The largest picture a title bar, the taskbar and Alt+Tab show at a
// screen's usual scale.
inline constexpr int kSmallIconLargest = 48;

// The program's picture in every size it is built in up to `largest` pixels
// (by default all of them, 16 to 256), from the program itself: it needs no
// file beside it and no image plugin. Each picture is decoded here, and a
// window shown with the icon hands each of them to the window system: the
// two largest take some milliseconds of the start.
// REQUIRES: a QGuiApplication exists.
QIcon ProgramIcon(int largest = std::numeric_limits<int>::max());

}  // namespace tavrel

#endif  // TAVREL_APP_PROGRAM_ICON_H
