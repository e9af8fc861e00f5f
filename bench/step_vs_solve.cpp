// A transient step of the RC ladder against the triangular solve alone, in
// this process, on the circuit the host builds from the ladder's deck:
//   solve   SparseLu::solve on the transient matrix, factored once with the
//           values an assembly gives at a transient point (the pattern and
//           values of the run), the median of many solves;
//   step    the median transient of `steps` steps less the median of a
//           tenth of them, over the steps between, so reading, building and
//           the operating point drop out.
// The ratio step / solve says how much of a step is not the solve.
//
//   step_vs_solve [--size 1e5] [--steps 1000] [--repeat 5] [--solves 300]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/circuit.h"
#include "engine/circuit_build.h"
#include "engine/evaluate.h"
#include "engine/run_state.h"
#include "bench_numbers.h"
#include "ladder_deck.h"
#include "linear/sparse_solver.h"
#include "netlist/netlist_reader.h"
#include "plugins/plugin_loader.h"
#include "run/simulator.h"

namespace {

constexpr double kTargetRatio = 3.0;

struct Settings {
    long size = 100000;
    long steps = 1000;
    long repeat = 5;
    long solves = 300;
};

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

bool parse(int argc, char **argv, Settings &s)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        long *target = a == "--size"     ? &s.size
                       : a == "--steps"  ? &s.steps
                       : a == "--repeat" ? &s.repeat
                       : a == "--solves" ? &s.solves
                                         : nullptr;
        if (!target || !bench::parse_count(argv[i + 1], 1e8, *target))
            return false;
    }
    return argc % 2 == 1 && s.steps >= 10;
}

ams::Expected<ams::Netlist> ladder_netlist(long n, long steps)
{
    const std::string text = bench::ladder_deck(n, bench::ladder_tran_line(steps), ".print V(n1)", false);
    return ams::read_netlist_text(text, "ladder.cir");
}

// Seconds of one transient of the netlist's analysis on `circuit`.
ams::Expected<double> transient_seconds(ams::Circuit &circuit, const ams::Netlist &netlist)
{
    const Clock::time_point start = Clock::now();
    auto results = ams::run_analysis(circuit, netlist.analyses.front(), netlist.options, netlist.outputs, {});
    if (!results)
        return results.error();
    return seconds_since(start);
}

struct SolveTimes {
    double solve = 0.0;    // median seconds of one solve
    double refactor = 0.0; // median seconds of one factor() with the pivots in hand
};

// The matrix of a trapezoidal step of tstep at the middle of the run,
// assembled at x = 0 (the ladder is linear, so x leaves the matrix as it
// is), factored once, then solved `solves` times from the same right-hand
// side.
ams::Expected<SolveTimes> solve_seconds(ams::Circuit &circuit, const ams::Netlist &netlist, long solves)
{
    const ams::Analysis &tran = netlist.analyses.front();
    ams::RunState run(circuit, 1);
    // A history of zeros: no past charges, no past derivatives.
    const std::vector<double> past(circuit.capacitors.size() + circuit.inductors.size() + circuit.model_charges.size(),
                                   0.0);
    ams::Companion companion;
    companion.ag0 = 2.0 / tran.tstep;
    companion.ag1 = -companion.ag0;
    companion.form = ams::Companion::Form::LastAndDerivative;
    companion.q1 = companion.dq1 = past.data();
    companion.first_inductor = circuit.capacitors.size();
    companion.first_charge = circuit.capacitors.size() + circuit.inductors.size();
    ams::RealPoint point;
    point.kind = ams::RealPoint::Kind::Transient;
    point.use_waveforms = true;
    point.time = 0.5 * tran.tstop;
    point.timing = {tran.tstep, tran.tstop};
    point.companion = &companion;
    const std::vector<double> x(static_cast<size_t>(circuit.size()), 0.0);
    std::vector<double> values, rhs;
    if (ams::Status st = ams::assemble_real(circuit, run, point, x, values, rhs); !st)
        return st.error();

    ams::SparseLu lu(circuit.pattern, [&](int unknown) { return circuit.label(unknown); });
    lu.set_reuse(false); // every call works: no memo of the last matrix or right-hand side
    if (ams::Status st = lu.factor(values); !st)
        return st.error();
    std::vector<double> solve_times, refactor_times, work;
    for (long k = 0; k < solves; ++k) {
        work = rhs;
        const Clock::time_point start = Clock::now();
        if (ams::Status st = lu.solve(work); !st)
            return st.error();
        solve_times.push_back(seconds_since(start));
    }
    for (long k = 0; k < std::max(1L, solves / 10); ++k) {
        const Clock::time_point start = Clock::now();
        if (ams::Status st = lu.factor(values); !st)
            return st.error();
        refactor_times.push_back(seconds_since(start));
    }
    return SolveTimes{bench::median(solve_times), bench::median(refactor_times)};
}

int fail(const std::string &what, const ams::Error &e)
{
    std::fprintf(stderr, "step_vs_solve: %s: %s\n", what.c_str(), e.message.c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    Settings s;
    if (!parse(argc, argv, s)) {
        std::fprintf(stderr, "usage: step_vs_solve [--size N] [--steps S (>= 10)] [--repeat R] [--solves K]\n");
        return 2;
    }
    const long short_steps = s.steps / 10;
    auto full = ladder_netlist(s.size, s.steps);
    auto part = ladder_netlist(s.size, short_steps);
    if (!full)
        return fail("reading the ladder", full.error());
    if (!part)
        return fail("reading the ladder", part.error());
    auto circuit = ams::build_circuit(*full, ams::model_search_path(*full, {}));
    if (!circuit)
        return fail("building the ladder", circuit.error());

    auto solve = solve_seconds(**circuit, *full, s.solves);
    if (!solve)
        return fail("factoring and solving", solve.error());
    std::vector<double> long_runs, short_runs;
    for (long k = 0; k < s.repeat; ++k) {
        auto a = transient_seconds(**circuit, *full);
        auto b = transient_seconds(**circuit, *part);
        if (!a)
            return fail("the transient", a.error());
        if (!b)
            return fail("the transient", b.error());
        long_runs.push_back(*a);
        short_runs.push_back(*b);
    }
    const double step =
        (bench::median(long_runs) - bench::median(short_runs)) / static_cast<double>(s.steps - short_steps);
    const double ratio = step / solve->solve;
    std::printf("RC ladder of %ld stages (%d unknowns, %d matrix entries), one thread\n", s.size, (*circuit)->size(),
                (*circuit)->pattern.nonzeros());
    std::printf("  triangular solve       %9.4f ms  (median of %ld)\n", 1e3 * solve->solve, s.solves);
    std::printf("  refactorisation        %9.4f ms  (for comparison)\n", 1e3 * solve->refactor);
    std::printf("  transient of %6ld steps %8.4f s, of %ld steps %.4f s  (medians of %ld)\n", s.steps,
                bench::median(long_runs), short_steps, bench::median(short_runs), s.repeat);
    std::printf("  transient step         %9.4f ms\n", 1e3 * step);
    std::printf("  step / solve           %9.2fx  (target <= %.0fx: %s)\n", ratio, kTargetRatio,
                ratio <= kTargetRatio ? "met" : "NOT met");
    return 0;
}
