#pragma once

#include <cstdint>

#include "race/clock.h"
#include "race/event_time_mapper.h"

namespace tavrel {

// The moment of an operator's press (a key, a click) on the race's monotonic
// clock, taken from the input event's own timestamp: the time a command
// takes to run, or the events queued before it, never adds to it.
class PressClock {
public:
    // race: the recorder's monotonic clock; events: the clock the window
    // system stamps its input events with. Both must outlive this.
    PressClock(MonotonicClock& race, MonotonicClock& events);

    // The moment of the press of an event stamped `timestampMs` (Qt's
    // QInputEvent::timestamp()), handled now. Never later than now; an event
    // without a timestamp (0) gives now.
    MonotonicTime PressTime(std::uint64_t timestampMs);

private:
    MonotonicClock& race_;
    MonotonicClock& events_;
    EventTimeMapper mapper_;
};

}  // namespace tavrel
