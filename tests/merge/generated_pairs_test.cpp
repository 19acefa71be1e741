// Invariants of the merge on pairs of a small generator: races of a few
// hundred runners in bursts and lulls, with the errors of both stations.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "merge/two_stations.h"
#include "race/finish_line.h"

namespace tavrel::merge {
namespace {

// A draw in [0, 1) from the generator's raw output, the same on every platform.
double Draw(std::mt19937& rng) { return static_cast<double>(rng()) / 4294967296.0; }

struct Pair {
    Station line, chute;
};

struct Errors {
    double lineMiss = 0.01, lineDouble = 0.005, lineTyped = 0.05;
    double chuteMiss = 0.01, chuteTypo = 0.01;
};

// `count` runners; what each station recorded of them. `at` and `kind`
// put one more error into the race: 1 L misses runner `at`, 2 L presses
// twice for it, 3 C misses it.
Pair Generate(std::uint32_t seed, int count, const Errors& errors, int at = -1, int kind = 0) {
    std::mt19937 rng(seed);
    std::vector<double> crossing;
    double t = 300;
    for (int r = 0; r < count; ++r) {
        const bool burst = Draw(rng) < 0.3;
        t += burst ? 0.2 + 0.6 * Draw(rng) : 1 + 12 * Draw(rng);
        crossing.push_back(t);
    }
    std::vector<std::string> bibs;
    std::set<int> taken;
    while (static_cast<int>(bibs.size()) < count) {
        const int bib = 1 + static_cast<int>(Draw(rng) * 1.15 * count);
        if (taken.insert(bib).second) bibs.push_back(std::to_string(bib));
    }
    Pair pair;
    double chute_last = 0;
    std::vector<std::pair<int, std::string>> chute_rows;
    std::vector<std::pair<int, std::string>> line_rows;
    for (int r = 0; r < count; ++r) {
        const double a = Draw(rng), b = Draw(rng), c = Draw(rng), d = Draw(rng), e = Draw(rng), f = Draw(rng);
        const int line_time = static_cast<int>(crossing[static_cast<std::size_t>(r)] + 0.15);
        const bool line_misses = (r == at && kind == 1) || (r != at && a < errors.lineMiss);
        if (!line_misses) {
            line_rows.emplace_back(line_time, b < errors.lineTyped ? bibs[static_cast<std::size_t>(r)] : "");
            if ((r == at && kind == 2) || (r != at && c < errors.lineDouble)) line_rows.emplace_back(line_time, "");
        }
        const double delay = 40 + 60 * (crossing[static_cast<std::size_t>(r)] - 300) / (crossing.back() + 1);
        chute_last = std::max(chute_last + 0.3, crossing[static_cast<std::size_t>(r)] + delay + 2 * (d - 0.5));
        const bool chute_misses = (r == at && kind == 3) || (r != at && e < errors.chuteMiss);
        if (!chute_misses)
            chute_rows.emplace_back(static_cast<int>(chute_last), f < errors.chuteTypo
                                                                      ? bibs[static_cast<std::size_t>(r)] + "9"
                                                                      : bibs[static_cast<std::size_t>(r)]);
    }
    int n = 0;
    for (const auto& [time, bib] : line_rows) {
        std::string text = ComposeFinishLine(++n, time);
        pair.line.lines.push_back(bib.empty() ? text : WithBib(text, bib));
    }
    n = 0;
    for (const auto& [time, bib] : chute_rows) pair.chute.lines.push_back(WithBib(ComposeFinishLine(++n, time), bib));
    return pair;
}

TEST(MergeOfGeneratedPairs, KeepsLsTimesAndUsesEachEntryAndBibOnce) {
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        const Pair pair = Generate(seed, 300, Errors{});
        const Result result = Merge(pair.line, pair.chute);
        std::vector<int> seen(pair.line.lines.size(), 0);
        std::set<int> entries;
        std::set<std::string> bibs;
        for (const MergedLine& ml : result.lines) {
            if (ml.lineIndex >= 0) {
                ++seen[static_cast<std::size_t>(ml.lineIndex)];
                EXPECT_EQ(ml.raceTime, RaceTimeOf(pair.line.lines[static_cast<std::size_t>(ml.lineIndex)]));
            }
            if (ml.chuteIndex >= 0) {
                EXPECT_TRUE(entries.insert(ml.chuteIndex).second) << "entry " << ml.chuteIndex;
            }
        }
        for (int count : seen) EXPECT_EQ(count, 1);
        // The finish file: every one of L's times, each bib once.
        std::multiset<int> times;
        for (const std::string& text : ResultLines(result)) {
            times.insert(RaceTimeOf(text).value_or(-1));
            const std::string bib(BibOf(text));
            if (!bib.empty()) {
                EXPECT_TRUE(bibs.insert(bib).second) << "bib " << bib;
            }
        }
        for (const std::string& text : pair.line.lines) {
            const auto found = times.find(RaceTimeOf(text).value_or(-1));
            ASSERT_NE(found, times.end()) << text;
            times.erase(found);
        }
        EXPECT_GT(bibs.size(), pair.line.lines.size() * 8 / 10);
    }
}

TEST(MergeOfGeneratedPairs, OneErrorChangesOnlyTheLinesAroundIt) {
    const Errors clean{0, 0, 0.05, 0, 0};
    const char* kinds[] = {"", "L misses", "L presses twice", "C misses"};
    for (std::uint32_t seed = 1; seed <= 4; ++seed)
        for (int kind = 1; kind <= 3; ++kind)
            for (int at : {20, 150, 280}) {
                SCOPED_TRACE(std::to_string(seed) + ": " + kinds[kind] + " at runner " + std::to_string(at));
                const Pair before = Generate(seed, 300, clean);
                const Pair after = Generate(seed, 300, clean, at, kind);
                // Each time's bib, before and after (times a second apart hold few runners).
                auto bibs_by_time = [](const Result& result) {
                    std::multimap<int, std::string> by_time;
                    for (const std::string& text : ResultLines(result))
                        by_time.emplace(RaceTimeOf(text).value_or(-1), std::string(BibOf(text)));
                    return by_time;
                };
                const auto a = bibs_by_time(Merge(before.line, before.chute));
                const auto b = bibs_by_time(Merge(after.line, after.chute));
                std::multiset<std::pair<int, std::string>> sa(a.begin(), a.end()), sb(b.begin(), b.end());
                std::vector<std::pair<int, std::string>> changed;
                std::set_symmetric_difference(sa.begin(), sa.end(), sb.begin(), sb.end(), std::back_inserter(changed));
                EXPECT_LE(changed.size(), 8U);
            }
}

}  // namespace
}  // namespace tavrel::merge
