#pragma once

#include <string>

#include "race/clock.h"
#include "race/file_system.h"
#include "race/system_facts.h"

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

// What this system tells of the program's folder, the user's environment
// and folders, and the disks.
SystemFacts& ThisSystem();

}  // namespace tavrel
