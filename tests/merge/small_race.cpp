#include "small_race.h"

#include <algorithm>

#include "race/finish_line.h"

namespace tavrel::merge::testing {

std::string LineText(int n, int time, const std::string& bib) {
    std::string text = ComposeFinishLine(n, time);
    return bib.empty() ? text : WithBib(text, bib);
}

SmallRace CleanRace(int count, int delay, std::vector<int> typed) {
    static const int gaps[] = {4, 7, 3, 9, 5, 6, 2, 8, 5, 3};
    static const int jitter[] = {0, 1, 0, -1, 1, 0, 0, -1, 1, 0, -1};
    SmallRace race;
    int t = 600;
    for (int r = 0; r < count; ++r) {
        t += gaps[r % 10];
        Runner runner;
        runner.crossing = t;
        runner.bib = std::to_string(101 + 7 * ((r * 37) % 97));
        runner.chuteTime = t + delay + r / 10 + jitter[r % 11];
        runner.lineTyped = std::find(typed.begin(), typed.end(), r) != typed.end();
        race.runners.push_back(runner);
    }
    for (int r = 0; r < count; ++r) {
        const Runner& runner = race.runners[static_cast<std::size_t>(r)];
        race.line.push_back({r, LineText(r + 1, runner.crossing, runner.lineTyped ? runner.bib : "")});
        race.chute.push_back({r, runner.chuteTime, runner.bib});
    }
    return race;
}

Station SmallRace::LineStation() const {
    Station station;
    for (const LineRecord& record : line) station.lines.push_back(record.text);
    return station;
}

Station SmallRace::ChuteStation() const {
    Station station;
    int n = 0;
    for (const ChuteRecord& record : chute) station.lines.push_back(LineText(++n, record.time, record.bib));
    return station;
}

}  // namespace tavrel::merge::testing
