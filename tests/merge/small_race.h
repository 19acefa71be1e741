#pragma once

#include <string>
#include <vector>

#include "merge/two_stations.h"

namespace tavrel::merge::testing {

// A small race as the two stations record it: each runner's crossing time,
// bib, the chute's delay and its jitter, and what each station makes of it.
struct Runner {
    int crossing = 0;  // race time at the line, seconds
    std::string bib;
    int chuteTime = 0;       // race time at the end of the chute
    bool lineTyped = false;  // L typed the bib
};

struct SmallRace {
    std::vector<Runner> runners;
    // What L recorded: per line, the runner it is (-1: none, a false press or
    // a placeholder), its time and the bib typed; in order.
    struct LineRecord {
        int runner = -1;
        std::string text;
    };
    std::vector<LineRecord> line;
    struct ChuteRecord {
        int runner = -1;
        int time = 0;
        std::string bib;
    };
    std::vector<ChuteRecord> chute;

    Station LineStation() const;
    Station ChuteStation() const;
};

// `count` runners from race time 10:00 on, 2 to 9 s apart, bibs 101, 108, 115,
// ... in a shuffled order, C `delay` seconds (+ a drift of a second every ten
// runners) behind with a jitter of up to a second; L types the bib of every
// runner in `typed`. Both stations recorded every runner once, in order.
SmallRace CleanRace(int count, int delay = 40, std::vector<int> typed = {});

// L's line of runner r as text: "NNN  H:MM:SS" or with its typed bib.
std::string LineText(int n, int time, const std::string& bib = {});

}  // namespace tavrel::merge::testing
