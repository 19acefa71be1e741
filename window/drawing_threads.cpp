#include "window/drawing_threads.h"

#include <QThreadPool>

namespace tavrel {

// Qt's drawing runs its parts inline when it already is on a pool thread,
// so a single thread never waits on itself.
void DrawOnOneThread() { QThreadPool::globalInstance()->setMaxThreadCount(1); }

}  // namespace tavrel
