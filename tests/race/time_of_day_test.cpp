#include <gtest/gtest.h>

#include "race/time_of_day.h"

namespace tavrel {
namespace {

TEST(TimeText, Formats) {
    static const struct {
        int seconds;
        const char* text;
    } cases[] = {
        {0, "0:00:00"},
        {5 * 60 + 7, "0:05:07"},
        {9 * 3600 + 59 * 60 + 59, "9:59:59"},
        {14 * 3600 + 5 * 60 + 7, "14:05:07"},
        {23 * 3600 + 59 * 60 + 59, "23:59:59"},
        {10 * 3600, "10:00:00"},
        {25 * 3600 + 1, "25:00:01"},
    };
    for (const auto& c : cases) EXPECT_EQ(TimeText(c.seconds), c.text) << c.seconds;
}

TEST(ParseTimeOfDay, AcceptsBothHourWidthsAndTrailingBlanks) {
    static const struct {
        const char* text;
        int seconds;
    } cases[] = {
        {"9:30:00", 9 * 3600 + 30 * 60},
        {"09:30:00", 9 * 3600 + 30 * 60},
        {"0:00:00", 0},
        {"23:59:59", 86399},
        {"14:05:07\r", 14 * 3600 + 5 * 60 + 7},
        {"14:05:07  ", 14 * 3600 + 5 * 60 + 7},
        {"14:05:07 \r", 14 * 3600 + 5 * 60 + 7},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseTimeOfDay(c.text), c.seconds) << c.text;
}

TEST(ParseTimeOfDay, RejectsAnythingElse) {
    static const char* const cases[] = {
        "",
        "garbage",
        "24:00:00",
        "9:60:00",
        "9:00:60",
        "9:5:00",
        "9:05:0",
        "123:00:00",
        " 9:30:00",
        "9.30.00",
        "9:30",
        "9:30:00x",
        "\357\273\2779:30:00",  // after a byte-order mark
        "-1:00:00",
        "9:3a:00",
        "99:00:00",
    };
    for (const char* text : cases) EXPECT_EQ(ParseTimeOfDay(text), std::nullopt) << text;
}

TEST(ParseTimeOfDay, ReadsBackEveryTimeOfDay) {
    for (int t = 0; t < kSecondsPerDay; t += 7) ASSERT_EQ(ParseTimeOfDay(TimeText(t)), t) << t;
}

// A race time as TimeText writes it, of any length of race.
TEST(ParseRaceTime, ReadsWhatTimeTextWrites) {
    for (const int t : {0, 5 * 60 + 7, 9 * 3600 + 59 * 60 + 59, 24 * 3600, 48 * 3600 + 10 * 60, 99999 * 3600 + 59}) {
        EXPECT_EQ(ParseRaceTime(TimeText(t)), t) << TimeText(t);
    }
    EXPECT_EQ(ParseRaceTime("00:12:07"), 12 * 60 + 7);
    static const char* const others[] = {"",        "0:",       "0:12:0",   "0:12:070",     "0:60:00",
                                         "0:00:60", "0:12:07 ", " 0:12:07", "100000:00:00", "5555555555555:00:00",
                                         "0.12.07", "0:1a:07"};
    for (const char* text : others) EXPECT_EQ(ParseRaceTime(text), std::nullopt) << text;
}

TEST(RaceTime, CountsOnPastMidnight) {
    EXPECT_EQ(RaceTime(10 * 3600, 10 * 3600 + 20 * 60 + 5), 20 * 60 + 5);
    EXPECT_EQ(RaceTime(10 * 3600, 10 * 3600), 0);
    // Started at 23:50:00, now 0:10:00 the next day.
    EXPECT_EQ(RaceTime(23 * 3600 + 50 * 60, 10 * 60), 20 * 60);
    EXPECT_EQ(RaceTime(86399, 0), 1);
}

}  // namespace
}  // namespace tavrel
