#include "merge/band.h"

#include <algorithm>

namespace tavrel::merge {

Band MakeBand(const std::vector<int>& first, const std::vector<int>& last, int m) {
    const int n = static_cast<int>(first.size());
    Band band;
    band.lo.assign(n + 1, 0);
    band.hi.assign(n + 1, 0);
    // Row i: entries first..last of line i - 1 paired means j in first + 1 .. last + 1.
    for (int i = 1; i <= n; ++i) {
        band.lo[i] = std::clamp(first[i - 1], 0, m);
        band.hi[i] = std::clamp(last[i - 1] + 1, band.lo[i], m);
    }
    // Entries before L's first line: up to those it may pair with.
    band.hi[0] = n > 0 ? band.hi[1] : m;
    for (int i = 1; i <= n; ++i) {
        band.lo[i] = std::max(band.lo[i], band.lo[i - 1]);
        band.hi[i] = std::max(band.hi[i], band.hi[i - 1]);
        // A row reaches the one before it, through a pair or an L line alone.
        band.lo[i] = std::min(band.lo[i], band.hi[i - 1]);
    }
    band.hi[n] = m;
    band.start.resize(n + 2);
    band.start[0] = 0;
    for (int i = 0; i <= n; ++i)
        band.start[i + 1] = band.start[i] + static_cast<std::size_t>(band.hi[i] - band.lo[i] + 1);
    band.cells = band.start[n + 1];
    return band;
}

}  // namespace tavrel::merge
