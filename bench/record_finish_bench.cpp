// RecordFinish with a bib on races of 998 and 30 000 lines (one flushed
// append of the line with its bib, the bookkeeping of the bibs that finds a
// repeated one, and the journal's line appended without a flush), beside the
// floor: the same bytes appended and flushed with the bare system calls.
// Both append to the same growing file, so no set-up runs between the timed
// steps.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/bench_folder.h"
#include "bench/bench_race.h"
#include "race/os/os.h"
#include "race/race_recorder.h"

namespace tavrel::bench {

namespace {

constexpr int kAppends = 300;

void Sizes(benchmark::internal::Benchmark* bench) {
    bench->Arg(998)->Arg(30000)->Unit(benchmark::kMicrosecond)->Iterations(kAppends)->Repetitions(3);
}

// Every runner has a bib of his own, as at a real finish.
void BM_RecordFinishWithBib(benchmark::State& state) {
    const std::string& dir = BenchFolder();
    const int lines = static_cast<int>(state.range(0));
    WriteRace(dir, lines);
    QuietDisplay display;
    testing::FakeClock clock;
    SetClock(clock);
    RaceRecorder recorder(display, clock, clock.Monotonic(), SystemFileSystem(), dir,
                          {&SystemFileSystem(), dir + "/data"});
    recorder.PrepareRace();
    int bib = lines;
    for (auto _ : state) recorder.RecordFinish(std::to_string(++bib));
}
BENCHMARK(BM_RecordFinishWithBib)->Apply(Sizes);

void BM_RecordFinishFloor(benchmark::State& state) {
    const std::string& dir = BenchFolder();
    WriteRace(dir, static_cast<int>(state.range(0)));
    const std::string path = dir + "/finish.txt";
    for (auto _ : state) FlushedAppend(path, "30001  0:23:41  30001\r\n");
}
BENCHMARK(BM_RecordFinishFloor)->Apply(Sizes);

}  // namespace

}  // namespace tavrel::bench
