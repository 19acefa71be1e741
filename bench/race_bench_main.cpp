// The race record's benchmarks, each reported as the median of its runs and
// then as a ratio to its floor, measured in the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nratios to the floor (medians):\n");
        for (const char* lines : {"998", "30000"}) {
            Ratio(std::string("RecordFinish with bib at ") + lines + " lines",
                  std::string("BM_RecordFinishWithBib/") + lines, std::string("BM_RecordFinishFloor/") + lines,
                  "the journal on; goal: at most 1.2");
        }
        for (const char* lines : {"100", "10000", "30000"}) {
            const std::string floor = std::string("BM_DurableReplace/") + lines;
            for (const char* action : {"DeleteLine1", "InsertBeforeLine1", "AttachBibLine1"}) {
                Ratio(std::string(action) + " at " + lines + " lines", std::string("BM_") + action + "/" + lines, floor,
                      "floor: the same-size durable replace");
            }
        }
    }

private:
    void Ratio(const std::string& name, const std::string& measured, const std::string& floor, const char* note) {
        const auto a = medians_.find(measured);
        const auto b = medians_.find(floor);
        if (a == medians_.end() || b == medians_.end() || b->second <= 0) return;
        std::printf("  %-36s %5.2f  (%s)\n", name.c_str(), a->second / b->second, note);
    }

    std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
