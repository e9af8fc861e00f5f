// Runs every benchmark with interleaved repetitions, then prints the ratio
// tables. Flags given on the command line override the defaults below.
#include <benchmark/benchmark.h>

#include <vector>

#include "ratio_report.h"

int main(int argc, char **argv)
{
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates_only[] = "--benchmark_report_aggregates_only=true";
    static char min_time[] = "--benchmark_min_time=0.1";
    std::vector<char *> args = {argv[0], repetitions, interleave, aggregates_only, min_time};
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
