#pragma once

#include <vector>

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
};

// The chances of each pairing of L's lines with C's entries, around C's
// delay after L at each line (`delays`): a pair hidden Markov model of the
// two lists in order (a pair, an L line alone, an entry alone, two runners
// swapped in the chute), tempered so that it is not overconfident, summed
// over every alignment by forward-backward in a band of some seconds around
// the delay. An L line without a time of its own pairs with nothing.
Pairing PairChances(const std::vector<LineRow>& line, const std::vector<ChuteRow>& chute,
                    const std::vector<double>& delays, const Fixed& fixed);

}  // namespace tavrel::merge
