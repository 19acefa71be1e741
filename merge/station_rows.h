#pragma once

#include <string>
#include <vector>

#include "merge/two_stations.h"

namespace tavrel::merge {

// One of L's lines as the merge sees it.
struct LineRow {
    int index = 0;  // in Station::lines
    // The line's race time; for a line without one (a placeholder, a time
    // that does not read) the time of the line before it, so that it keeps
    // its place.
    int time = 0;
    bool timed = false;  // whether `time` is the line's own
    std::string bib;     // typed at L; empty: none
};

// One of C's entries.
struct ChuteRow {
    int index = 0;  // in Station::lines
    int time = 0;
    std::string bib;
};

// L's lines that are not blank, in L's order.
// Throws MergeError when most of them are no finish lines, or there are none.
std::vector<LineRow> LineRows(const Station& line);

// C's entries that have a time and a bib, in C's order; one whose time goes
// back is left out. Throws MergeError when most lines are no finish lines, or
// none is left.
std::vector<ChuteRow> ChuteRows(const Station& chute);

// Whether `bib` is a plausible bib: digits only, no leading zero.
bool PlainBib(const std::string& bib);

}  // namespace tavrel::merge
