#include "merge/two_stations.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "merge/delay_curve.h"
#include "merge/pairing.h"
#include "merge/station_rows.h"
#include "merge/typos.h"
#include "race/finish_file_text.h"
#include "race/finish_line.h"

namespace tavrel::merge {

Station StationOfText(const std::string& content) { return Station{ReadFinishText(content).lines}; }

namespace {

// How much of a bib's chance a line's own window of a second either side must
// hold before the bib goes to the line without asking.
constexpr double kSure = 0.92;
constexpr double kSureInQueue = 0.98;  // where C was behind
constexpr double kTypedHolds = 0.5;    // the chance at which C agrees with a bib typed at L
constexpr double kShown = 0.05;        // the least chance a candidate is shown with
constexpr int kWindowSeconds = 1;
constexpr std::size_t kCandidates = 3;
constexpr int kBracket = 2;  // seconds between L's lines around an added one

struct Work {
    const std::vector<LineRow>& line;
    const std::vector<ChuteRow>& chute;
    const Options& options;
    std::vector<MergedLine> lines;  // per L row
    std::vector<MergedLine> added;
    std::vector<int> addedAfter;  // per added line: the count of L rows before it
    std::unordered_set<std::string> placed;
    std::vector<bool> used, blocked;  // per entry
    double farBib = 0;                // a bib above this is far outside the others' range
};

bool Issued(const Work& w, const std::string& bib) {
    return !w.options.issuedBibs || w.options.issuedBibs->contains(bib);
}

bool FarOutside(const Work& w, const std::string& bib) {
    if (!PlainBib(bib)) return true;
    return w.farBib > 0 && std::stod(bib) > w.farBib;
}

double FarLimit(const std::vector<ChuteRow>& chute) {
    std::vector<double> values;
    for (const ChuteRow& row : chute)
        if (PlainBib(row.bib)) values.push_back(std::stod(row.bib));
    if (values.size() < 20) return 0;
    // The 95th percentile: a few bibs far outside do not move it.
    const std::size_t k = values.size() * 95 / 100;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
    return 1.25 * values[k] + 10;
}

Fixed FixedByDecisions(const std::vector<LineRow>& line, const std::vector<ChuteRow>& chute,
                       const std::vector<Decision>& decisions, std::unordered_map<int, int>& rowOfLine,
                       std::unordered_map<int, int>& rowOfEntry) {
    Fixed fixed;
    fixed.lineEntry.assign(line.size(), -1);
    fixed.lineAlone.assign(line.size(), false);
    fixed.entryAlone.assign(chute.size(), false);
    for (const Decision& d : decisions) {
        const auto entry = rowOfEntry.find(d.chuteIndex);
        int e = entry == rowOfEntry.end() ? -1 : entry->second;
        if (d.lineIndex < 0) {
            if (e >= 0) fixed.entryAlone[static_cast<std::size_t>(e)] = true;
            continue;
        }
        const auto row = rowOfLine.find(d.lineIndex);
        if (row == rowOfLine.end()) continue;
        const auto i = static_cast<std::size_t>(row->second);
        if (d.kind != Decision::Kind::Bib) {
            fixed.lineAlone[i] = true;
            continue;
        }
        if (e < 0 || chute[static_cast<std::size_t>(e)].bib != d.bib) {
            // A typed bib: C's entry of it, when C has it once.
            e = -1;
            for (std::size_t k = 0; k < chute.size(); ++k)
                if (chute[k].bib == d.bib) e = e == -1 ? static_cast<int>(k) : -2;
        }
        if (e >= 0 && std::find(fixed.lineEntry.begin(), fixed.lineEntry.end(), e) == fixed.lineEntry.end())
            fixed.lineEntry[i] = e;
        else
            fixed.lineAlone[i] = true;
    }
    return fixed;
}

void AddCandidate(std::vector<Candidate>& to, const std::string& bib, double chance, int entry) {
    for (const Candidate& c : to)
        if (c.bib == bib) return;
    to.push_back({bib, chance, entry});
}

}  // namespace

Result Merge(const Station& line, const Station& chute, const std::vector<Decision>& decisions,
             const Options& options) {
    const std::vector<LineRow> lrows = LineRows(line);
    const std::vector<ChuteRow> crows = ChuteRows(chute);
    if (line.lines == chute.lines)
        throw MergeError("Twee keer hetzelfde bestand: kies voor de sluis het bestand van de tweede computer.");
    const DelayCurve curve = FindDelays(lrows, crows, options);
    const std::vector<double>& delays = curve.delay;

    std::unordered_map<int, int> rowOfLine, rowOfEntry;
    for (std::size_t i = 0; i < lrows.size(); ++i) rowOfLine[lrows[i].index] = static_cast<int>(i);
    for (std::size_t k = 0; k < crows.size(); ++k) rowOfEntry[crows[k].index] = static_cast<int>(k);
    const Fixed fixed = FixedByDecisions(lrows, crows, decisions, rowOfLine, rowOfEntry);
    const Pairing pairing = PairChances(lrows, crows, curve, fixed);

    const std::size_t n = lrows.size(), m = crows.size();
    Work w{lrows, crows, options, {}, {}, {}, {}, std::vector<bool>(m, false), std::vector<bool>(m, false), 0};
    w.farBib = FarLimit(crows);
    w.lines.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        MergedLine& ml = w.lines[i];
        ml.lineIndex = lrows[i].index;
        ml.lineText = line.lines[static_cast<std::size_t>(lrows[i].index)];
        if (lrows[i].timed) ml.raceTime = lrows[i].time;
        ml.mark = Mark::NoBib;
    }
    std::unordered_map<std::string, std::vector<int>> entriesOf;
    for (std::size_t k = 0; k < m; ++k) entriesOf[crows[k].bib].push_back(static_cast<int>(k));
    // Each entry's chances over the lines.
    std::vector<std::vector<std::pair<int, double>>> byEntry(m);
    for (std::size_t i = 0; i < n; ++i)
        for (const Pairing::Chance& c : pairing.byLine[i])
            byEntry[static_cast<std::size_t>(c.entry)].push_back({static_cast<int>(i), c.p});
    auto chance = [&](std::size_t i, int entry) {
        for (const Pairing::Chance& c : pairing.byLine[i])
            if (c.entry == entry) return c.p;
        return 0.0;
    };

    // 1. The operator's decisions hold.
    for (const Decision& d : decisions) {
        if (d.lineIndex < 0) continue;
        const auto row = rowOfLine.find(d.lineIndex);
        if (row == rowOfLine.end()) continue;
        const auto i = static_cast<std::size_t>(row->second);
        MergedLine& ml = w.lines[i];
        ml.decided = true;
        if (d.kind == Decision::Kind::Bib && !w.placed.contains(d.bib)) {
            ml.bib = d.bib;
            ml.mark = d.bib == lrows[i].bib ? Mark::Confirmed : Mark::FromChute;
            w.placed.insert(d.bib);
            if (fixed.lineEntry[i] >= 0) {
                ml.chuteIndex = crows[static_cast<std::size_t>(fixed.lineEntry[i])].index;
                w.used[static_cast<std::size_t>(fixed.lineEntry[i])] = true;
            }
        } else {
            ml.mark = d.kind == Decision::Kind::FalsePress ? Mark::FalsePress : Mark::NoBib;
        }
    }
    // 2. The bibs typed at L: confirmed where C has them there, a conflict where C has them elsewhere.
    for (std::size_t i = 0; i < n; ++i) {
        MergedLine& ml = w.lines[i];
        const std::string& typed = lrows[i].bib;
        if (ml.decided || typed.empty()) continue;
        const auto found = entriesOf.find(typed);
        int best = -1;
        double best_p = 0;
        if (found != entriesOf.end())
            for (int k : found->second)
                if (!w.used[static_cast<std::size_t>(k)] && chance(i, k) >= best_p) {
                    best = k;
                    best_p = chance(i, k);
                }
        if (w.placed.contains(typed)) {
            ml.mark = Mark::Conflict;
            AddCandidate(ml.candidates, typed, 0.5, best);
            continue;
        }
        if (best >= 0 && best_p >= kTypedHolds) {
            ml.bib = typed;
            ml.chuteIndex = crows[static_cast<std::size_t>(best)].index;
            ml.mark = Mark::Confirmed;
            w.used[static_cast<std::size_t>(best)] = true;
            w.placed.insert(typed);
            for (int k : found->second) w.blocked[static_cast<std::size_t>(k)] = true;
        } else if (best >= 0) {
            // C has the bib, but elsewhere: both are shown, neither is placed.
            ml.mark = Mark::Conflict;
            AddCandidate(ml.candidates, typed, 1 - best_p, crows[static_cast<std::size_t>(best)].index);
            for (const Pairing::Chance& c : pairing.byLine[i])
                if (crows[static_cast<std::size_t>(c.entry)].bib != typed) {
                    AddCandidate(ml.candidates, crows[static_cast<std::size_t>(c.entry)].bib, c.p,
                                 crows[static_cast<std::size_t>(c.entry)].index);
                    break;
                }
            w.placed.insert(typed);
            for (int k : found->second) w.blocked[static_cast<std::size_t>(k)] = true;
        } else if (pairing.lineAlone[i] >= kTypedHolds) {
            // C has no entry for this runner: L's own bib stands.
            ml.bib = typed;
            ml.mark = Mark::Confirmed;
            w.placed.insert(typed);
        } else {
            ml.mark = Mark::Open;
            AddCandidate(ml.candidates, typed, pairing.lineAlone[i], -1);
        }
    }
    // 3. C's bibs, the surest first: to the free line whose own window holds nearly all of the bib's chance.
    struct Sure {
        int entry;
        std::vector<std::pair<double, int>> lines;  // each line whose window is sure enough, by its own chance
        double mass;
    };
    std::vector<Sure> sure;
    for (std::size_t k = 0; k < m; ++k) {
        if (w.used[k] || w.blocked[k] || fixed.entryAlone[k]) continue;
        const std::string& bib = crows[k].bib;
        if (w.placed.contains(bib) || entriesOf[bib].size() > 1 || !Issued(w, bib) || FarOutside(w, bib)) continue;
        // Where L has no line for it, the runner crossed between two of L's lines.
        const int after = std::clamp(pairing.aloneAfter[k], 0, static_cast<int>(n));
        const int before_time = after > 0 ? lrows[static_cast<std::size_t>(after - 1)].time : -1000000;
        const int after_time = after < static_cast<int>(n) ? lrows[static_cast<std::size_t>(after)].time : 1000000;
        // The bib's chances over the lines, given that a line has it; with the
        // chance that L missed it where that is within the window too.
        double total = 0;
        for (const auto& [li, p] : byEntry[k]) total += p;
        Sure found{static_cast<int>(k), {}, 0};
        for (const auto& [li, p] : byEntry[k]) {
            const int t = lrows[static_cast<std::size_t>(li)].time;
            const bool alone_near = before_time >= t - kWindowSeconds && after_time <= t + kWindowSeconds;
            // More likely than not a runner L missed, unless that is within the second too.
            if (pairing.entryAlone[k] > 0.5 && !alone_near) continue;
            double mass = alone_near ? pairing.entryAlone[k] : 0;
            for (const auto& [lj, q] : byEntry[k])
                if (std::abs(lrows[static_cast<std::size_t>(lj)].time - t) <= kWindowSeconds) mass += q;
            mass /= total + (alone_near ? pairing.entryAlone[k] : 0);
            if (mass >= (pairing.queued[static_cast<std::size_t>(li)] ? kSureInQueue : kSure)) {
                found.lines.emplace_back(p, li);
                found.mass = std::max(found.mass, mass);
            }
        }
        if (found.lines.empty()) continue;
        std::sort(found.lines.rbegin(), found.lines.rend());
        sure.push_back(std::move(found));
    }
    std::sort(sure.begin(), sure.end(), [](const Sure& a, const Sure& b) { return a.mass > b.mass; });
    for (const Sure& s : sure) {
        // The free line of highest chance among those.
        MergedLine* free = nullptr;
        for (const auto& [p, li] : s.lines) {
            MergedLine& ml = w.lines[static_cast<std::size_t>(li)];
            if (!ml.decided && ml.mark == Mark::NoBib && ml.bib.empty() &&
                lrows[static_cast<std::size_t>(li)].bib.empty()) {
                free = &ml;
                break;
            }
        }
        if (free == nullptr) continue;
        MergedLine& ml = *free;
        const ChuteRow& entry = crows[static_cast<std::size_t>(s.entry)];
        ml.bib = entry.bib;
        ml.chuteIndex = entry.index;
        ml.mark = Mark::FromChute;
        w.used[static_cast<std::size_t>(s.entry)] = true;
        w.placed.insert(entry.bib);
    }
    // 4. Runners L missed: an entry that more likely than not has no line gets one of its own.
    for (std::size_t k = 0; k < m; ++k) {
        if (w.used[k] || w.blocked[k]) continue;
        const bool decided_added = fixed.entryAlone[k];
        if (!decided_added && pairing.entryAlone[k] <= 0.5) continue;
        const ChuteRow& entry = crows[k];
        const int after = std::clamp(pairing.aloneAfter[k], 0, static_cast<int>(n));
        // A line of L without a time of its own just there (a placeholder for a finish missed) may be it:
        // the operator is asked.
        if (!decided_added) {
            MergedLine* placeholder = nullptr;
            for (const int row : {after - 1, after})
                if (row >= 0 && row < static_cast<int>(n) && !lrows[static_cast<std::size_t>(row)].timed &&
                    !w.lines[static_cast<std::size_t>(row)].decided &&
                    w.lines[static_cast<std::size_t>(row)].bib.empty())
                    placeholder = &w.lines[static_cast<std::size_t>(row)];
            if (placeholder != nullptr) {
                placeholder->mark = Mark::Open;
                AddCandidate(placeholder->candidates, entry.bib, pairing.entryAlone[k], entry.index);
                w.used[k] = true;
                continue;
            }
        }
        const double delay =
            delays.empty() ? 0 : delays[static_cast<std::size_t>(std::clamp(after - 1, 0, static_cast<int>(n) - 1))];
        double estimate = entry.time - delay;
        const double unclamped = estimate;
        if (after > 0)
            estimate = std::max(estimate, static_cast<double>(lrows[static_cast<std::size_t>(after - 1)].time));
        if (after < static_cast<int>(n))
            estimate = std::min(estimate, static_cast<double>(lrows[static_cast<std::size_t>(after)].time));
        MergedLine ml;
        ml.chuteIndex = entry.index;
        ml.raceTime = static_cast<int>(std::lround(estimate));
        ml.mark = Mark::Added;
        // The time is sure to a second only between two of L's lines close together.
        const bool bracketed =
            after > 0 && after < static_cast<int>(n) &&
            lrows[static_cast<std::size_t>(after)].time - lrows[static_cast<std::size_t>(after - 1)].time <= kBracket &&
            std::fabs(unclamped - estimate) <= kBracket;  // and C's time agrees with that place
        // Where C was behind, an entry without a line is as likely a pairing gone astray.
        const bool queued = (after > 0 && pairing.queued[static_cast<std::size_t>(after - 1)]) ||
                            (after < static_cast<int>(n) && pairing.queued[static_cast<std::size_t>(after)]);
        bool place = bracketed && !queued && !w.placed.contains(entry.bib) && entriesOf[entry.bib].size() == 1 &&
                     Issued(w, entry.bib) && !FarOutside(w, entry.bib);
        // Else its time is too unsure to be scored against the officials' list: the entry stays unused.
        if (!place && !decided_added) continue;
        if (decided_added) {
            const auto d = std::find_if(decisions.begin(), decisions.end(), [&](const Decision& x) {
                return x.lineIndex < 0 && x.chuteIndex == entry.index;
            });
            if (d->kind == Decision::Kind::FalsePress) continue;
            ml.decided = true;
            place = d->kind == Decision::Kind::Bib && !w.placed.contains(d->bib);
            if (place) ml.bib = d->bib;
        } else {
            ml.bib = entry.bib;
        }
        if (!ml.bib.empty()) w.placed.insert(ml.bib);
        w.used[k] = true;
        w.added.push_back(std::move(ml));
        w.addedAfter.push_back(after);
    }
    // 5. Every other line: open with its candidates, or no bib.
    for (std::size_t i = 0; i < n; ++i) {
        MergedLine& ml = w.lines[i];
        if (ml.decided || !ml.bib.empty() || ml.mark == Mark::Conflict) continue;
        std::map<std::string, std::pair<double, int>> by_bib;
        for (const Pairing::Chance& c : pairing.byLine[i]) {
            const ChuteRow& entry = crows[static_cast<std::size_t>(c.entry)];
            if (w.used[static_cast<std::size_t>(c.entry)] || w.placed.contains(entry.bib)) continue;
            auto& slot = by_bib[entry.bib];
            if (c.p > slot.first) slot.second = entry.index;
            slot.first += c.p;
        }
        std::vector<Candidate> found;
        for (const auto& [bib, p] : by_bib)
            if (p.first >= kShown) found.push_back({bib, p.first, p.second});
        std::sort(found.begin(), found.end(),
                  [](const Candidate& a, const Candidate& b) { return a.chance > b.chance; });
        if (found.size() > kCandidates) found.resize(kCandidates);
        for (const Candidate& c : found) AddCandidate(ml.candidates, c.bib, c.chance, c.chuteIndex);
        // A bib typed at L that C does not confirm: the bibs one slip away from it, the closest first.
        const std::string& typed = lrows[i].bib;
        if (!typed.empty()) {
            std::vector<std::pair<int, std::string>> near;
            auto consider = [&](const std::string& bib) {
                if (w.placed.contains(bib)) return;
                if (const std::optional<int> d = TypoDistance(typed, bib)) near.emplace_back(*d, bib);
            };
            for (const ChuteRow& entry : crows) consider(entry.bib);
            if (options.issuedBibs)
                for (const std::string& bib : *options.issuedBibs) consider(bib);
            std::sort(near.begin(), near.end());
            for (const auto& [d, bib] : near) AddCandidate(ml.candidates, bib, 0, -1);
        }
        if (!ml.candidates.empty()) ml.mark = Mark::Open;
    }

    Result result;
    // L's rows in order, each added line after the rows before it, by time.
    std::vector<std::size_t> order(w.added.size());
    for (std::size_t a = 0; a < order.size(); ++a) order[a] = a;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return w.addedAfter[a] != w.addedAfter[b] ? w.addedAfter[a] < w.addedAfter[b]
                                                  : w.added[a].raceTime < w.added[b].raceTime;
    });
    std::size_t next = 0;
    for (std::size_t i = 0; i <= n; ++i) {
        while (next < order.size() && static_cast<std::size_t>(w.addedAfter[order[next]]) == i)
            result.lines.push_back(std::move(w.added[order[next++]]));
        if (i < n) result.lines.push_back(std::move(w.lines[i]));
    }
    std::unordered_set<std::string> offered;
    for (const MergedLine& ml : result.lines) {
        if (ml.mark == Mark::Open || ml.mark == Mark::Conflict) ++result.open;
        for (const Candidate& c : ml.candidates) offered.insert(c.bib);
    }
    for (std::size_t k = 0; k < m; ++k)
        if (!w.used[k] && !w.placed.contains(crows[k].bib) && !offered.contains(crows[k].bib))
            result.unplacedEntries.push_back(crows[k].index);
    if (!delays.empty()) {
        const auto [lo, hi] = std::minmax_element(delays.begin(), delays.end());
        result.delayFrom = static_cast<int>(std::lround(*lo));
        result.delayTo = static_cast<int>(std::lround(*hi));
    }
    return result;
}

std::vector<std::string> ResultLines(const Result& result) {
    std::vector<std::string> out;
    int n = 0;
    for (const MergedLine& merged : result.lines) {
        if (merged.mark == Mark::FalsePress) continue;
        ++n;
        const bool placed = merged.mark != Mark::Open && merged.mark != Mark::Conflict;
        const std::string bib = placed ? merged.bib : std::string();
        std::string text =
            merged.lineIndex < 0 ? ComposeFinishLine(n, merged.raceTime.value_or(0)) : Renumbered(merged.lineText, n);
        // A line that has no bib and gets none stays without the bib's two spaces.
        if (!bib.empty() || !BibOf(text).empty()) text = WithBib(text, bib);
        out.push_back(std::move(text));
    }
    return out;
}

}  // namespace tavrel::merge
