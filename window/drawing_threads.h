#pragma once

namespace tavrel {

// Has Qt draw on one helper thread instead of one per core. Qt fills large
// areas (a scroll bar's groove, say) and converts large images in parallel
// on its global thread pool; each thread keeps a stack and an allocator
// arena of its own, some 40 kB of memory apiece, for drawing that takes one
// thread well under a millisecond in this window. What is drawn is the same.
// Call once, after the application object exists.
void DrawOnOneThread();

}  // namespace tavrel
