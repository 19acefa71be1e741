// RecordFinish with a bib on a race of 998 lines (one flushed append of the
// line with its bib), beside the floor: the same bytes appended and flushed
// with the bare system calls. Both append to the same growing file, so no
// set-up runs between the timed steps.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_folder.h"
#include "bench/bench_race.h"
#include "race/os.h"
#include "race/race_recorder.h"

namespace tavrel::bench {

namespace {

constexpr int kLinesBefore = 998;
constexpr int kAppends = 300;

void BM_RecordFinishWithBib(benchmark::State& state) {
    const std::string& dir = BenchFolder();
    WriteRace(dir, kLinesBefore);
    QuietDisplay display;
    FixedClock clock;
    FixedMonotonicClock monotonic;
    RaceRecorder recorder(display, clock, monotonic, SystemFileSystem(), dir);
    recorder.PrepareRace();
    for (auto _ : state) recorder.RecordFinish("245");
}
BENCHMARK(BM_RecordFinishWithBib)->Unit(benchmark::kMicrosecond)->Iterations(kAppends)->Repetitions(3);

void BM_RecordFinishFloor(benchmark::State& state) {
    const std::string& dir = BenchFolder();
    WriteRace(dir, kLinesBefore);
    const std::string path = dir + "/finish.txt";
    for (auto _ : state) FlushedAppend(path, "999  0:23:41  245\r\n");
}
BENCHMARK(BM_RecordFinishFloor)->Unit(benchmark::kMicrosecond)->Iterations(kAppends)->Repetitions(3);

}  // namespace

}  // namespace tavrel::bench
