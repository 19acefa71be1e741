#include <gtest/gtest.h>

#include <functional>

#include "race/finish_line.h"
#include "race/finish_list.h"
#include "support/fakes.h"

namespace tavrel {
namespace {

TEST(FinishList, AddKeepsNumberOrder) {
    FinishList list;
    EXPECT_EQ(list.Add("003  0:12:40"), 0);
    EXPECT_EQ(list.Add("001  0:12:07"), 0);
    EXPECT_EQ(list.Add("002  0:12:31  245"), 1);
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"001  0:12:07", "002  0:12:31  245", "003  0:12:40"}));
}

TEST(FinishList, AddPutsANewFinishLast) {
    FinishList list;
    for (int n = 1; n <= 9; ++n) list.Add(ComposeFinishLine(n, n * 60));
    EXPECT_EQ(list.Add("010  0:40:00"), 9);
    EXPECT_EQ(list.Line(9), "010  0:40:00");
}

TEST(FinishList, AddSortsFourDigitNumbersAfterThreeDigitOnes) {
    FinishList list;
    for (int n = 1; n <= 1001; ++n) list.Add(ComposeFinishLine(n, n));
    EXPECT_EQ(list.Line(999), "1000  0:16:40");
    EXPECT_EQ(list.Line(1000), "1001  0:16:41");
    list.Add("101  0:01:41");
    EXPECT_EQ(list.Line(101), "101  0:01:41");
}

TEST(FinishList, InsertAtIgnoresOrder) {
    FinishList list;
    list.Add("001  0:12:07");
    list.Add("002  0:12:31");
    list.InsertAt(0, std::string(kPlaceholderLine));
    EXPECT_EQ(list.Line(0), "999  9:59:59");
    EXPECT_EQ(list.Count(), 3);
}

TEST(FinishList, ObserverMirrorsEveryChange) {
    testing::FakeDisplay view;
    FinishList list;
    list.SetObserver(&view);
    list.Add("002  0:00:02");
    list.Add("001  0:00:01");
    list.Add("003  0:00:03");
    list.SetSelection(2);
    list.InsertAt(1, "999  9:59:59");
    EXPECT_EQ(view.selection, 3) << "the selected line moved down";
    list.Renumber();
    list.SetLine(0, "001  0:00:01  7");
    list.RemoveAt(2);
    EXPECT_EQ(view.lines, list.Lines());
    EXPECT_EQ(view.selection, 2);
    list.RemoveAt(2);
    EXPECT_EQ(list.Selection(), -1) << "removing the selected line clears the selection";
    EXPECT_EQ(view.selection, -1);
    EXPECT_EQ(view.lines, list.Lines());
}

// Counts what the observer is told, beside mirroring it.
class CountingView final : public FinishListObserver {
public:
    void LinesInserted(int first, std::span<const std::string> texts) override {
        ++inserts;
        mirror.LinesInserted(first, texts);
    }
    void LineRemoved(int index) override { mirror.LineRemoved(index); }
    void LinesCleared() override { mirror.LinesCleared(); }
    void LinesReplaced(int first, std::span<const std::string> texts) override {
        replaced.emplace_back(first, static_cast<int>(texts.size()));
        mirror.LinesReplaced(first, texts);
    }
    void SelectionSet(int index) override { mirror.SelectionSet(index); }
    void RepeatedBibsChanged() override { mirror.RepeatedBibsChanged(); }

    testing::FakeDisplay mirror;
    int inserts = 0;
    std::vector<std::pair<int, int>> replaced;  // first line, count
};

TEST(FinishList, LoadOrdersAsAddingOneByOneAndTellsOneInsertion) {
    static const std::vector<std::string> cases[] = {
        {},
        {"001  0:12:07", "002  0:12:31  245", "003  0:12:40"},
        {"003  0:12:40", "001  0:12:07", "002  0:12:31", "001  0:12:07  5", "garbage", "1000  1:00:00", "999  0:59:59"},
        {"002  0:00:02  b", "002  0:00:02  a", "", "002  0:00:02  b", "x", "0002  0:00:02"},
    };
    for (const std::vector<std::string>& lines : cases) {
        FinishList added;
        for (const std::string& line : lines) added.Add(line);
        CountingView view;
        FinishList loaded;
        loaded.SetObserver(&view);
        loaded.Load(lines);
        EXPECT_EQ(loaded.Lines(), added.Lines());
        EXPECT_EQ(view.mirror.lines, added.Lines());
        EXPECT_EQ(view.inserts, lines.empty() ? 0 : 1);
    }
}

TEST(FinishList, PlaceForIsWhereAddPutsTheLine) {
    FinishList list;
    list.Load({"001  0:00:01", "002  0:00:02", "004  0:00:04"});
    for (const char* line : {"000  0:00:00", "001  0:00:01", "003  0:00:03", "005  0:00:05", "zz"}) {
        FinishList copy;
        copy.Load(list.Lines());
        const int place = list.PlaceFor(line);
        EXPECT_EQ(copy.Add(line), place) << line;
    }
}

TEST(FinishList, RenumberTellsOnlyTheChangedLinesAsOneReplacement) {
    static const struct {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> after;
        std::vector<std::pair<int, int>> replaced;
    } cases[] = {
        {"in order", {"001  0:00:01", "002  0:00:02"}, {"001  0:00:01", "002  0:00:02"}, {}},
        {"after a removal at the top",
         {"002  0:00:02", "003  0:00:03  7", "004  0:00:04"},
         {"001  0:00:02", "002  0:00:03  7", "003  0:00:04"},
         {{0, 3}}},
        {"a placeholder in the middle",
         {"001  0:00:01", "999  9:59:59", "002  0:00:02"},
         {"001  0:00:01", "002  9:59:59", "003  0:00:02"},
         {{1, 2}}},
        {"across the thousand",
         {"998  0:00:01", "999  0:00:02", "1000  0:00:03", "1001  0:00:04"},
         {"001  0:00:01", "002  0:00:02", "003  0:00:03", "004  0:00:04"},
         {{0, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountingView view;
        FinishList list;
        list.SetObserver(&view);
        for (const std::string& line : c.lines) list.InsertAt(list.Count(), line);
        list.Renumber();
        EXPECT_EQ(list.Lines(), c.after);
        EXPECT_EQ(view.mirror.lines, c.after);
        EXPECT_EQ(view.replaced, c.replaced);
    }
}

// An edit is told as its own change, its line as it came, then the lines its
// renumbering changed, that one included, as one replacement; the selection
// follows the lines.
TEST(FinishList, ApplyTellsTheEditThenTheRenumberedLinesAsOne) {
    using Kind = FinishListEdit::Kind;
    const std::vector<std::string> four{"001  0:00:01", "002  0:00:02  7", "003  0:00:03", "004  0:00:04"};
    static const struct {
        const char* name;
        FinishListEdit edit;
        std::vector<std::string> after;
        int inserts;
        std::vector<std::pair<int, int>> replaced;
        int selection;  // of line 3 selected before
    } cases[] = {
        {"a placeholder in the middle",
         {Kind::Insert, 2, "999  9:59:59", true},
         {"001  0:00:01", "002  0:00:02  7", "003  9:59:59", "004  0:00:03", "005  0:00:04"},
         1,
         {{2, 3}},
         3},
        {"the top line deleted",
         {Kind::Remove, 0, {}, true},
         {"001  0:00:02  7", "002  0:00:03", "003  0:00:04"},
         0,
         {{0, 3}},
         1},
        {"a bib, renumbered",
         {Kind::Replace, 1, "007  0:00:02  8", true},
         {"001  0:00:01", "002  0:00:02  8", "003  0:00:03", "004  0:00:04"},
         0,
         {{1, 1}, {1, 1}},
         2},
        {"a finish at the end",
         {Kind::Insert, 4, "005  0:00:05", false},
         {"001  0:00:01", "002  0:00:02  7", "003  0:00:03", "004  0:00:04", "005  0:00:05"},
         1,
         {},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FinishList list;
        for (const std::string& line : four) list.InsertAt(list.Count(), line);
        list.SetSelection(2);
        CountingView view;
        list.SetObserver(&view);
        view.mirror.lines = four;
        list.Apply(c.edit);
        EXPECT_EQ(list.Lines(), c.after);
        EXPECT_EQ(view.mirror.lines, c.after);
        EXPECT_EQ(view.inserts, c.inserts);
        EXPECT_EQ(view.replaced, c.replaced);
        EXPECT_EQ(list.Selection(), c.selection);
    }
}

// Whether each line's bib stands on another line too, counted afresh.
std::vector<bool> RepeatedByScan(const FinishList& list) {
    std::vector<bool> repeated(static_cast<std::size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i) {
        int same = 0;
        for (int j = 0; j < list.Count(); ++j) {
            same += !BibOf(list.Line(i)).empty() && BibOf(list.Line(j)) == BibOf(list.Line(i));
        }
        repeated[static_cast<std::size_t>(i)] = same > 1;
    }
    return repeated;
}

std::vector<bool> Repeated(const FinishList& list) {
    std::vector<bool> repeated(static_cast<std::size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i) repeated[static_cast<std::size_t>(i)] = list.BibRepeated(i);
    return repeated;
}

// Every change keeps the repeats equal to a count from scratch, and the
// observer hears of a change of them exactly when a line not told as changed
// turns repeated or alone.
TEST(FinishList, BibRepeatedFollowsEveryChange) {
    CountingView view;
    FinishList list;
    list.SetObserver(&view);
    list.Load({"001  0:00:01  12", "002  0:00:02  7", "003  0:00:03  12", "004  0:00:04", "odd  12"});
    EXPECT_EQ(Repeated(list), (std::vector<bool>{true, false, true, false, false}));
    EXPECT_EQ(view.mirror.repeatedBibChanges, 1);

    static const struct {
        const char* name;
        std::function<void(FinishList&)> change;
        bool othersChange;
    } steps[] = {
        {"a finish with a third 12", [](FinishList& l) { l.Add("006  0:00:06  12"); }, false},
        {"a finish with a second 7", [](FinishList& l) { l.Add("007  0:00:07  7"); }, true},
        {"the 7 corrected to 8", [](FinishList& l) { l.SetLine(5, "007  0:00:07  8"); }, true},
        {"a bib put on a line without one", [](FinishList& l) { l.SetLine(3, "004  0:00:04  8"); }, true},
        {"a bib taken off", [](FinishList& l) { l.SetLine(3, "004  0:00:04  "); }, true},
        {"the same bib written again", [](FinishList& l) { l.SetLine(0, "001  0:00:01  12"); }, false},
        {"a 12 removed, two stay", [](FinishList& l) { l.RemoveAt(0); }, false},
        {"a placeholder inserted", [](FinishList& l) { l.InsertAt(0, std::string(kPlaceholderLine)); }, false},
        {"renumbered", [](FinishList& l) { l.Renumber(); }, false},
        {"a 12 removed, one stays", [](FinishList& l) { l.RemoveAt(2); }, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const int told = view.mirror.repeatedBibChanges;
        step.change(list);
        EXPECT_EQ(view.mirror.repeatedBibChanges - told, step.othersChange ? 1 : 0);
        EXPECT_EQ(Repeated(list), RepeatedByScan(list));
    }

    // A bib typed with a leading zero is the same number.
    list.Add("009  0:00:09  45");
    list.Add("010  0:00:10  045");
    EXPECT_TRUE(list.BibRepeated(list.Count() - 2));
    EXPECT_TRUE(list.BibRepeated(list.Count() - 1));
}

// A list read and then dropped (a new race after all) is as a new list: no
// line, no selection, no bib counted.
TEST(FinishList, ClearLeavesAListAsNew) {
    CountingView view;
    FinishList list;
    list.SetObserver(&view);
    list.Load({"001  0:00:01  12", "002  0:00:02  12", "003  0:00:03  7"});
    list.SetSelection(2);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Selection(), -1);
    EXPECT_EQ(view.mirror.lines, std::vector<std::string>{});
    EXPECT_EQ(view.mirror.selection, -1);

    list.Load({"001  0:00:01  12", "002  0:00:02  7"});
    EXPECT_FALSE(list.BibRepeated(0)) << "the bibs of the lines cleared no longer count";
    EXPECT_FALSE(list.BibRepeated(1));
    EXPECT_EQ(view.mirror.lines, list.Lines());
}

// The last line of a finish file without its line end stays marked where it
// goes, through the sort of a load and the changes of other lines, until it
// is given a new text or removed.
TEST(FinishList, AnUnconfirmedLineIsFollowedUntilItIsChanged) {
    static const struct {
        const char* name;
        std::vector<std::string> loaded;
        int at;  // where it is after the load
        std::function<void(FinishList&)> change;
        int after;  // where it is then, -1: no longer marked
    } cases[] = {
        {"in order", {"001  0:00:01", "002  0:00:02  4"}, 1, [](FinishList&) {}, 1},
        {"sorted up by the load", {"002  0:00:02", "003  0:00:03", "001  0:00:01  4"}, 0, [](FinishList&) {}, 0},
        {"a copy of an earlier line", {"001  0:00:01", "001  0:00:01"}, 1, [](FinishList&) {}, 1},
        {"a line inserted above",
         {"001  0:00:01", "002  0:00:02  4"},
         1,
         [](FinishList& l) { l.InsertAt(0, "999  9:59:59"); },
         2},
        {"a line added below", {"001  0:00:01", "002  0:00:02  4"}, 1, [](FinishList& l) { l.Add("003  0:00:03"); }, 1},
        {"a line above removed", {"001  0:00:01", "002  0:00:02  4"}, 1, [](FinishList& l) { l.RemoveAt(0); }, 0},
        {"renumbered", {"001  0:00:01", "005  0:00:02  4"}, 1, [](FinishList& l) { l.Renumber(); }, 1},
        {"its bib changed",
         {"001  0:00:01", "002  0:00:02  4"},
         1,
         [](FinishList& l) { l.SetLine(1, "002  0:00:02  45"); },
         -1},
        {"removed", {"001  0:00:01", "002  0:00:02  4"}, 1, [](FinishList& l) { l.RemoveAt(1); }, -1},
        {"the list cleared", {"001  0:00:01", "002  0:00:02  4"}, 1, [](FinishList& l) { l.Clear(); }, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FinishList list;
        list.Load(c.loaded, true);
        EXPECT_EQ(list.UnconfirmedLine(), c.at);
        for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Unconfirmed(i), i == c.at);
        c.change(list);
        EXPECT_EQ(list.UnconfirmedLine(), c.after);
    }
    FinishList list;
    list.Load({"001  0:00:01", "002  0:00:02"});
    EXPECT_EQ(list.UnconfirmedLine(), -1) << "a file whose last line ends as it should";
}

}  // namespace
}  // namespace tavrel
