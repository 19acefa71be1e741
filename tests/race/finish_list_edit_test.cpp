// The one reading of an edit, which the finish list and the finish file's
// text both follow: which lines of before come where, and with what number.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "race/finish_list_edit.h"

namespace tavrel {
namespace {

// Writes each step down as a word and its figures.
struct StepLog {
    std::vector<std::string> steps;

    void Keep(std::size_t first, std::size_t count, std::size_t place) {
        steps.push_back("keep " + std::to_string(first) + "+" + std::to_string(count) + " as " + std::to_string(place));
    }
    void Insert(std::size_t index, const std::string& line, std::size_t place) {
        steps.push_back("insert " + line + " before " + std::to_string(index) + " as " + std::to_string(place));
    }
    void Replace(std::size_t index, const std::string& line, std::size_t place) {
        steps.push_back("replace " + std::to_string(index) + " by " + line + " as " + std::to_string(place));
    }
    void Remove(std::size_t index) { steps.push_back("remove " + std::to_string(index)); }
};

TEST(ForEachStep, TellsEachLineOfBeforeOnceInOrderWithItsPlace) {
    using Kind = FinishListEdit::Kind;
    using Steps = std::vector<std::string>;
    static const struct {
        const char* name;
        std::size_t count;
        FinishListEdit edit;
        Steps steps;
    } cases[] = {
        {"insert in the middle, renumbered",
         5,
         {Kind::Insert, 2, "P", true},
         {"keep 0+2 as 1", "insert P before 2 as 3", "keep 2+3 as 4"}},
        {"insert at the top, renumbered", 3, {Kind::Insert, 0, "P", true}, {"insert P before 0 as 1", "keep 0+3 as 2"}},
        {"insert at the end", 3, {Kind::Insert, 3, "N", false}, {"keep 0+3 as 0", "insert N before 3 as 0"}},
        {"insert into an empty list", 0, {Kind::Insert, 0, "N", false}, {"insert N before 0 as 0"}},
        {"remove the top line, renumbered", 4, {Kind::Remove, 0, {}, true}, {"remove 0", "keep 1+3 as 1"}},
        {"remove in the middle, renumbered",
         4,
         {Kind::Remove, 1, {}, true},
         {"keep 0+1 as 1", "remove 1", "keep 2+2 as 2"}},
        {"remove the last line", 4, {Kind::Remove, 3, {}, false}, {"keep 0+3 as 0", "remove 3"}},
        {"remove the only line", 1, {Kind::Remove, 0, {}, true}, {"remove 0"}},
        {"replace", 3, {Kind::Replace, 1, "B", false}, {"keep 0+1 as 0", "replace 1 by B as 0", "keep 2+1 as 0"}},
        {"replace the last line, renumbered",
         3,
         {Kind::Replace, 2, "B", true},
         {"keep 0+2 as 1", "replace 2 by B as 3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StepLog log;
        ForEachStep(c.count, c.edit, log);
        EXPECT_EQ(log.steps, c.steps);
    }
}

}  // namespace
}  // namespace tavrel
