// Corrections at line 1 of races of 100, 10 000 and 30 000 lines (the finish
// file rewritten durably each time), beside the floor: a durable replace of
// a file of the same size with the bare system calls.

#include <benchmark/benchmark.h>

#include "bench/bench_folder.h"
#include "bench/bench_race.h"
#include "race/os/os.h"
#include "race/race_recorder.h"

namespace tavrel::bench {

namespace {

constexpr int kCorrections = 30;

struct Race {
    explicit Race(int lines) : recorder(display, clock, clock.Monotonic(), SystemFileSystem(), BenchFolder()) {
        SetClock(clock);
        WriteRace(BenchFolder(), lines);
        recorder.PrepareRace();
    }
    QuietDisplay display;
    testing::FakeClock clock;
    RaceRecorder recorder;
};

// Each timed correction is undone outside the timing, so the race keeps its size.
void BM_DeleteLine1(benchmark::State& state) {
    Race race(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        race.recorder.SelectLine(0);
        race.recorder.DeleteLine();
        state.PauseTiming();
        race.recorder.SelectLine(0);
        race.recorder.InsertPlaceholder();
        state.ResumeTiming();
    }
}

void BM_InsertBeforeLine1(benchmark::State& state) {
    Race race(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        race.recorder.SelectLine(0);
        race.recorder.InsertPlaceholder();
        state.PauseTiming();
        race.recorder.SelectLine(0);
        race.recorder.DeleteLine();
        state.ResumeTiming();
    }
}

void BM_AttachBibLine1(benchmark::State& state) {
    Race race(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        race.recorder.SelectLine(0);
        race.recorder.AttachBib("4242");
    }
}

void BM_DurableReplace(benchmark::State& state) {
    const std::string content = FinishFileOf(static_cast<int>(state.range(0)));
    for (auto _ : state) DurableReplace(BenchFolder(), "finish.txt", content);
}

void Sizes(benchmark::internal::Benchmark* bench) {
    bench->Arg(100)->Arg(10000)->Arg(30000)->Unit(benchmark::kMicrosecond)->Iterations(kCorrections)->Repetitions(3);
}

BENCHMARK(BM_DeleteLine1)->Apply(Sizes);
BENCHMARK(BM_InsertBeforeLine1)->Apply(Sizes);
BENCHMARK(BM_AttachBibLine1)->Apply(Sizes);
BENCHMARK(BM_DurableReplace)->Apply(Sizes);

}  // namespace

}  // namespace tavrel::bench
