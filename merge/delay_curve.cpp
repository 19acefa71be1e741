#include "merge/delay_curve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "merge/band.h"

namespace tavrel::merge {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// Costs of the first alignment, in about the units of a second of delay change.
constexpr float kGapOpen = 5.0F;
constexpr float kGapExtend = 1.5F;
constexpr float kSwap = 1.0F;
constexpr float kAnchorSame = -8.0F;
constexpr float kAnchorOther = 2.0F;
constexpr int kSwapWithin = 2;  // seconds between two runners that the chute may swap
// The change of delay between two pairs that costs as much as one second of
// it without time between them: the chute's jitter, and the drift of the
// queue over the time between the two pairs (seconds per second).
constexpr float kDrift = 0.03F;
constexpr float kChange = 1.0F;

// The time at fraction q of the sorted times.
int Quantile(std::vector<int> times, double q) {
    const auto k = static_cast<std::size_t>(q * static_cast<double>(times.size() - 1));
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(k), times.end());
    return times[k];
}

void RequireDelaysInRange(const std::vector<LineRow>& line, const std::vector<ChuteRow>& chute,
                          const Options& options) {
    std::vector<int> lt, ct;
    for (const LineRow& row : line)
        if (row.timed) lt.push_back(row.time);
    for (const ChuteRow& row : chute) ct.push_back(row.time);
    if (lt.empty()) throw MergeError("Geen enkele regel van de lijn heeft een tijd.");
    const int low = -options.maxStartApartSeconds, high = options.maxDelaySeconds + options.maxStartApartSeconds;
    for (double q : {0.25, 0.5, 0.75}) {
        const int delay = Quantile(ct, q) - Quantile(lt, q);
        if (delay < low || delay > high)
            throw MergeError("De tijden van de sluis liggen niet binnen " +
                             std::to_string(options.maxDelaySeconds / 60) +
                             " minuten na die van de lijn (het verschil is ongeveer " + std::to_string(delay) +
                             " seconden): is dit het bestand van dezelfde wedstrijd, en werd START op beide "
                             "computers bij het startsein gegeven?");
    }
}

struct Cell {
    float cost = kInf;
    float delay = std::numeric_limits<float>::quiet_NaN();  // of the last pair on the best path
    float time = 0;                                         // its line's time
};
enum State : std::uint8_t { kM = 0, kX = 1, kY = 2 };

struct Step {
    int line, entry;  // a pair of the best path
};

// The pairs of the best alignment in the wide band.
std::vector<Step> Align(const std::vector<LineRow>& line, const std::vector<ChuteRow>& chute, const Options& options) {
    const int n = static_cast<int>(line.size()), m = static_cast<int>(chute.size());
    std::vector<int> first(n), last(n);
    const int low = -options.maxStartApartSeconds, high = options.maxDelaySeconds + options.maxStartApartSeconds;
    {
        int a = 0, b = 0;
        for (int i = 0; i < n; ++i) {
            while (a < m && chute[a].time < line[i].time + low) ++a;
            b = std::max(b, a);
            while (b < m && chute[b].time <= line[i].time + high) ++b;
            first[i] = a;
            last[i] = line[i].timed ? b - 1 : a - 1;
        }
    }
    const Band band = MakeBand(first, last, m);
    // Per cell: how each state was reached. M: 0-2 from M/X/Y diagonally, 3-5 a swap from M/X/Y.
    std::vector<std::uint8_t> from(3 * band.cells);
    std::vector<std::vector<Cell>> rows(3);  // rows i, i - 1, i - 2, each 3 cells per j
    auto row_of = [&](int i) -> std::vector<Cell>& { return rows[static_cast<std::size_t>(i % 3)]; };
    auto cell = [&](int i, int j, int s) -> Cell& {
        return row_of(i)[3 * static_cast<std::size_t>(j - band.lo[i]) + static_cast<std::size_t>(s)];
    };
    // The change of delay since the last pair, in units of what the jitter and
    // the drift over the time between them make likely.
    auto pair_cost = [&](int li, int cj, float last_delay, float last_time, float& delay) {
        delay = static_cast<float>(chute[cj].time - line[li].time);
        const float apart = (static_cast<float>(line[li].time) - last_time) * kDrift;
        float cost =
            std::isnan(last_delay) ? 0.0F : kChange * std::fabs(delay - last_delay) / std::sqrt(2.0F + apart * apart);
        if (!line[li].bib.empty()) cost += line[li].bib == chute[cj].bib ? kAnchorSame : kAnchorOther;
        return cost;
    };
    for (int i = 0; i <= n; ++i) {
        std::vector<Cell>& row = row_of(i);
        row.assign(3 * static_cast<std::size_t>(band.hi[i] - band.lo[i] + 1), Cell{});
        for (int j = band.lo[i]; j <= band.hi[i]; ++j) {
            std::uint8_t* why = &from[3 * band.At(i, j)];
            if (i == 0 && j == 0) {
                cell(0, 0, kM).cost = 0;
                continue;
            }
            // M: line i - 1 with entry j - 1.
            if (i > 0 && j > 0 && j - 1 >= first[i - 1] && j - 1 <= last[i - 1] && band.Has(i - 1, j - 1)) {
                Cell best;
                for (int s = 0; s < 3; ++s) {
                    const Cell& p = cell(i - 1, j - 1, s);
                    if (p.cost == kInf) continue;
                    float delay = 0;
                    const float c = p.cost + pair_cost(i - 1, j - 1, p.delay, p.time, delay);
                    if (c < best.cost) {
                        best = {c, delay, static_cast<float>(line[i - 1].time)};
                        why[kM] = static_cast<std::uint8_t>(s);
                    }
                }
                // A swap: lines i - 2, i - 1 with entries j - 1, j - 2.
                if (i > 1 && j > 1 && band.Has(i - 2, j - 2) && line[i - 1].time - line[i - 2].time <= kSwapWithin &&
                    line[i - 2].timed && line[i - 1].timed && j - 1 <= last[i - 2] && j - 2 >= first[i - 1]) {
                    for (int s = 0; s < 3; ++s) {
                        const Cell& p = cell(i - 2, j - 2, s);
                        if (p.cost == kInf) continue;
                        float d1 = 0, d2 = 0;
                        const float c1 = pair_cost(i - 2, j - 1, p.delay, p.time, d1);
                        const float c =
                            p.cost + c1 + pair_cost(i - 1, j - 2, d1, static_cast<float>(line[i - 2].time), d2) + kSwap;
                        if (c < best.cost) {
                            best = {c, d2, static_cast<float>(line[i - 1].time)};
                            why[kM] = static_cast<std::uint8_t>(3 + s);
                        }
                    }
                }
                cell(i, j, kM) = best;
            }
            // X: line i - 1 alone.
            if (i > 0 && band.Has(i - 1, j)) {
                Cell best;
                for (int s = 0; s < 3; ++s) {
                    const Cell& p = cell(i - 1, j, s);
                    const float c = p.cost + (s == kX ? kGapExtend : kGapOpen);
                    if (c < best.cost) {
                        best = {c, p.delay, p.time};
                        why[kX] = static_cast<std::uint8_t>(s);
                    }
                }
                cell(i, j, kX) = best;
            }
            // Y: entry j - 1 alone.
            if (j > band.lo[i]) {
                Cell best;
                for (int s = 0; s < 3; ++s) {
                    const Cell& p = cell(i, j - 1, s);
                    const float c = p.cost + (s == kY ? kGapExtend : kGapOpen);
                    if (c < best.cost) {
                        best = {c, p.delay, p.time};
                        why[kY] = static_cast<std::uint8_t>(s);
                    }
                }
                cell(i, j, kY) = best;
            }
        }
    }
    // Back from (n, m).
    std::vector<Step> steps;
    int i = n, j = m, s = kM;
    {
        float best = kInf;
        for (int t = 0; t < 3; ++t)
            if (cell(n, m, t).cost < best) {
                best = cell(n, m, t).cost;
                s = t;
            }
    }
    while (i > 0 || j > 0) {
        const std::uint8_t why = from[3 * band.At(i, j) + static_cast<std::size_t>(s)];
        if (s == kM) {
            if (why >= 3) {
                steps.push_back({i - 1, j - 2});
                steps.push_back({i - 2, j - 1});
                i -= 2;
                j -= 2;
                s = why - 3;
            } else {
                steps.push_back({i - 1, j - 1});
                --i;
                --j;
                s = why;
            }
        } else if (s == kX) {
            --i;
            s = why;
        } else {
            --j;
            s = why;
        }
    }
    std::reverse(steps.begin(), steps.end());
    return steps;
}

double Median(std::vector<double>& values) {
    const std::size_t k = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
    return values[k];
}

}  // namespace

DelayCurve FindDelays(const std::vector<LineRow>& line, const std::vector<ChuteRow>& chute, const Options& options) {
    RequireDelaysInRange(line, chute, options);
    const std::vector<Step> steps = Align(line, chute, options);
    std::vector<double> times, delays;
    for (const Step& step : steps) {
        if (!line[step.line].timed) continue;
        times.push_back(line[step.line].time);
        delays.push_back(chute[step.entry].time - line[step.line].time);
    }
    DelayCurve curve;
    std::vector<double>& result = curve.delay;
    result.assign(line.size(), 0.0);
    if (times.empty()) {
        return curve;
    }
    // A robust local line through the pairs within half a minute either side
    // (at least 6 within two minutes, and at most 20 pairs, each side): least
    // squares, reweighted so that pairs far from the line count little.
    const std::size_t p = times.size();
    std::vector<double> smooth(p), window;
    constexpr double kReach = 30.0;
    constexpr std::size_t kAtLeast = 6;
    // But no further than two minutes: where runners are few the delay may change much between them.
    constexpr double kReachMost = 120.0;
    // At most so many pairs either side, so that the line follows a queue that builds in a burst.
    constexpr std::size_t kAtMost = 20;
    constexpr double kFar = 4.0;  // seconds off the line at which a pair no longer counts
    std::size_t a = 0, b = 0;
    for (std::size_t k = 0; k < p; ++k) {
        while (a < k && ((times[k] - times[a] > kReach && k - a > kAtLeast) || k - a > kAtMost ||
                         times[k] - times[a] > kReachMost))
            ++a;
        b = std::max(b, k);
        while (b + 1 < p && (times[b + 1] - times[k] <= kReach || b < k + kAtLeast) && b + 1 <= k + kAtMost &&
               times[b + 1] - times[k] <= kReachMost)
            ++b;
        window.assign(delays.begin() + static_cast<std::ptrdiff_t>(a),
                      delays.begin() + static_cast<std::ptrdiff_t>(b + 1));
        double level = Median(window), slope = 0;
        for (int round = 0; round < 3; ++round) {
            double sw = 0, st = 0, sd = 0, stt = 0, std_ = 0;
            for (std::size_t q = a; q <= b; ++q) {
                const double x = times[q] - times[k];
                const double r = (delays[q] - level - slope * x) / kFar;
                if (std::fabs(r) >= 1) continue;
                const double wgt = (1 - r * r) * (1 - r * r);
                sw += wgt;
                st += wgt * x;
                sd += wgt * delays[q];
                stt += wgt * x * x;
                std_ += wgt * x * delays[q];
            }
            if (sw <= 0) break;
            const double det = sw * stt - st * st;
            if (det > 1e-9 * sw * sw) {
                slope = (sw * std_ - st * sd) / det;
                level = (sd - slope * st) / sw;
            } else {
                slope = 0;
                level = sd / sw;
            }
        }
        smooth[k] = level;
    }
    // Each line's delay between the pairs around its time.
    std::size_t k = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const double t = line[i].time;
        while (k + 1 < p && times[k + 1] <= t) ++k;
        if (t <= times[0]) {
            result[i] = smooth[0];
        } else if (k + 1 >= p) {
            result[i] = smooth[p - 1];
        } else {
            const double span = times[k + 1] - times[k];
            const double x = span > 0 ? (t - times[k]) / span : 0.0;
            result[i] = smooth[k] + x * (smooth[k + 1] - smooth[k]);
        }
    }
    return curve;
}

}  // namespace tavrel::merge
