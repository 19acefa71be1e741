#pragma once

#include <string>

#include "race/clock.h"
#include "race/file_system.h"

namespace tavrel {

// The operating system behind the race record's ports.

FileSystem& SystemFileSystem();
Clock& SystemClock();

// The directory that holds the running executable, without a trailing
// separator. Throws RaceError when the system cannot tell.
std::string ExecutableDirectory();

// Joins a directory and a file name with the platform's separator.
std::string JoinPath(const std::string& dir, const std::string& name);

}  // namespace tavrel
