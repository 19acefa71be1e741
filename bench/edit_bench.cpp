// The corrections at line 1 without the disk: what the finish list and the
// finish file's text make of one edit of races of 100, 10 000 and 30 000
// lines, so that a change in how an edit is interpreted shows apart from the
// flushes that dominate the corrections on disk.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "race/finish_line.h"
#include "race/finish_list.h"
#include "race/finish_text.h"

namespace tavrel::bench {

namespace {

std::vector<std::string> Lines(int count) {
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(count) + 1);
    for (int n = 1; n <= count; ++n) lines.push_back(ComposeFinishLine(n, n) + "  " + std::to_string(n));
    return lines;
}

const FinishListEdit kDeleteLine1{FinishListEdit::Kind::Remove, 0, {}, true};
const FinishListEdit kInsertBeforeLine1{FinishListEdit::Kind::Insert, 0, std::string(kPlaceholderLine), true};

// The text a rewrite hands to the disk, counted instead of written.
void BM_TextOfDeleteLine1(benchmark::State& state) {
    const std::vector<std::string> lines = Lines(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::uint64_t size = 0;
        FinishText(lines, &kDeleteLine1).ForEachPiece([&](std::string_view piece) { size += piece.size(); });
        benchmark::DoNotOptimize(size);
    }
}

// The list's change, undone outside the timing.
void BM_ListOfDeleteLine1(benchmark::State& state) {
    FinishList list;
    list.Load(Lines(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        list.Apply(kDeleteLine1);
        state.PauseTiming();
        list.Apply(kInsertBeforeLine1);
        state.ResumeTiming();
    }
}

// Whether a new finish, renumbered, is an append onto the saved text.
void BM_GrowthOfRenumberedNewFinish(benchmark::State& state) {
    const std::vector<std::string> lines = Lines(static_cast<int>(state.range(0)));
    const FinishListEdit edit{FinishListEdit::Kind::Insert, static_cast<int>(lines.size()), "999  9:00:00", true};
    for (auto _ : state) benchmark::DoNotOptimize(FinishText(lines, &edit).GrowthOver(lines.size()));
}

void Sizes(benchmark::internal::Benchmark* bench) {
    bench->Arg(100)->Arg(10000)->Arg(30000)->Unit(benchmark::kMicrosecond)->Repetitions(3);
}

BENCHMARK(BM_TextOfDeleteLine1)->Apply(Sizes);
BENCHMARK(BM_ListOfDeleteLine1)->Apply(Sizes);
BENCHMARK(BM_GrowthOfRenumberedNewFinish)->Apply(Sizes);

}  // namespace

}  // namespace tavrel::bench
