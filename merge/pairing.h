#pragma once

#include <vector>

#include "merge/delay_curve.h"
#include "merge/station_rows.h"

namespace tavrel::merge {

// What is fixed before the pairing: an L line that pairs with one entry, or
// with none; an entry that pairs with no line.
struct Fixed {
    std::vector<int> lineEntry;    // per L line: the entry it pairs with, -1: free
    std::vector<bool> lineAlone;   // per L line: pairs with none
    std::vector<bool> entryAlone;  // per entry: pairs with no line
};

struct Pairing {
    struct Chance {
        int entry;
        double p;
    };
    std::vector<std::vector<Chance>> byLine;  // per L line: the entries it may pair with
    std::vector<double> lineAlone;            // per L line: the chance it pairs with none
    std::vector<double> entryAlone;           // per entry: the chance no line has it (L missed it)
    std::vector<int> aloneAfter;              // per entry: how many L lines most likely come before it then
    std::vector<bool> queued;                 // per L line: C was behind there, its times tell less
};

// The chances of each pairing of L's lines with C's entries, around C's
// delay after L at each line (`curve`): a pair hidden Markov model of the
// two lists in order (a pair, an L line alone, an entry alone, two runners
// swapped in the chute), tempered so that it is not overconfident, summed
// over every alignment by forward-backward in a band of some seconds around
// the delay. Where C was behind (a queue in the chute builds or melts: C
// has many fewer or more entries than L has lines around it), C's times
// tell less of the crossings, and count less; where that is so for a
// quarter of the lines, C cannot keep up, and they count less everywhere. Where the delay changes fast (a queue in the
// chute), C's times tell less, and count less. An L line without a time of its own pairs with nothing.
Pairing PairChances(const std::vector<LineRow>& line, const std::vector<ChuteRow>& chute, const DelayCurve& curve,
                    const Fixed& fixed);

}  // namespace tavrel::merge
