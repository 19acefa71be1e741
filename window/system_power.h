#pragma once

#include <memory>

#include "race/power.h"

namespace tavrel {

// This computer's power: on Linux the desktop's own inhibit over the session
// bus and the battery from UPower or the kernel's power supplies; on Windows
// the thread's execution state and the system's power status, read again at
// the window system's notice of a change. REQUIRES: a QApplication exists
// for as long as the port does, made after UseOnlyARunningSessionBus
// (window/session_bus.h), so that no bus is started for the port.
std::unique_ptr<Power> SystemPower();

}  // namespace tavrel
