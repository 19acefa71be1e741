#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "race/event_time_mapper.h"

namespace tavrel {
namespace {

using namespace std::chrono_literals;

// Each case: events as (timestamp, moment handled), in the order handled,
// and the moment each is placed at. Moments in milliseconds here.
struct Event {
    std::uint64_t timestampMs;
    std::int64_t handledMs;
    std::int64_t momentMs;
};

TEST(EventTimeMapper, PlacesEachEventAtItsTimestampNotItsHandling) {
    static const struct {
        const char* name;
        std::vector<Event> events;
    } cases[] = {
        {"the first event: no better estimate than its handling", {{5'000, 100'000, 100'000}}},
        {"events queued behind a slow command keep their own moments",
         {{5'000, 100'000, 100'000}, {5'200, 103'000, 100'200}, {5'300, 103'400, 100'300}, {5'900, 103'800, 100'900}}},
        {"an event handled sooner sharpens the estimate for those after it",
         {{5'000, 100'300, 100'300}, {6'000, 101'000, 101'000}, {6'500, 104'000, 101'500}}},
        {"an event without a timestamp is placed at its handling",
         {{5'000, 100'000, 100'000}, {0, 104'000, 104'000}, {5'300, 104'100, 100'300}}},
        {"a timestamp that goes back is placed no earlier than the one before",
         {{5'000, 100'000, 100'000}, {4'900, 100'050, 100'000}}},
        {"timestamps that wrap: placed at the handling, then as before",
         {{4'294'967'000, 100'000, 100'000}, {200, 100'500, 100'500}, {300, 102'000, 100'600}}},
        {"timestamps that jump far back: the same",
         {{90'000'000, 100'000, 100'000}, {1'000, 100'500, 100'500}, {1'100, 101'000, 100'600}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventTimeMapper mapper;
        for (const Event& event : c.events) {
            const MonotonicTime moment =
                mapper.EventTime(event.timestampMs, std::chrono::milliseconds(event.handledMs));
            EXPECT_EQ(moment, std::chrono::milliseconds(event.momentMs)) << "timestamp " << event.timestampMs;
        }
    }
}

// Processing that lags ever further behind (a series of slow flushes) never
// moves an event from the moment it happened.
TEST(EventTimeMapper, AGrowingBacklogAddsNothing) {
    EventTimeMapper mapper;
    const MonotonicTime zero = 7h;
    ASSERT_EQ(mapper.EventTime(1'000, zero), zero);
    MonotonicTime handled = zero;
    for (int i = 1; i <= 100; ++i) {
        handled += 400ms;  // each handling takes 400 ms; presses come every 100 ms
        const std::uint64_t stamp = 1'000 + 100 * static_cast<std::uint64_t>(i);
        EXPECT_EQ(mapper.EventTime(stamp, handled), zero + std::chrono::milliseconds(100 * i)) << i;
    }
}

}  // namespace
}  // namespace tavrel
