#pragma once

#include <cstddef>
#include <vector>

namespace tavrel::merge {

// The cells of an alignment of n L lines with m C entries that it looks at:
// cell (i, j) is the state after the first i lines and the first j entries,
// kept for j in [lo[i], hi[i]]. Rows overlap so that a path from (0, 0) to
// (n, m) always exists, and both bounds never go back.
struct Band {
    std::vector<int> lo, hi;
    std::vector<std::size_t> start;  // of each row in a flat array
    std::size_t cells = 0;

    bool Has(int i, int j) const { return j >= lo[i] && j <= hi[i]; }
    std::size_t At(int i, int j) const { return start[i] + static_cast<std::size_t>(j - lo[i]); }
};

// The band whose row i >= 1 holds every pairing of line i - 1 with an entry
// k in [first[i - 1], last[i - 1]] (last < first: none), as given per line;
// m is the count of entries.
Band MakeBand(const std::vector<int>& first, const std::vector<int>& last, int m);

}  // namespace tavrel::merge
