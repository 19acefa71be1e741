#pragma once

namespace tavrel {

// The program started to merge two stations (merge::AsksForMerge): with
// --voorstel the proposal is written and the program ends, without a window;
// otherwise the merge window, for the race folder's finish.txt (or L given)
// and C given or chosen in it. `first` is the index in argv of the first
// argument that follows "--samenvoegen" (the merge program has none: 1).
// Returns the program's exit status: 0, or 1 after a Dutch message on
// standard error (and, with a window, in a box).
int RunMerge(int argc, char* argv[], int first);

}  // namespace tavrel
