#include "window/press_clock.h"

namespace tavrel {

PressClock::PressClock(MonotonicClock& race, MonotonicClock& events) : race_(race), events_(events) {}

MonotonicTime PressClock::PressTime(std::uint64_t timestampMs) {
    const MonotonicTime handled = events_.Now();
    const MonotonicTime pressed = mapper_.EventTime(timestampMs, handled);
    // The two clocks differ in their zero and, on some systems, in counting
    // the time the computer sleeps; the time since the press is the same.
    return race_.Now() - (handled - pressed);
}

}  // namespace tavrel
