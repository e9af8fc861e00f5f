// The real refactorisation of a transient's step changes on an RC ladder's
// matrix, ours against the factorisation library's followed by the copy
// into the sweeps' layout, in process and alternating:
// build/bench/real_refactor [stages] [steps] [rounds]. The factors and the
// conditioning figure must be the same to the bit.
#include <klu.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_numbers.h"
#include "ladder_pattern.h"
#include "linear/klu_real_layout.h"
#include "linear/real_refactor.h"
#include "linear/triangular_factors.h"

namespace {

using Clock = std::chrono::steady_clock;

// Node k to k + 1 through 1k, node k to ground through 1n in its companion
// form for a step h; node 0 driven through 1 ohm.
std::vector<double> ladder_values(const ams::SparsePattern &p, double h)
{
    std::vector<double> v(static_cast<size_t>(p.nonzeros()));
    const int n = p.size();
    bench::ladder_conductances(
        n, [&](int i, int j, double g) { v[static_cast<size_t>(p.position(i, j))] = i == j ? g + 1e-9 / h : g; });
    return v;
}

} // namespace

int main(int argc, char **argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int steps = argc > 2 ? std::atoi(argv[2]) : 41;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    std::vector<int> node(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        node[static_cast<size_t>(k)] = k;
    const ams::SparsePattern pattern = bench::ladder_pattern(node);
    std::vector<int> ap = pattern.col_start(), ai = pattern.row_index();
    klu_common common;
    klu_defaults(&common);
    klu_symbolic *symbolic = klu_analyze(n, ap.data(), ai.data(), &common);
    std::vector<std::vector<double>> systems;
    for (int s = 0; s < steps; ++s)
        systems.push_back(ladder_values(pattern, 1e-9 * std::pow(10.0, 3.0 * s / std::max(1, steps - 1))));
    std::vector<double> values = systems[0];
    klu_numeric *numeric = klu_factor(ap.data(), ai.data(), values.data(), symbolic, &common);
    ams::TriangularFactors theirs, ours;
    ams::RealRefactor own;
    if (!numeric || !ams::lay_out_real(*symbolic, *numeric, common, true, theirs) ||
        !ams::lay_out_real(*symbolic, *numeric, common, true, ours) ||
        !own.plan(ours, ap.data(), ai.data(), ams::RowScaling::kMax)) {
        std::fprintf(stderr, "factorisation failed\n");
        return 1;
    }
    std::vector<double> theirs_s, ours_s;
    bool same = true;
    // Each system is copied into place before it is timed, as the step
    // assembles it just before: in cache, as there.
    for (int round = 0; round < rounds; ++round) {
        double theirs_t = 0.0, ours_t = 0.0;
        for (const auto &v : systems) {
            values = v;
            auto t0 = Clock::now();
            const bool theirs_ok = klu_refactor(ap.data(), ai.data(), values.data(), symbolic, numeric, &common) &&
                                   klu_rcond(symbolic, numeric, &common) &&
                                   ams::lay_out_real(*symbolic, *numeric, common, false, theirs);
            auto t1 = Clock::now();
            values = v;
            auto t2 = Clock::now();
            const bool ours_ok = own.refactor(ap.data(), values.data(), ours);
            auto t3 = Clock::now();
            theirs_t += std::chrono::duration<double>(t1 - t0).count();
            ours_t += std::chrono::duration<double>(t3 - t2).count();
            const double rcond = own.rcond();
            const std::vector<double> a = theirs.values(), b = ours.values();
            same = same && theirs_ok && ours_ok && std::memcmp(&rcond, &common.rcond, sizeof rcond) == 0 &&
                   a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
        }
        theirs_s.push_back(theirs_t);
        ours_s.push_back(ours_t);
    }
    const double t = bench::median(theirs_s), o = bench::median(ours_s);
    std::printf("%d stages, %d steps: library and copy %.2f ms, ours %.2f ms a refactorisation (%.2fx), factors %s\n",
                n, steps, 1e3 * t / steps, 1e3 * o / steps, t / o, same ? "the same" : "DIFFER");
    klu_free_numeric(&numeric, &common);
    klu_free_symbolic(&symbolic, &common);
    return same ? 0 : 1;
}
