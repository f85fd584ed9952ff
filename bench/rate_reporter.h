// rate_reporter.h - a console reporter that also keeps each benchmark's
// items per second by name, for the summary tables the benchmark programs
// print after their runs, and the main that runs them so
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <vector>

class RateReporter : public benchmark::ConsoleReporter {
  public:
    // With --benchmark_repetitions, a benchmark's rate is the median of its
    // repetitions (with --benchmark_enable_random_interleaving those of all
    // benchmarks are shuffled together, so that a change in the machine's
    // load falls on every benchmark alike and the ratios keep).
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.error_occurred) continue;
            const auto it = run.counters.find("items_per_second");
            if (it == run.counters.end()) continue;
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") {
                    rates_[name] = it->second.value;
                    with_median_.insert(name);
                }
            } else if (!with_median_.count(name)) {
                rates_[name] = it->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

  protected:
    // Items per second of the named benchmark; 0 if it did not run.
    double rate(const std::string &name) const {
        const auto it = rates_.find(name);
        return it == rates_.end() ? 0 : it->second;
    }

  private:
    std::map<std::string, double> rates_;
    std::set<std::string> with_median_;  // rates_ holds their median
};

// Runs the registered benchmarks with Reporter (a RateReporter with a
// print_summary()), then prints its summary.
template <class Reporter>
int run_benchmarks_with_summary(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_summary();
    benchmark::Shutdown();
    return 0;
}
