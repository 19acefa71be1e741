#include "merge/pairing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "merge/band.h"

namespace tavrel::merge {
namespace {

constexpr double kNone = -std::numeric_limits<double>::infinity();
// The chute's jitter around the delay, and the share of pairs far from it (a queue, a curve that lags).
constexpr double kSigma = 1.5;
constexpr double kFar = 0.05;
constexpr double kWindow = 12.0;  // seconds either side of the delay that a pair may be
// Chances of the model's steps.
constexpr double kLineAlone = 0.004;   // C missed the runner, or L pressed twice
constexpr double kEntryAlone = 0.003;  // L missed the runner
constexpr double kGapGoesOn = 0.15;
constexpr double kGapTurns = 0.01;  // from one kind of gap straight into the other
constexpr double kSwapped = 0.02;   // of two runners close together
constexpr int kSwapWithin = 2;
constexpr double kSameBib = 30.0, kOtherBib = 0.03;
// The tempering: the timing evidence to this power, so that it is not overconfident; the steps'
// chances as they are.
constexpr double kEmitPower = 0.7;
constexpr double kStepPower = 1.0;
constexpr double kRateReach = 10;
// Where C was behind: the seconds either side in which L's lines and C's
// entries are counted, the share by which the counts then differ, and the
// power of its timing evidence there.
constexpr double kQueueReach = 15;
constexpr double kQueueShare = 0.3;
constexpr double kQueueEmitPower = 0.15;
// The share of L's lines where C was behind from which it is taken to be behind everywhere, and the
// power of its timing evidence then.
constexpr double kBehindShare = 0.25;
constexpr double kBehindEmitPower = 0.3;

double LogSum(double a, double b) {
    if (a == kNone) return b;
    if (b == kNone) return a;
    return a > b ? a + std::log1p(std::exp(b - a)) : b + std::log1p(std::exp(a - b));
}
double LogSum(double a, double b, double c, double d) { return LogSum(LogSum(a, b), LogSum(c, d)); }

enum State { kM, kW, kX, kY, kStates };

}  // namespace

Pairing PairChances(const std::vector<LineRow>& line, const std::vector<ChuteRow>& chute, const DelayCurve& curve,
                    const Fixed& fixed) {
    const std::vector<double>& delays = curve.delay;
    const int n = static_cast<int>(line.size()), m = static_cast<int>(chute.size());
    // Each line's entries: those within the window around its delay, or the one fixed.
    std::vector<int> first(n), last(n);
    {
        int a = 0, b = 0;
        for (int i = 0; i < n; ++i) {
            const double centre = line[i].time + delays[i];
            while (a < m && chute[a].time < centre - kWindow) ++a;
            b = std::max(b, a);
            while (b < m && chute[b].time <= centre + kWindow) ++b;
            first[i] = a;
            last[i] = b - 1;
            if (fixed.lineEntry[i] >= 0) {
                first[i] = std::min(first[i], fixed.lineEntry[i]);
                last[i] = std::max(last[i], fixed.lineEntry[i]);
            }
        }
        // Bounds that never go back.
        for (int i = 1; i < n; ++i) first[i] = std::max(first[i], first[i - 1]);
        for (int i = n - 2; i >= 0; --i) last[i] = std::min(last[i], last[i + 1]);
        for (int i = 0; i < n; ++i)
            if (fixed.lineEntry[i] >= 0) {
                first[i] = std::min(first[i], fixed.lineEntry[i]);
                last[i] = std::max(last[i], fixed.lineEntry[i]);
            }
    }
    const Band band = MakeBand(first, last, m);

    std::vector<int> entry_line(m, -1);
    for (int i = 0; i < n; ++i)
        if (fixed.lineEntry[i] >= 0) entry_line[fixed.lineEntry[i]] = i;
    const double far = kFar / (2 * kWindow);
    const double near = (1 - kFar) / (kSigma * std::sqrt(2 * std::numbers::pi));
    // How many entries a second C has around each entry: a pair is evidence
    // against the chance of an entry alone just there.
    std::vector<double> log_rate(m);
    {
        int a = 0, b = 0;
        for (int k = 0; k < m; ++k) {
            while (chute[a].time < chute[k].time - kRateReach) ++a;
            while (b < m && chute[b].time <= chute[k].time + kRateReach) ++b;
            log_rate[k] = std::log(std::max(b - a, 1) / (2 * kRateReach + 1));
        }
    }
    // Per line: whether C was behind there, in a queue that builds or melts:
    // C then has many fewer or more entries than L has lines around it, and
    // its times say less of the crossings.
    std::vector<double> emit_power(n, kEmitPower);
    std::vector<bool> queued(n, false);
    {
        // Counted within C's time span only (less its jitter): before C started and after it stopped it has
        // no entries at all.
        std::vector<int> line_times(n), chute_times(m);
        for (int i = 0; i < n; ++i) line_times[i] = line[i].time;
        for (int k = 0; k < m; ++k) chute_times[k] = chute[k].time;
        auto count = [](const std::vector<int>& times, double lo, double hi) {
            if (hi < lo) return 0;
            return static_cast<int>(std::upper_bound(times.begin(), times.end(), hi) -
                                    std::lower_bound(times.begin(), times.end(), lo));
        };
        for (int i = 0; i < n && m > 0; ++i) {
            const double lo = std::max(line[i].time - kQueueReach, chute.front().time - delays[i] + kSigma);
            const double hi = std::min(line[i].time + kQueueReach, chute.back().time - delays[i] - kSigma);
            const int nl = count(line_times, std::ceil(lo), std::floor(hi));
            const int nc = count(chute_times, std::ceil(lo + delays[i]), std::floor(hi + delays[i]));
            queued[i] = std::abs(nl - nc) > kQueueShare * std::max({nl, nc, 1});
            if (queued[i]) emit_power[i] = kQueueEmitPower;
        }
        // A C that is behind this often cannot keep up at all: its times tell less everywhere.
        if (static_cast<double>(std::count(queued.begin(), queued.end(), true)) > kBehindShare * n) {
            std::fill(queued.begin(), queued.end(), true);
            std::fill(emit_power.begin(), emit_power.end(), kBehindEmitPower);
        }
    }
    // The tempered log chance of line li paired with entry cj.
    auto emit = [&](int li, int cj) {
        if (cj < first[li] || cj > last[li]) return kNone;
        if (fixed.lineEntry[li] >= 0) return fixed.lineEntry[li] == cj ? 0.0 : kNone;
        if (entry_line[cj] >= 0 || fixed.lineAlone[li] || fixed.entryAlone[cj] || !line[li].timed) return kNone;
        const double r = chute[cj].time - line[li].time - delays[li];
        double e = std::log(near * std::exp(-0.5 * r * r / (kSigma * kSigma)) + far) - log_rate[cj];
        if (!line[li].bib.empty()) e += std::log(line[li].bib == chute[cj].bib ? kSameBib : kOtherBib);
        return emit_power[li] * e;
    };
    auto step = [](double p) { return kStepPower * std::log(p); };
    const double to_pair = step(1 - kLineAlone - kEntryAlone), to_swap = step(kSwapped);
    const double to_line_alone = step(kLineAlone), to_entry_alone = step(kEntryAlone);
    const double gap_on = step(kGapGoesOn), gap_turns = step(kGapTurns), gap_ends = step(1 - kGapGoesOn - kGapTurns);
    auto swap_ok = [&](int i) {  // a swap of lines i - 2 and i - 1
        return i >= 2 && line[i - 1].timed && line[i - 2].timed && line[i - 1].time - line[i - 2].time <= kSwapWithin;
    };
    // Leaving state s into: a pair, a swap, an L line alone, an entry alone.
    auto into_pair = [&](int s) { return s == kX || s == kY ? gap_ends : to_pair; };
    auto into_line_alone = [&](int s) { return s == kX ? gap_on : s == kY ? gap_turns : to_line_alone; };
    auto into_entry_alone = [&](int s) { return s == kY ? gap_on : s == kX ? gap_turns : to_entry_alone; };

    std::vector<double> fw(kStates * band.cells, kNone), bw(kStates * band.cells, kNone);
    auto F = [&](int i, int j, int s) -> double& { return fw[kStates * band.At(i, j) + s]; };
    auto B = [&](int i, int j, int s) -> double& { return bw[kStates * band.At(i, j) + s]; };
    for (int i = 0; i <= n; ++i)
        for (int j = band.lo[i]; j <= band.hi[i]; ++j) {
            if (i == 0 && j == 0) {
                F(0, 0, kM) = 0;
                continue;
            }
            if (i > 0 && j > 0 && band.Has(i - 1, j - 1)) {
                const double e = emit(i - 1, j - 1);
                if (e != kNone) {
                    double sum = kNone;
                    for (int s = 0; s < kStates; ++s) sum = LogSum(sum, F(i - 1, j - 1, s) + into_pair(s));
                    F(i, j, kM) = sum + e;
                }
                if (swap_ok(i) && j >= 2 && band.Has(i - 2, j - 2)) {
                    const double e2 = emit(i - 2, j - 1) + emit(i - 1, j - 2);
                    if (e2 != kNone) {
                        double sum = kNone;
                        for (int s = 0; s < kStates; ++s)
                            sum = LogSum(sum, F(i - 2, j - 2, s) + (s == kX || s == kY ? gap_ends : to_swap));
                        F(i, j, kW) = sum + e2;
                    }
                }
            }
            if (i > 0 && band.Has(i - 1, j) && fixed.lineEntry[i - 1] < 0) {
                double sum = kNone;
                for (int s = 0; s < kStates; ++s) sum = LogSum(sum, F(i - 1, j, s) + into_line_alone(s));
                F(i, j, kX) = sum;
            }
            if (j > band.lo[i] && entry_line[j - 1] < 0) {
                double sum = kNone;
                for (int s = 0; s < kStates; ++s) sum = LogSum(sum, F(i, j - 1, s) + into_entry_alone(s));
                F(i, j, kY) = sum;
            }
        }
    for (int s = 0; s < kStates; ++s) B(n, m, s) = 0;
    for (int i = n; i >= 0; --i)
        for (int j = band.hi[i]; j >= band.lo[i]; --j) {
            if (i == n && j == m) continue;
            double pair = kNone, swap = kNone, line_alone = kNone, entry_alone = kNone;
            if (i < n && j < m && band.Has(i + 1, j + 1)) {
                const double e = emit(i, j);
                if (e != kNone) pair = e + B(i + 1, j + 1, kM);
            }
            if (i + 2 <= n && j + 2 <= m && swap_ok(i + 2) && band.Has(i + 2, j + 2)) {
                const double e2 = emit(i, j + 1) + emit(i + 1, j);
                if (e2 != kNone) swap = e2 + B(i + 2, j + 2, kW);
            }
            if (i < n && band.Has(i + 1, j) && fixed.lineEntry[i] < 0) line_alone = B(i + 1, j, kX);
            if (j < band.hi[i] && entry_line[j] < 0) entry_alone = B(i, j + 1, kY);
            for (int s = 0; s < kStates; ++s) {
                const bool gap = s == kX || s == kY;
                B(i, j, s) = LogSum(pair + into_pair(s), swap + (gap ? gap_ends : to_swap),
                                    line_alone + into_line_alone(s), entry_alone + into_entry_alone(s));
            }
        }
    const double z = B(0, 0, kM);
    Pairing out;
    out.queued = queued;
    out.byLine.assign(n, {});
    out.lineAlone.assign(n, 0.0);
    out.entryAlone.assign(m, 0.0);
    out.aloneAfter.assign(m, 0);
    std::vector<double> alone_best(m, 0.0);
    auto add = [&](int li, int cj, double p) {
        for (Pairing::Chance& c : out.byLine[li])
            if (c.entry == cj) {
                c.p += p;
                return;
            }
        out.byLine[li].push_back({cj, p});
    };
    for (int i = 0; i <= n; ++i)
        for (int j = band.lo[i]; j <= band.hi[i]; ++j) {
            const double pm = std::exp(F(i, j, kM) + B(i, j, kM) - z);
            if (i > 0 && j > 0 && pm > 1e-6) add(i - 1, j - 1, pm);
            const double pw = std::exp(F(i, j, kW) + B(i, j, kW) - z);
            if (pw > 1e-6) {
                add(i - 2, j - 1, pw);
                add(i - 1, j - 2, pw);
            }
            const double px = std::exp(F(i, j, kX) + B(i, j, kX) - z);
            if (i > 0) out.lineAlone[i - 1] += px;
            const double py = std::exp(F(i, j, kY) + B(i, j, kY) - z);
            if (j > 0) {
                out.entryAlone[j - 1] += py;
                if (py > alone_best[j - 1]) {
                    alone_best[j - 1] = py;
                    out.aloneAfter[j - 1] = i;
                }
            }
        }
    for (auto& chances : out.byLine)
        std::sort(chances.begin(), chances.end(),
                  [](const Pairing::Chance& a, const Pairing::Chance& b) { return a.p > b.p; });
    return out;
}

}  // namespace tavrel::merge
