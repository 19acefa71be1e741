#pragma once

namespace tavrel {

// Leaves this program only a session bus that already runs: where the
// environment names none, the user's bus if the system runs one, else none at
// all. Without it, the first use of D-Bus (the program's own or Qt's, for the
// desktop's theme or accessibility) would start a bus daemon through the X
// display, which outlives the program. REQUIRES: before the QApplication is
// made, on the main thread.
void UseOnlyARunningSessionBus();

}  // namespace tavrel
