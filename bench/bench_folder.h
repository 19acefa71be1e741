#pragma once

#include <string>

namespace tavrel::bench {

// A fresh folder "race-bench-XXXXXX" beside the benchmark's executable (on
// the disk the program runs from, not a memory file system), made on first
// use. It is removed when the process ends in any way: a normal exit, a
// signal, or a kill that no handler sees, by a small guard process that
// waits for this one to end.
const std::string& BenchFolder();

}  // namespace tavrel::bench
