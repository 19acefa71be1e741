// The text of the finish file of a list with an edit made: the file takes an
// edit before the list does, and both must come out the same.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "race/finish_list.h"
#include "race/finish_text.h"
#include "race/os/os.h"
#include "race/race_files.h"
#include "support/fakes.h"

namespace tavrel {
namespace {

using Lines = std::vector<std::string>;

std::string AsFile(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::string Joined(const FinishText& text) {
    std::string joined;
    text.ForEachPiece([&](std::string_view piece) { joined += piece; });
    return joined;
}

// Lines as a finish file may hold them: a bib removed, a line that is no
// finish line, a number past 999.
const Lines kLines{"001  0:12:07", "002  0:12:31  245", "odd", "004  0:12:40  ", "1000  1:00:00"};

TEST(FinishText, IsTheFileOfTheListThatApplyMakes) {
    using Kind = FinishListEdit::Kind;
    const std::string placeholder(kPlaceholderLine);
    static const struct {
        const char* name;
        Lines lines;
        FinishListEdit edit;
    } cases[] = {
        {"insert at the top", kLines, {Kind::Insert, 0, placeholder, true}},
        {"insert in the middle", kLines, {Kind::Insert, 2, placeholder, true}},
        {"insert at the end, renumbered", kLines, {Kind::Insert, 5, placeholder, true}},
        {"insert at the end, not renumbered", kLines, {Kind::Insert, 5, "006  1:00:01  9", false}},
        {"insert in the middle, not renumbered", kLines, {Kind::Insert, 1, "001  0:12:08  3", false}},
        {"insert into an empty list", {}, {Kind::Insert, 0, "001  0:00:01", false}},
        {"remove the top line", kLines, {Kind::Remove, 0, {}, true}},
        {"remove the last line", kLines, {Kind::Remove, 4, {}, true}},
        {"remove, not renumbered", kLines, {Kind::Remove, 1, {}, false}},
        {"remove the only line", {"001  0:00:01"}, {Kind::Remove, 0, {}, true}},
        {"replace", kLines, {Kind::Replace, 1, "002  0:12:31  17", false}},
        {"replace the last line, renumbered", kLines, {Kind::Replace, 4, "1000  1:00:00  8", true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FinishList list;
        for (const std::string& line : c.lines) list.InsertAt(list.Count(), line);
        list.Apply(c.edit);
        const std::string expected = AsFile(list.Lines());

        const FinishText text(c.lines, &c.edit);
        EXPECT_EQ(Joined(text), expected);
        EXPECT_EQ(text.LineCount(), list.Lines().size());
        EXPECT_EQ(text.Size(), expected.size());
        EXPECT_TRUE(text.StartsWith(expected));
        const std::size_t cut = std::min<std::size_t>(expected.size(), 7);
        std::string rest;
        EXPECT_TRUE(text.StartsWith(expected.substr(0, cut), &rest));
        EXPECT_EQ(rest, expected.substr(cut));
        EXPECT_FALSE(text.StartsWith(expected + "x"));
        EXPECT_EQ(text.After(expected), std::nullopt) << "nothing after all of it";

        // As the finish file takes it.
        testing::TempDir dir;
        testing::FakeClock clock;
        RaceFiles files(SystemFileSystem(), clock, dir.Path());
        files.SaveFinishList(c.lines, c.edit);
        EXPECT_EQ(dir.Read("finish.txt"), expected);
    }
}

// What an append adds to the file of the lines saved; nothing where the
// edit changes more than the end.
TEST(FinishText, GrowsOnlyWhenTheEditAddsAtTheEnd) {
    using Kind = FinishListEdit::Kind;
    const Lines numbered{"001  0:12:07", "002  0:12:31  245"};
    static const struct {
        const char* name;
        Lines lines;
        std::optional<FinishListEdit> edit;
        std::size_t saved;
        std::optional<std::string> growth;
    } cases[] = {
        {"a finish at the end", numbered, FinishListEdit{Kind::Insert, 2, "003  0:13:00", false}, 2,
         "003  0:13:00\r\n"},
        {"a placeholder at the end, renumbered", numbered, FinishListEdit{Kind::Insert, 2, "999  9:59:59", true}, 2,
         "003  9:59:59\r\n"},
        {"at the end, renumbered, lines out of place", kLines, FinishListEdit{Kind::Insert, 5, "999  9:59:59", true}, 5,
         std::nullopt},
        {"a finish above the last line", numbered, FinishListEdit{Kind::Insert, 1, "003  0:13:00", false}, 2,
         std::nullopt},
        {"a bib", numbered, FinishListEdit{Kind::Replace, 1, "002  0:12:31  7", false}, 2, std::nullopt},
        {"the last line removed", numbered, FinishListEdit{Kind::Remove, 1, {}, false}, 2, std::nullopt},
        {"lines added, no edit", kLines, std::nullopt, 3, "004  0:12:40  \r\n1000  1:00:00\r\n"},
        {"nothing added, no edit", kLines, std::nullopt, 5, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FinishText text(c.lines, c.edit ? &*c.edit : nullptr);
        EXPECT_EQ(text.GrowthOver(c.saved), c.growth);
        if (c.growth) {
            EXPECT_EQ(Joined(FinishText(std::span(c.lines).first(c.saved))) + *c.growth, Joined(text));
        }
    }
}

}  // namespace
}  // namespace tavrel
