#pragma once

#include <string>

#include "race/clock.h"
#include "race/file_system.h"

namespace tavrel {

// The operating system behind the race record's ports.

FileSystem& SystemFileSystem();
Clock& SystemClock();
// The race clock's pace: monotonic, and counting the time the computer
// sleeps (a closed lid, a suspend), since a race goes on meanwhile.
MonotonicClock& SystemMonotonicClock();
// The clock of the window system's input-event timestamps (milliseconds),
// which tells how long ago an event happened: monotonic; on Linux it stops
// while the computer sleeps, as the X server's and Wayland's clock does.
MonotonicClock& EventTimestampClock();
// A monotonic clock that stops while the computer sleeps: beside the race
// clock's pace, which counts the sleep, it tells that the computer slept
// and for how long.
MonotonicClock& AwakeClock();

// The directory that holds the running executable, without a trailing
// separator. Throws RaceError when the system cannot tell.
std::string ExecutableFolder();

// The user's documents folder, without a trailing separator: on Windows the
// known folder Documents; elsewhere the folder that the XDG user-dirs file
// ($XDG_CONFIG_HOME/user-dirs.dirs, else ~/.config/user-dirs.dirs) names
// (DocumentsFolderInUserDirs) when it exists, else the home folder ($HOME).
// Empty when the system names neither.
std::string DocumentsFolder();

// The user's data folder for this program, which may not exist yet:
// $XDG_DATA_HOME/tavrel, else ~/.local/share/tavrel; on Windows
// %LOCALAPPDATA%\tavrel. Empty when the environment names none.
std::string DataFolderPath();

}  // namespace tavrel
