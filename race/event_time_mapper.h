#pragma once

#include <cstdint>
#include <optional>

#include "race/clock.h"

namespace tavrel {

// Places input events (key presses, clicks) on a monotonic clock by their
// own timestamps, so that a delay in handling an event, a slow disk say,
// never adds to the moment it happened.
//
// A timestamp counts milliseconds on the window system's clock, whose zero is
// unknown and which may wrap. No event is handled before it happened, so the
// smallest difference between the monotonic clock and the timestamps seen so
// far is the closest estimate of the difference of the two clocks.
class EventTimeMapper {
public:
    // The moment of an event with timestamp `timestampMs` that is handled at
    // the monotonic moment `handled`: never later than `handled`, and never
    // earlier than the moment of an event with a timestamp before it. A
    // timestamp of 0 (an event made by a program, without a time) gives
    // `handled`, and so does the first event after the timestamps jumped
    // (they wrapped, or their clock was restarted).
    MonotonicTime EventTime(std::uint64_t timestampMs, MonotonicTime handled);

private:
    std::optional<MonotonicTime> offset_;  // the smallest difference seen
    std::optional<MonotonicTime> last_;    // the moment returned last
};

}  // namespace tavrel
