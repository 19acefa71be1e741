#include "race/event_time_mapper.h"

#include <algorithm>
#include <chrono>

namespace tavrel {

namespace {

// An event handled this much later than its timestamp tells is taken for a
// jump of the timestamps: no handling is ever that slow.
constexpr std::chrono::nanoseconds kTimestampJump = std::chrono::minutes(10);

}  // namespace

MonotonicTime EventTimeMapper::EventTime(std::uint64_t timestampMs, MonotonicTime handled) {
    if (timestampMs == 0) return handled;
    const MonotonicTime stamp = std::chrono::milliseconds(static_cast<std::int64_t>(timestampMs));
    const MonotonicTime offset = handled - stamp;
    if (!offset_ || offset < *offset_ || offset - *offset_ > kTimestampJump) offset_ = offset;
    MonotonicTime moment = stamp + *offset_;
    if (last_) moment = std::max(moment, std::min(*last_, handled));
    last_ = moment;
    return moment;
}

}  // namespace tavrel
