#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "race/finish_line.h"

namespace tavrel {
namespace {

TEST(Pad3, PadsToThreeDigits) {
    EXPECT_EQ(Pad3(1), "001");
    EXPECT_EQ(Pad3(42), "042");
    EXPECT_EQ(Pad3(999), "999");
    EXPECT_EQ(Pad3(1000), "1000");
}

TEST(ComposeFinishLine, NumberTwoSpacesTime) {
    EXPECT_EQ(ComposeFinishLine(17, 23 * 60 + 41), "017  0:23:41");
    EXPECT_EQ(ComposeFinishLine(1000, 10 * 3600), "1000  10:00:00");
}

TEST(WithBib, ReplacesTheBibPart) {
    static const struct {
        const char* line;
        const char* bib;
        const char* expected;
    } cases[] = {
        {"001  0:12:07", "57", "001  0:12:07  57"},
        {"001  0:12:07  57", "8", "001  0:12:07  8"},
        {"001  0:12:07  8", "", "001  0:12:07  "},
        {"001  0:12:07  ", "12", "001  0:12:07  12"},
        {"12", "5",
         "12          "
         "  5"},
        {"", "5",
         "            "
         "  5"},
        {"999  9:59:59", "3", "999  9:59:59  3"},
        // Past the designed columns the fields grow instead of being cut.
        {"042  10:00:01", "7", "042  10:00:01  7"},
        {"1000  0:40:00  12", "13", "1000  0:40:00  13"},
        {"1000  12:40:00", "", "1000  12:40:00  "},
    };
    for (const auto& c : cases) EXPECT_EQ(WithBib(c.line, c.bib), c.expected) << c.line << " + " << c.bib;
}

TEST(Renumbered, ReplacesTheNumberOnly) {
    static const struct {
        const char* line;
        int n;
        const char* expected;
    } cases[] = {
        {"999  9:59:59", 4, "004  9:59:59"},
        {"007  0:31:02  12", 6, "006  0:31:02  12"},
        {"003  0:12:40  ", 2, "002  0:12:40  "},
        {"12", 1, "001  "},
        {"", 1, "001  "},
        {"999  9:59:59", 1000, "1000  9:59:59"},
        {"1000  0:40:00", 1001, "1001  0:40:00"},
        {"1000  0:40:00  7", 999, "999  0:40:00  7"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Renumbered(c.line, c.n), c.expected) << c.line << " -> " << c.n;
        const PlaceNumbers place(static_cast<std::size_t>(c.n));
        std::string inPlace = c.line;
        EXPECT_EQ(SetNumberPart(inPlace, place.Current()), std::string_view(c.line) != c.expected)
            << c.line << " -> " << c.n;
        EXPECT_EQ(inPlace, c.expected) << "in place: " << c.line << " -> " << c.n;
        // As the finish file's text puts it together, without a copy of the line.
        const std::string pieces =
            std::string(place.Current()) + std::string(std::string_view(c.line).substr(NumberPartLength(c.line)));
        EXPECT_EQ(pieces, c.expected) << "in pieces: " << c.line << " -> " << c.n;
    }
}

TEST(SetNumberPart, LeavesALineAlreadyNumberedSoUntouched) {
    for (const char* line : {"004  9:59:59", "1000  0:40:00  7", "001  "}) {
        std::string text = line;
        const char* memory = text.data();
        EXPECT_FALSE(SetNumberPart(text, PlaceNumbers(static_cast<std::size_t>(std::stoi(line))).Current())) << line;
        EXPECT_EQ(text, line);
        EXPECT_EQ(text.data(), memory);
    }
}

// The number parts of the places in turn, from any place on, past the
// widths where a number grows by a digit.
TEST(PlaceNumbers, GiveEachPlaceItsNumberPartInTurn) {
    static const struct {
        std::size_t first;
        std::vector<std::string_view> parts;
    } cases[] = {
        {1, {"001  ", "002  ", "003  "}}, {9, {"009  ", "010  ", "011  "}},
        {99, {"099  ", "100  "}},         {998, {"998  ", "999  ", "1000  ", "1001  "}},
        {9999, {"9999  ", "10000  "}},    {30000, {"30000  ", "30001  "}},
    };
    for (const auto& c : cases) {
        PlaceNumbers number(c.first);
        for (const std::string_view part : c.parts) {
            EXPECT_EQ(number.Current(), part) << "from " << c.first;
            number.Next();
        }
    }
    EXPECT_EQ(PlaceNumbers().Current(), "001  ");
}

TEST(Renumbered, RepeatedRenumberingPilesNothingUp) {
    std::string line = "1000  0:40:00  7";
    for (int i = 0; i < 5; ++i) line = Renumbered(line, 1000 + i);
    EXPECT_EQ(line, "1004  0:40:00  7");
}

TEST(BibOf, WhatFollowsTheTime) {
    static const struct {
        const char* line;
        const char* bib;
    } cases[] = {
        {"001  0:12:07  245", "245"},
        {"001  0:12:07", ""},
        {"001  0:12:07  ", ""},  // bib removed
        {"1000  10:00:00  12", "12"},
        {"001  0:12:07  245   ", "245"},  // trailing spaces of a hand edit
        {"001  0:12:07   245", "245"},
        {"001  0:12:07  A 12", "A 12"},
        {"001  0:12:07  12  13", "12  13"},
        {"12            5", "5"},  // WithBib of a short line
        {"garbage", ""},
        {"", ""},
        {"x  y", ""},
        {"x  y  z", "z"},
    };
    for (const auto& c : cases) EXPECT_EQ(BibOf(c.line), c.bib) << '"' << c.line << '"';
    EXPECT_EQ(BibOf(WithBib("12", "5")), "5");
}

// What a last line without its line end keeps: never a bib it may have
// lost a digit of, nor the two spaces before it.
TEST(WithoutBib, KeepsTheNumberAndTheTime) {
    static const struct {
        const char* line;
        const char* kept;
    } cases[] = {
        {"264  0:08:36  211", "264  0:08:36"},
        {"264  0:08:36  2", "264  0:08:36"},
        {"264  0:08:36  ", "264  0:08:36"},
        {"264  0:08:36", "264  0:08:36"},
        {"264  0:08:36 ", "264  0:08:36 "},
        {"1000  12:40:00  7  8", "1000  12:40:00"},
        {"", ""},
        {"garbage", "garbage"},
    };
    for (const auto& c : cases) EXPECT_EQ(WithoutBib(c.line), c.kept) << '"' << c.line << '"';
}

// The bib counts of a list stay as they are through a renumbering.
TEST(BibOf, RenumberingKeepsIt) {
    static const char* const lines[] = {
        "001  0:12:07  245", "999  9:59:59", "003  0:12:40  ", "1000  1:00:00  7",  "garbage",
        "ab c d e",          "a b c  7",     "x  y",           "x  y  z",           "",
        "12a  0:00:01  5",   "  0:00:01  6", "0  1  2",        "00001  0:00:01  8",
    };
    for (const char* line : lines) {
        for (const int n : {1, 42, 999, 1000, 12345}) {
            EXPECT_EQ(BibOf(Renumbered(line, n)), BibOf(line)) << '"' << line << "\" " << n;
        }
    }
}

// What a cut of a line the program writes leaves: whole from its time on,
// as a cut inside the bib cannot be told from a shorter bib.
TEST(IsWholeFinishLine, FromItsTimeOn) {
    static const struct {
        const char* line;
        bool whole;
        std::optional<int> raceTime;
    } cases[] = {
        {"", false, std::nullopt},
        {"00", false, std::nullopt},
        {"004", false, std::nullopt},
        {"004 ", false, std::nullopt},
        {"004  ", false, std::nullopt},
        {"004  0:", false, std::nullopt},
        {"004  0:15:0", false, std::nullopt},
        {"004  0:15:00", true, 900},
        {"004  0:15:00 ", true, 900},
        {"004  0:15:00  245 ", true, 900},
        {"004  0:15 ", false, std::nullopt},
        {"004  0:15:00x", false, std::nullopt},
        {"004  0:15:00 7", false, std::nullopt},
        {"004  0:15::00  7", false, std::nullopt},
        {"004  0:15:00  ", true, 900},
        {"004  0:15:00  2", true, 900},
        {"004  0:15:00  245", true, 900},
        {"1000  30:05:23  12", true, 30 * 3600 + 5 * 60 + 23},
        {"004  9:59:59", true, 9 * 3600 + 59 * 60 + 59},
        {"  0:15:00", false, 900},
        {"0a4  0:15:00", false, 900},
        {"004   0:15:00", false, std::nullopt},
        {"garbage", false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsWholeFinishLine(c.line), c.whole) << '"' << c.line << '"';
        EXPECT_EQ(RaceTimeOf(c.line), c.raceTime) << '"' << c.line << '"';
    }
}

TEST(FinishLineLess, ByNumberThenText) {
    static const struct {
        const char* a;
        const char* b;
        bool less;
    } cases[] = {
        {"001  0:12:07", "002  0:12:31", true},    {"002  0:12:31", "001  0:12:07", false},
        {"101  1:00:00", "1000  2:00:00", true},   {"1000  2:00:00", "999  1:59:59", false},
        {"001  0:12:07", "001  0:12:07  5", true}, {"001  0:12:07", "001  0:12:07", false},
        {"0001  0:00:01", "002  0:00:01", true},   {"999  0:00:01", "garbage", true},
        {"garbage", "001  0:00:01", false},        {"", "a", true},
    };
    for (const auto& c : cases) EXPECT_EQ(FinishLineLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

}  // namespace
}  // namespace tavrel
