/*
 * Damages a recorded race in one known way, merges the two stations' lists and checks that the
 * merge leaves few lines without a bib and places no wrong one. CleanRace builds the data, a test
 * changes it, LineStation and ChuteStation turn the records into stations, and Merge combines them
 * with the operator's decisions and the options where a test has them. The race's runners hold the
 * truth that results are judged by. Changes must come before the stations are made, and an index
 * into L moves as soon as a line before it is inserted or erased.
 */
#include "merge/two_stations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "race/finish_line.h"
#include "small_race.h"
#include "support/case_name.h"

namespace tavrel::merge {
namespace {

using testing::CleanRace;
using testing::LineText;
using testing::SmallRace;

// The bib each of L's lines got, by its index in L; lines added for a runner
// L missed by their C entry.
struct Placed {
    // An empty string means that the line is in the result without a settled bib. A line that is
    // not in the result has no key, so at() throws for it.
    std::map<int, std::string> line;
    std::map<int, std::string> added;
};

// Keeps only what is settled: the bib of an Open or Conflict line counts as empty even if the
// merge filled one in. A test that compares with "" thus asks whether a bib was placed, not
// whether one was suggested.
Placed PlacedBibs(const Result& result) {
    Placed placed;
    for (const MergedLine& ml : result.lines) {
        const bool sure = ml.mark != Mark::Open && ml.mark != Mark::Conflict;
        const std::string bib = sure ? ml.bib : std::string();
        if (ml.lineIndex >= 0)
            placed.line[ml.lineIndex] = bib;
        else
            placed.added[ml.chuteIndex] = bib;
    }
    return placed;
}

// Every bib placed belongs to a runner who crossed within a second of its
// line's time (the officials' list can tell no better), and is placed once;
// every line of L is in the result once. Returns the count of runners'
// lines of L left without a bib.
int ExpectNoWrongBib(const SmallRace& race, const Result& result) {
    // The true time per bib, read after the fault was applied. A fault that moves a crossing must
    // therefore change the runner too, not just the stations' records.
    std::map<std::string, int> crossing;
    for (const auto& runner : race.runners) crossing[runner.bib] = runner.crossing;
    std::set<std::string> credited;
    // One counter per line of L. The last loop wants exactly 1 in each, so a dropped line shows as
    // 0 and a repeated one as 2.
    std::vector<int> seen(race.line.size(), 0);
    int left = 0;
    for (const MergedLine& ml : result.lines) {
        if (ml.lineIndex >= 0) ++seen.at(static_cast<std::size_t>(ml.lineIndex));
        const bool sure = ml.mark != Mark::Open && ml.mark != Mark::Conflict;
        const std::string bib = sure ? ml.bib : std::string();
        if (bib.empty()) {
            // False presses and placeholders have runner -1 and added lines have index -1. Neither
            // counts as left, so mostLeft speaks of real runners only.
            if (ml.lineIndex >= 0 && race.line[static_cast<std::size_t>(ml.lineIndex)].runner >= 0) ++left;
            continue;
        }
        const auto found = crossing.find(bib);
        // The first two conditions guard the dereferences in the third. With runners 10 and 11 a
        // second apart, swapped bibs differ by 1 and pass; in a clean race neighbours are at least
        // 2 s apart, so a neighbour's bib fails.
        EXPECT_TRUE(found != crossing.end() && ml.raceTime && std::abs(found->second - *ml.raceTime) <= 1)
            << "line " << ml.lineIndex << " (entry " << ml.chuteIndex << ") has bib " << bib;
        EXPECT_TRUE(credited.insert(bib).second) << "bib " << bib << " placed twice";
    }
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], 1) << "line " << i;
    return left;
}

// One kind of damage and what it may cost. The name also becomes the test's name, through
// CaseName.
struct FaultCase {
    const char* name;
    std::function<void(SmallRace&)> fault;
    // An upper bound, compared with <=: a merge that settles more lines than this still passes.
    int mostLeft;  // runners' lines that may stay without a bib
    // Runs after the general checks, for what they can't express; nullptr where they are enough.
    std::function<void(const SmallRace&, const Result&)> check;
};

// Removes L's line of runner r.
void LineMisses(SmallRace& race, int r) {
    // The runner must still have a line, since erasing end() is undefined. Later lines move up:
    // once runner 20's is gone, runner 21's line has index 20.
    race.line.erase(std::find_if(race.line.begin(), race.line.end(), [&](const auto& l) { return l.runner == r; }));
}
void ChuteMisses(SmallRace& race, int r) {
    race.chute.erase(std::find_if(race.chute.begin(), race.chute.end(), [&](const auto& c) { return c.runner == r; }));
}

const FaultCase kFaults[] = {
    {"clean", [](SmallRace&) {}, 0, nullptr},
    {"a miss at the start of L", [](SmallRace& race) { LineMisses(race, 0); }, 1,
     [](const SmallRace&, const Result& result) {
         // No line before it to place it: the entry is told as unplaced.
         EXPECT_EQ(result.unplacedEntries, std::vector<int>{0});
     }},
    {"a miss in the middle of L", [](SmallRace& race) { LineMisses(race, 20); }, 2, nullptr},
    {"a miss at the end of L", [](SmallRace& race) { LineMisses(race, 39); }, 1, nullptr},
    {"a miss between two runners a second apart",
     [](SmallRace& race) {
         // Runners 20, 21, 22 cross within two seconds; L misses 21.
         race.runners[21].crossing = race.runners[20].crossing + 1;
         // A crossing stands in three places: the runner, L's text and C's time. The loop brings
         // the last two in line with the new crossings, at 42 s behind: the delay of 40 plus the
         // drift of 2 that runners 20 to 29 have.
         race.runners[22].crossing = race.runners[20].crossing + 2;
         for (int r = 21; r <= 22; ++r) {
             race.runners[static_cast<std::size_t>(r)].chuteTime =
                 race.runners[static_cast<std::size_t>(r)].crossing + 42;
             race.line[static_cast<std::size_t>(r)].text =
                 LineText(r + 1, race.runners[static_cast<std::size_t>(r)].crossing);
             race.chute[static_cast<std::size_t>(r)].time = race.runners[static_cast<std::size_t>(r)].chuteTime;
         }
         // Comes last, because the loop finds L's lines by runner number, which holds only while
         // no line has been erased.
         LineMisses(race, 21);
     },
     1, nullptr},
    {"a double press at L",
     [](SmallRace& race) {
         // The second press goes right after runner 15's line, with the same time. Runner 16's
         // line moves from index 16 to 17 and keeps its text, so two lines of L now carry number
         // 017.
         const int t = race.runners[15].crossing;
         race.line.insert(race.line.begin() + 16, {-1, LineText(17, t)});
     },
     3, nullptr},
    {"a runner C missed", [](SmallRace& race) { ChuteMisses(race, 25); }, 2, nullptr},
    {"two runners swapped in the chute",
     [](SmallRace& race) {
         race.runners[11].crossing = race.runners[10].crossing + 1;
         race.line[11].text = LineText(12, race.runners[11].crossing);
         // Only the bibs and runners trade places. The times stay in ascending order, as C's clock
         // would record them whoever came by first.
         race.chute[11].time = race.chute[10].time + 1;
         std::swap(race.chute[10].bib, race.chute[11].bib);
         std::swap(race.chute[10].runner, race.chute[11].runner);
     },
     2, nullptr},
    {"two runners swapped in the chute, L typed one of them",
     [](SmallRace& race) {
         race.runners[11].crossing = race.runners[10].crossing + 1;
         race.line[11].text = LineText(12, race.runners[11].crossing, race.runners[11].bib);
         race.chute[11].time = race.chute[10].time + 1;
         std::swap(race.chute[10].bib, race.chute[11].bib);
         std::swap(race.chute[10].runner, race.chute[11].runner);
     },
     1,
     [](const SmallRace& race, const Result& result) {
         // The bib L typed wins over C's order, which has runner 10's bib at this place.
         EXPECT_EQ(PlacedBibs(result).line.at(11), race.runners[11].bib);
     }},
    {"C typed another runner's bib", [](SmallRace& race) { race.chute[8].bib = race.runners[30].bib; }, 2,
     [](const SmallRace& race, const Result& result) {
         // The bib C has twice goes to neither line without asking.
         const Placed placed = PlacedBibs(result);
         // Runner 8's own bib is now nowhere in C, and runner 30's stands at entries 8 and 30, so
         // both lines stay without a bib. That is the 2 this case allows.
         EXPECT_EQ(placed.line.at(8), "");
         EXPECT_EQ(placed.line.at(30), "");
         (void)race;
     }},
    {"C's bib far outside the others' range (a doubled digit)", [](SmallRace& race) { race.chute[20].bib = "3444"; }, 1,
     [](const SmallRace&, const Result& result) {
         const auto line = std::find_if(result.lines.begin(), result.lines.end(),
                                        [](const MergedLine& ml) { return ml.lineIndex == 20; });
         ASSERT_NE(line, result.lines.end());
         EXPECT_EQ(line->mark, Mark::Open);
         // Stops the test before candidates[0] is read from an empty list. The odd bib isn't
         // thrown away: it stays the first one offered.
         ASSERT_FALSE(line->candidates.empty());
         EXPECT_EQ(line->candidates[0].bib, "3444");
     }},
    {"C started late", [](SmallRace& race) { race.chute.erase(race.chute.begin(), race.chute.begin() + 6); }, 6,
     nullptr},
    {"C stopped early", [](SmallRace& race) { race.chute.resize(32); }, 8, nullptr},
    {"START a minute apart",
     [](SmallRace& race) {
         // The delay grows from 40 to 100 s, still within the 5 minutes past which Merge refuses
         // the files.
         for (auto& c : race.chute) c.time += 60;
     },
     0, nullptr},
    {"a placeholder line of L",
     [](SmallRace& race) {
         // An insert, so L has 41 lines and runner 12 moves to index 13. The new line belongs to
         // no runner, which is why none may be left without a bib.
         race.line.insert(race.line.begin() + 12, {-1, std::string(kPlaceholderLine)});
     },
     0,
     [](const SmallRace&, const Result& result) {
         // It keeps its place, between L's lines 11 and 13, without a time.
         auto at = std::find_if(result.lines.begin(), result.lines.end(),
                                [](const MergedLine& ml) { return ml.lineIndex == 12; });
         ASSERT_NE(at, result.lines.end());
         EXPECT_FALSE(at->raceTime.has_value());
         EXPECT_EQ((at - 1)->lineIndex, 11);
         EXPECT_EQ((at + 1)->lineIndex, 13);
         EXPECT_EQ(ResultLines(result)[12], "013  9:59:59");
     }},
    {"a placeholder line of L for a runner it missed",
     [](SmallRace& race) {
         // Overwrites runner 12's line where the case above inserts one. L keeps 40 lines, and C's
         // entry 12 has only the placeholder to go with.
         race.line[12] = {-1, std::string(kPlaceholderLine)};
     },
     0,
     [](const SmallRace& race, const Result& result) {
         // The runner's bib is offered for it.
         auto at = std::find_if(result.lines.begin(), result.lines.end(),
                                [](const MergedLine& ml) { return ml.lineIndex == 12; });
         ASSERT_NE(at, result.lines.end());
         EXPECT_EQ(at->mark, Mark::Open);
         ASSERT_EQ(at->candidates.size(), 1U);
         EXPECT_EQ(at->candidates[0].bib, race.runners[12].bib);
         EXPECT_EQ(at->candidates[0].chuteIndex, 12);
         EXPECT_EQ(result.lines.size(), 40U) << "no line added beside it";
     }},
    {"a line of L without a time",
     [](SmallRace& race) {
         // The text breaks off within the time. It must come out as it went in, at the same place,
         // neither dropped nor completed.
         race.line.insert(race.line.begin() + 12, {-1, "013  0:1"});
     },
     0, [](const SmallRace&, const Result& result) { EXPECT_EQ(ResultLines(result)[12], "013  0:1"); }},
};

// GoogleTest finds this by its name and argument type, and prints the case's name in a failure in
// place of the struct's raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class MergeFault : public ::testing::TestWithParam<FaultCase> {};

// Runs once per entry of kFaults, each on a fresh race, so no fault sees another's damage.
// ExpectNoWrongBib gets the damaged race, since some faults move crossings and shift L's indexes.
TEST_P(MergeFault, CostsOnlyTheLinesAroundIt) {
    SmallRace race = CleanRace(40);
    GetParam().fault(race);
    const Result result = Merge(race.LineStation(), race.ChuteStation());
    EXPECT_LE(ExpectNoWrongBib(race, result), GetParam().mostLeft);
    if (GetParam().check) GetParam().check(race, result);
}

INSTANTIATE_TEST_SUITE_P(Merge, MergeFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return tavrel::testing::CaseName(info.param.name); });

TEST(Merge, FindsTheDelayAndItsDrift) {
    const SmallRace race = CleanRace(40, 100);
    const Result result = Merge(race.LineStation(), race.ChuteStation());
    // The drift is a second per ten runners, so runner 39 is 100 + 3 = 103 s behind. The margin of
    // 1 takes up the jitter.
    EXPECT_NEAR(result.delayFrom, 100, 1);
    EXPECT_NEAR(result.delayTo, 103, 1);
    EXPECT_EQ(result.open, 0);
    EXPECT_TRUE(result.unplacedEntries.empty());
}

TEST(Merge, RefusesWhatItCannotMerge) {
    const SmallRace race = CleanRace(40);
    SmallRace late = race;
    // 40 + 400 = 440 s, well past the limit of 300.
    for (auto& c : late.chute) c.time += 400;
    const Station no_finish_file{{"Beste lopers,", "de uitslag volgt.", "001  0:10:00"}};
    const struct {
        const char* what;
        Station line, chute;
        const char* says;
    } cases[] = {
        {"C empty", race.LineStation(), Station{}, "sluis bevat geen aankomsten"},
        {"C blank lines only", race.LineStation(), Station{{"", "  "}}, "sluis bevat geen aankomsten"},
        {"C is no finish file", race.LineStation(), no_finish_file, "sluis is geen aankomstbestand"},
        {"L is no finish file", no_finish_file, race.ChuteStation(), "lijn is geen aankomstbestand"},
        {"the same file twice", race.ChuteStation(), race.ChuteStation(), "Twee keer hetzelfde bestand"},
        {"a delay beyond the maximum", race.LineStation(), late.ChuteStation(), "niet binnen 5 minuten"},
    };
    for (const auto& c : cases) {
        try {
            Merge(c.line, c.chute);
            // Reached only if Merge returns. An exception of another type is not caught here and
            // fails the test by itself.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const MergeError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST(Merge, ABibNotIssuedIsNeverPlacedWithoutAsking) {
    const SmallRace race = CleanRace(40);
    Options options;
    // Puts an empty set in the optional, so that the merge has a list of issued bibs to check
    // against. All runners' bibs go in, then runner 17's is taken out.
    options.issuedBibs.emplace();
    for (const auto& runner : race.runners) options.issuedBibs->insert(runner.bib);
    options.issuedBibs->erase(race.runners[17].bib);
    const Result result = Merge(race.LineStation(), race.ChuteStation(), {}, options);
    const auto line =
        std::find_if(result.lines.begin(), result.lines.end(), [](const MergedLine& ml) { return ml.lineIndex == 17; });
    ASSERT_NE(line, result.lines.end());
    EXPECT_EQ(line->mark, Mark::Open);
    ASSERT_FALSE(line->candidates.empty());
    EXPECT_EQ(line->candidates[0].bib, race.runners[17].bib);
    EXPECT_EQ(result.open, 1);
    // The finish file gets the line with its number and time but no bib; the bib is only a
    // candidate.
    EXPECT_EQ(ResultLines(result)[17], LineText(18, race.runners[17].crossing));
}

TEST(Merge, ADecisionHoldsAndTheRestIsComputedAroundIt) {
    SmallRace race = CleanRace(40);
    race.chute[8].bib = race.runners[30].bib;  // C has the bib of runner 30 twice: both lines open
    // L pressed twice for runner 15: its line 16 is a second line at the same time.
    race.line.insert(race.line.begin() + 16, {-1, LineText(17, race.runners[15].crossing)});
    const Station line = race.LineStation(), chute = race.ChuteStation();
    // Without a decision the line is open. Runner 30's line has index 31 here, because the line
    // inserted at 16 moved everything after it by one.
    ASSERT_EQ(PlacedBibs(Merge(line, chute)).line.at(31), "");

    // The operator gives L's line 31 (runner 30) the bib of C's entry 30, and calls line 16 a false press.
    const std::vector<Decision> decisions = {
        {Decision::Kind::Bib, 31, 30, race.runners[30].bib},
        {Decision::Kind::FalsePress, 16, -1, ""},
    };
    const Result result = Merge(line, chute, decisions);
    const Placed placed = PlacedBibs(result);
    EXPECT_EQ(placed.line.at(31), race.runners[30].bib);
    EXPECT_EQ(placed.line.at(8), "") << "the bib is placed once";
    EXPECT_EQ(placed.line.at(15), race.runners[15].bib);
    EXPECT_EQ(placed.line.at(17), race.runners[16].bib);
    int decided = 0;
    for (const MergedLine& ml : result.lines) decided += ml.decided ? 1 : 0;
    EXPECT_EQ(decided, 2);
    // The false press is left out of the finish file, which is renumbered.
    const std::vector<std::string> lines = ResultLines(result);
    // 41 lines of L less the false press. Runner 16's line, index 17 in L, is again at index 16
    // with number 017.
    ASSERT_EQ(lines.size(), 40U);
    EXPECT_EQ(lines[15], LineText(16, race.runners[15].crossing, race.runners[15].bib));
    EXPECT_EQ(lines[16], LineText(17, race.runners[16].crossing, race.runners[16].bib));
    EXPECT_EQ(lines[30], LineText(31, race.runners[30].crossing, race.runners[30].bib));
}

TEST(Merge, TheOperatorAddsALineForARunnerLMissed) {
    SmallRace race = CleanRace(40);
    LineMisses(race, 20);
    const Station line = race.LineStation(), chute = race.ChuteStation();
    // Line index -1 asks for a new line, made from C's entry 20.
    const Decision added{Decision::Kind::Bib, -1, 20, race.runners[20].bib};
    const Result result = Merge(line, chute, {added});
    const auto at =
        std::find_if(result.lines.begin(), result.lines.end(), [](const MergedLine& ml) { return ml.lineIndex < 0; });
    ASSERT_NE(at, result.lines.end());
    EXPECT_TRUE(at->decided);
    EXPECT_EQ(at->chuteIndex, 20);
    EXPECT_EQ(at->bib, race.runners[20].bib);
    // Between L's lines of runners 19 and 21, at C's time less the delay.
    EXPECT_EQ((at - 1)->lineIndex, 19);
    // Runner 21's line, which moved from index 21 to 20 when runner 20's was erased.
    EXPECT_EQ((at + 1)->lineIndex, 20);
    ASSERT_TRUE(at->raceTime.has_value());
    EXPECT_NEAR(*at->raceTime, race.runners[20].crossing, 1);
    EXPECT_EQ(ResultLines(result).size(), 40U);
    EXPECT_EQ(ExpectNoWrongBib(race, result), 0);
}

TEST(Merge, AnOpenLineOffersTheBibsOneSlipFromTheOneTypedAtL) {
    SmallRace race = CleanRace(40);
    // L typed 123 for runner 12; C has no 123 anywhere, and its entry for runner 12 reads 132.
    race.line[12].text = LineText(13, race.runners[12].crossing, "123");
    race.chute[12].bib = "132";
    Options options;
    options.issuedBibs.emplace();
    for (const auto& runner : race.runners) options.issuedBibs->insert(runner.bib);
    // 321 is issued too but differs from 123 in two digits that aren't neighbours, so it must not
    // be offered. The runners' own 122, 129 and 143 are one digit away as well, and the expected
    // list leaves them out.
    for (const char* bib : {"123", "132", "213", "1233", "12", "124", "321"}) options.issuedBibs->insert(bib);
    const Result result = Merge(race.LineStation(), race.ChuteStation(), {}, options);
    const auto line =
        std::find_if(result.lines.begin(), result.lines.end(), [](const MergedLine& ml) { return ml.lineIndex == 12; });
    ASSERT_NE(line, result.lines.end());
    EXPECT_EQ(line->mark, Mark::Open);
    std::vector<std::string> bibs;
    for (const Candidate& c : line->candidates) bibs.push_back(c.bib);
    // L's own, C's for this place, then the issued bibs one slip away: a swap, a doubled or dropped digit, a changed
    // one.
    const std::vector<std::string> expected = {"123", "132", "213", "12", "1233", "124"};
    // Compares the order as well as the contents. 132 is also a swap of 123, yet it is listed
    // once, as C's bib for this place.
    EXPECT_EQ(bibs, expected);
}

TEST(Merge, ConflictWhenCHasLsBibElsewhere) {
    SmallRace race = CleanRace(40);
    // L typed runner 30's bib on runner 10's line.
    race.line[10].text = LineText(11, race.runners[10].crossing, race.runners[30].bib);
    const Result result = Merge(race.LineStation(), race.ChuteStation());
    const auto line =
        std::find_if(result.lines.begin(), result.lines.end(), [](const MergedLine& ml) { return ml.lineIndex == 10; });
    ASSERT_NE(line, result.lines.end());
    EXPECT_EQ(line->mark, Mark::Conflict);
    // Both sides must be on offer before they are read by index: L's typed bib with the C entry
    // that holds it, then C's bib for this place.
    ASSERT_GE(line->candidates.size(), 2U);
    EXPECT_EQ(line->candidates[0].bib, race.runners[30].bib);
    EXPECT_EQ(line->candidates[0].chuteIndex, 30);
    EXPECT_EQ(line->candidates[1].bib, race.runners[10].bib);
    // Neither side is placed silently.
    const Placed placed = PlacedBibs(result);
    EXPECT_EQ(placed.line.at(10), "");
    EXPECT_EQ(placed.line.at(30), "");
}

}  // namespace
}  // namespace tavrel::merge
