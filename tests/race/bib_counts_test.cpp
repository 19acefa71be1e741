#include <gtest/gtest.h>

#include <string>

#include "race/bib_counts.h"

namespace tavrel {
namespace {

TEST(BibCounts, TellsWhenABibBecomesRepeatedOrAloneAgain) {
    BibCounts counts;
    EXPECT_FALSE(counts.Add("245"));
    EXPECT_TRUE(counts.Add("245")) << "1 -> 2: the first line is now repeated";
    EXPECT_FALSE(counts.Add("245")) << "2 -> 3: the others were repeated already";
    EXPECT_EQ(counts.Count("245"), 3);
    EXPECT_FALSE(counts.Remove("245"));
    EXPECT_TRUE(counts.Remove("245")) << "2 -> 1: the last line stands alone again";
    EXPECT_FALSE(counts.Remove("245"));
    EXPECT_EQ(counts.Count("245"), 0);
}

TEST(BibCounts, DigitsCountAsNumbersAndAnythingElseAsText) {
    static const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"45", "45", true},          {"045", "45", true},
        {"0", "000", true},          {"99999", "099999", true},
        {"100000", "100000", true},  // past the table of numbers
        {"100000", "0100000", true}, {"12345678901234567890", "12345678901234567890", true},
        {"A12", "A12", true},        {"A12", "a12", false},
        {"12", "13", false},         {"1", "10", false},
        {"7", "7 ", false},                                    // BibOf trims; the counts take the bib as given
        {"999", "1000", false},      {"1000", "01000", true},  // across the edge of two blocks of the table
        {"0", "99999", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        BibCounts counts;
        counts.Add(c.a);
        EXPECT_EQ(counts.Add(c.b), c.same);
        EXPECT_EQ(counts.Count(c.a), c.same ? 2 : 1);
        counts.Remove(c.a);
        EXPECT_EQ(counts.Count(c.b), 1);
        EXPECT_EQ(counts.Count("54321"), 0) << "a bib never added";
    }
}

TEST(BibCounts, AnEmptyBibCountsForNothing) {
    BibCounts counts;
    EXPECT_FALSE(counts.Add(""));
    EXPECT_FALSE(counts.Add(""));
    EXPECT_EQ(counts.Count(""), 0);
    EXPECT_FALSE(counts.Remove(""));
}

TEST(BibCounts, ALongHandEditedBibIsForgottenWithItsLastLine) {
    BibCounts counts;
    const std::string bib(1'000'000, '7');
    counts.Add(bib);
    EXPECT_TRUE(counts.Add(bib));
    EXPECT_TRUE(counts.Remove(bib));
    counts.Remove(bib);
    EXPECT_EQ(counts.Count(bib), 0);
    EXPECT_FALSE(counts.Add(bib)) << "counted afresh";
}

}  // namespace
}  // namespace tavrel
