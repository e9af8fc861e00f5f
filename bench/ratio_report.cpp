/*
 * Passes benchmark results on to the normal console output while collecting CPU time per call,
 * then prints a table of ratios between the roles of each operation. ReportRuns fills timings_ as
 * results arrive, and Finalize reduces it to rows, so Finalize must come after the last run. A
 * value of -1 means "not measured" all the way through: it starts in the timings, passes through
 * medians and ratios, and is printed as a dash.
 */
#include "ratio_report.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <utility>

namespace bench {
namespace {

const char OURS[] = "ours";
const char CLIB[] = "clib";
const char FLOOR[] = "floor";
const char HAND[] = "hand"; // the hand-written counterpart of a compiled model

// Takes a copy, so sorting leaves the stored repetitions in their order. An even count averages
// the middle two: 3, 1, 2, 10 sorts to 1, 2, 3, 10 and gives 2.5.
double median_of(std::vector<double> values)
{
    if (values.empty())
        return -1.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

std::string format(const char *pattern, double value)
{
    if (value < 0.0)
        return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, pattern, value);
    return buf;
}

// Each ratio needs both times to be above zero, which rules out missing roles and division by zero
// alike. With ours at 6 ns and floor at 4 ns, over_floor is 1.5; without a floor it is -1.
struct Row {
    std::string operation;
    double ours = -1.0, clib = -1.0, floor = -1.0, hand = -1.0, allocations = -1.0;
    double over_floor() const { return ours > 0.0 && floor > 0.0 ? ours / floor : -1.0; }
    double over_hand() const { return ours > 0.0 && hand > 0.0 ? ours / hand : -1.0; }
    double over_clib() const { return ours > 0.0 && clib > 0.0 ? ours / clib : -1.0; }
};

void print_worst(std::ostream &out, const char *title, std::vector<std::pair<double, std::string>> ratios)
{
    // Sorting through reverse iterators puts the largest ratio first. At most five are printed,
    // and an empty list leaves just the title.
    std::sort(ratios.rbegin(), ratios.rend());
    out << title;
    for (size_t k = 0; k < ratios.size() && k < 5; ++k)
        out << (k ? ", " : " ") << ratios[k].second << " " << format("%.2f", ratios[k].first);
    out << "\n";
}

} // namespace

void RatioReporter::ReportRuns(const std::vector<Run> &runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
        const std::string &name = run.run_name.function_name;
        // The last slash separates the role, so an operation may contain slashes itself:
        // "a/b/ours" is operation "a/b" in role "ours".
        const size_t slash = name.rfind('/');
        if (slash == std::string::npos || run.error_occurred)
            continue;
        const bool aggregate = run.run_type == Run::RT_Aggregate;
        // Mean, deviation and other aggregates are dropped, since they would otherwise overwrite
        // the median.
        if (aggregate && run.aggregate_name != "median")
            continue;
        Timings &t = timings_[name.substr(0, slash)][name.substr(slash + 1)];
        // The adjusted time is per iteration in the run's own unit, and the multiplier is that
        // unit's count per second. For 2.5 microseconds this is 2.5 * 1e9 / 1e6 = 2500 ns.
        const double ns = run.GetAdjustedCPUTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        if (aggregate)
            t.median_ns = ns;
        else
            t.repetitions_ns.push_back(ns);
        const auto allocations = run.counters.find("allocations");
        if (allocations != run.counters.end())
            t.allocations_per_iteration = allocations->second.value;
    }
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    std::vector<Row> rows;
    for (const auto &operation : timings_) {
        Row row;
        row.operation = operation.first;
        for (const auto &role : operation.second) {
            const Timings &t = role.second;
            // A median reported by the library wins. Without one, as when a benchmark ran only
            // once, it is computed from the stored repetitions.
            const double ns = t.median_ns >= 0.0 ? t.median_ns : median_of(t.repetitions_ns);
            if (role.first == OURS) {
                row.ours = ns;
                row.allocations = t.allocations_per_iteration;
            } else if (role.first == CLIB) {
                row.clib = ns;
            } else if (role.first == FLOOR) {
                row.floor = ns;
            } else if (role.first == HAND) {
                row.hand = ns;
            }
        }
        // The other roles only serve as comparisons, so an operation without a time for ours gets
        // no row.
        if (row.ours >= 0.0)
            rows.push_back(row);
    }
    if (rows.empty())
        return;

    std::ostream &out = GetOutputStream();
    // The column widths, spaces and newline add up to 130 characters, which leaves 69 for fields
    // that outgrow their column. Header and rows repeat the same widths and must change together.
    char line[200];
    out << "\nns per call, median over repetitions; C library = <complex.h> or C99 arithmetic;"
           " hand = the hand-written model a compiled one replaces\n";
    std::snprintf(line, sizeof line, "%-52s %8s %9s %8s %8s %11s %8s %10s %7s\n", "operation", "ours", "C library",
                  "floor", "hand", "ours/floor", "ours/C", "ours/hand", "allocs");
    out << line;
    std::vector<std::pair<double, std::string>> by_floor, by_clib, by_hand;
    for (const Row &r : rows) {
        std::snprintf(line, sizeof line, "%-52s %8s %9s %8s %8s %11s %8s %10s %7s\n", r.operation.c_str(),
                      format("%.2f", r.ours).c_str(), format("%.2f", r.clib).c_str(), format("%.2f", r.floor).c_str(),
                      format("%.2f", r.hand).c_str(), format("%.2f", r.over_floor()).c_str(),
                      format("%.2f", r.over_clib()).c_str(), format("%.2f", r.over_hand()).c_str(),
                      format("%.0f", r.allocations).c_str());
        out << line;
        // Missing ratios are kept out of the lists, where -1 would otherwise be printed as a dash
        // among the worst.
        if (r.over_floor() >= 0.0)
            by_floor.emplace_back(r.over_floor(), r.operation);
        if (r.over_clib() >= 0.0)
            by_clib.emplace_back(r.over_clib(), r.operation);
        if (r.over_hand() >= 0.0)
            by_hand.emplace_back(r.over_hand(), r.operation);
    }
    print_worst(out, "worst ours/floor:", by_floor);
    print_worst(out, "worst ours/C library:", by_clib);
    print_worst(out, "worst ours/hand:", by_hand);
}

} // namespace bench
