// RecordFinish with a bib on a 999-line race (one flushed append of the line
// with its bib), beside the floor: the same bytes appended and flushed with
// the bare system calls.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "race/finish_line.h"
#include "race/os.h"
#include "race/race_display.h"
#include "race/race_recorder.h"

namespace {

using namespace tavrel;

class NullDisplay final : public RaceDisplay {
public:
    void ShowTimeOfDay(std::string_view) override {}
    void ShowRaceClock(std::string_view) override {}
    void ShowRaceClockDisplay() override {}
    void ShowCounter(std::string_view) override {}
    void ClearBibField() override {}
    void ShowBibField() override {}
    void FocusBibField() override {}
    void SetStartButtonShown(bool) override {}
    void SetStartButtonEnabled(bool) override {}
    void ShowPhase(Phase) override {}
    StartupChoice AskStartOrResume() override { return StartupChoice::Resume; }
    bool ConfirmDelete() override { return false; }
    bool ConfirmInsert() override { return false; }
    void LineInserted(int, std::string_view) override {}
    void LineRemoved(int) override {}
    void LineReplaced(int, std::string_view) override {}
    void SelectionSet(int) override {}
};

class FixedClock final : public Clock {
public:
    LocalTime Now() override { return {2026, 12, 22, 11 * 3600 + 23 * 60 + 41}; }
};

constexpr int kLinesBefore = 998;

std::string BenchDirectory() {
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::current_path() / "race-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        std::atexit([] { std::filesystem::remove_all(BenchDirectory()); });
        return pattern;
    }();
    return dir;
}

std::string FinishFileOf(int lines) {
    std::string content;
    for (int n = 1; n <= lines; ++n) content += WithBib(ComposeFinishLine(n, n * 7), std::to_string(n)) + "\r\n";
    return content;
}

void WriteRace(const std::string& dir) {
    std::ofstream(dir + "/start.txt", std::ios::binary) << "11:00:00\r\n";
    std::ofstream(dir + "/finish.txt", std::ios::binary) << FinishFileOf(kLinesBefore);
}

void BM_RecordFinishWithBib(benchmark::State& state) {
    const std::string dir = BenchDirectory();
    NullDisplay display;
    FixedClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        WriteRace(dir);
        auto recorder = std::make_unique<RaceRecorder>(display, clock, SystemFileSystem(), dir);
        recorder->PrepareRace();
        state.ResumeTiming();
        recorder->RecordFinish("245");
    }
}
BENCHMARK(BM_RecordFinishWithBib)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void Check(bool ok) {
    if (!ok) {
        std::perror("floor");
        std::abort();
    }
}

void BM_Floor(benchmark::State& state) {
    const std::string dir = BenchDirectory();
    const std::string line = "999  0:23:41  245\r\n";
    for (auto _ : state) {
        state.PauseTiming();
        WriteRace(dir);
        state.ResumeTiming();

        const int fd = ::open((dir + "/finish.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        Check(fd >= 0 && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()));
        Check(::fsync(fd) == 0 && ::close(fd) == 0);
    }
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Prints the console report and then the ratio of the two.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double recorded = times_["BM_RecordFinishWithBib/min_time:2.000"];
        const double floor = times_["BM_Floor/min_time:2.000"];
        if (floor > 0) std::printf("RecordFinish with bib / floor: %.2f (goal: at most 1.5)\n", recorded / floor);
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
