// Console output of the benchmarks followed by the ratios between the roles
// of each timed operation: ours against the floor and against the C library.
// Benchmarks named "<operation>/<role>" with the roles ours, clib and floor
// are paired; the median of the repetitions is used where there are several.
#ifndef BENCH_RATIO_REPORT_H
#define BENCH_RATIO_REPORT_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override;
    void Finalize() override;

private:
    struct Timings {
        std::vector<double> repetitions_ns;
        double median_ns = -1.0;
        double allocations_per_iteration = -1.0;
    };
    // operation -> role -> timings
    std::map<std::string, std::map<std::string, Timings>> timings_;
};

} // namespace bench

#endif
