#include <gtest/gtest.h>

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
    list.SetLine(0, "001  0:00:01  7");
    list.RemoveAt(2);
    EXPECT_EQ(view.lines, list.Lines());
    EXPECT_EQ(view.selection, 2);
    list.RemoveAt(2);
    EXPECT_EQ(list.Selection(), -1) << "removing the selected line clears the selection";
    EXPECT_EQ(view.selection, -1);
    EXPECT_EQ(view.lines, list.Lines());
}

}  // namespace
}  // namespace tavrel
