// The solver's shortcuts (factors kept for a matrix that did not change,
// a solution kept for a right-hand side that did not change, one solve per
// AC point) against the full computation on the same circuit: every point
// of every analysis must come out the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <utility>

#include "engine_netlists.h"
#include "netlist_parse.h"
#include "integration/integrator.h"
#include "linear/complex_solver_pool.h"

namespace engine_test {
namespace {

using Kind = ams::Waveform::Kind;

// A heat source driven by a pulsed power into an RC ladder to ambient,
// with an inductor and a controlled source so that every kind of stamp is
// in the matrix, and several capacitors on one node; `.ic`/`.nodeset`
// holds exercise the held rows too.
Deck linear_circuit()
{
    Deck d;
    d.V("Vp", "pwr", "0", 2).ac(1.0).wave(Kind::Pulse, {0, 5, 1e-4, 1e-5, 1e-5, 3e-4, 1e-3});
    d.V("Vamb", "amb", "0", 25);
    d.N("N1", "IDEAL-Q_TO_HEAT_FLOW", {"amb", "j"}, {{"k", 0.8}}, {bind_v("q", "pwr")});
    std::string prev = "j";
    for (int k = 1; k <= 20; ++k) {
        const std::string node = "n" + std::to_string(k);
        d.R("R" + std::to_string(k), prev, node, 0.5 + 0.1 * k).C("C" + std::to_string(k), node, "0", 1e-5 * k);
        prev = node;
    }
    d.R("Rsink", prev, "amb", 2.0);
    // Several capacitors on one node: their currents add up in one order.
    d.C("Cx1", "n10", "0", 3.3e-6)
        .C("Cx2", "n10", "0", 4.7e-7)
        .C("Cx3", "n11", "n10", 2.2e-6)
        .C("Cx4", "n10", "0", 1e-7);
    d.L("L1", "amb", "m", 1e-3).R("Rm", "m", "0", 10.0);
    d.G("G1", "0", "g", "n5", "amb", 1e-2).R("Rg", "g", "0", 100.0);
    d.initial("n3", 30.0);
    d.nodeset("n7", 26.0);
    return d;
}

struct Case {
    const char *what;
    Analysis analysis;
    ams::Options options;
};

void PrintTo(const Case &r, std::ostream *os) { *os << r.what; }

ams::Options gear()
{
    ams::Options o;
    o.method = ams::Options::Method::Gear;
    return o;
}

ams::Options euler()
{
    ams::Options o;
    o.method = ams::Options::Method::Euler;
    return o;
}

class Shortcuts : public ::testing::TestWithParam<Case> {};

// Large enough for the AC points to be solved on worker threads and the
// loops over elements to be cut into several chunks.
Deck long_ladder(int stages)
{
    Deck d;
    d.V("Vp", "pwr", "0", 2).ac(1.0).wave(Kind::Sin, {0, 1, 1e3});
    d.N("N1", "IDEAL-Q_TO_HEAT_FLOW", {"0", "n0"}, {{"k", 1.0}}, {bind_v("q", "pwr")});
    for (int k = 1; k <= stages; ++k) {
        const std::string node = "n" + std::to_string(k);
        d.R("R" + std::to_string(k), "n" + std::to_string(k - 1), node, 1e3)
            .C("C" + std::to_string(k), node, "0", 1e-9);
    }
    d.R("Rend", "n" + std::to_string(stages), "0", 1e3);
    return d;
}

ams::Expected<Results> run(const ams::Netlist &netlist, const Case &r, bool shortcuts)
{
    auto circuit = ams::build_circuit(netlist, search_path(netlist));
    if (!circuit)
        return circuit.error();
    (*circuit)->shortcuts = shortcuts;
    return ams::run_analysis(**circuit, r.analysis, r.options, {}, nullptr);
}

void expect_same_results(const ams::Netlist &netlist, const Case &r)
{
    auto fast = run(netlist, r, true);
    auto full = run(netlist, r, false);
    ASSERT_TRUE(fast) << error_of(fast);
    ASSERT_TRUE(full) << error_of(full);
    ASSERT_FALSE(fast->signals.empty());
    ASSERT_EQ(fast->scale, full->scale);
    ASSERT_EQ(fast->signals.size(), full->signals.size());
    // Kept factors and kept solutions are those a fresh computation makes,
    // bit for bit; the one AC solve and the two Newton solves agree to the
    // rounding of the last one, against each signal's size over the sweep.
    std::vector<double> size(fast->signals.size(), 0.0);
    if (fast->is_complex)
        for (const auto &row : full->cplx)
            for (size_t s = 0; s < row.size(); ++s)
                size[s] = std::max(size[s], std::abs(row[s]));
    for (size_t p = 0; p < fast->scale.size(); ++p) {
        for (size_t s = 0; s < fast->signals.size(); ++s) {
            const std::string where = fast->signals[s].name + " at point " + std::to_string(p);
            if (fast->is_complex) {
                const std::complex<double> a = fast->cplx[p][s], b = full->cplx[p][s];
                EXPECT_LE(std::abs(a - b), 1e-13 * size[s]) << where;
            } else {
                EXPECT_EQ(fast->real[p][s], full->real[p][s]) << where;
            }
        }
    }
}

void expect_same_results(Deck deck, const Case &r) { expect_same_results(deck.netlist(), r); }

TEST_P(Shortcuts, GiveTheResultsOfTheFullComputation) { expect_same_results(linear_circuit(), GetParam()); }

TEST(ShortcutsOnWorkers, AcSweepOfALongLadderGivesTheResultsOfNewton)
{
    expect_same_results(long_ladder(20000), Case{"ac", ac(Analysis::AcSweep::Dec, 2, 1, 1e5), {}});
}

TEST(ShortcutsOnWorkers, TransientOfALongLadderGivesTheResultsOfTheFullComputation)
{
    expect_same_results(long_ladder(40000), Case{"tran", tran(1e-6, 1e-5), {}});
}

// Newton iterating for real: a diode and a resistor that heats with its own
// voltage, beside a plug-in, so that later iterations assemble only the rows
// the estimate reaches and must make the built-in rows around them again;
// in AC, their linearised stamps beside the built-in ones.
TEST(ShortcutsNonlinear, IterationsGiveTheResultsOfTheFullComputation)
{
    const ams::Netlist n = ams_test::parse_ok("nonlinear\n"
                                              "V1 in 0 AC 1 PULSE(0 2 0 1u 1u 20u 50u)\n"
                                              "R1 in a 100\n"
                                              "B1 a 0 I={1e-12*(exp(V(a)/0.025)-1)}\n"
                                              "C1 a 0 10n\n"
                                              "B2 a b I={V(a,b)/(1+0.1*V(a,b)*V(a,b))}\n"
                                              "C2 b 0 20n\n"
                                              "Rb b 0 1k\n"
                                              "N1 0 b IDEAL-Q_TO_HEAT_FLOW K=1e-4 q=V(a)\n"
                                              ".ic V(b)=0.1\n"
                                              ".end\n");
    for (const Case &r : {Case{"op", op(), {}}, Case{"ac", ac(Analysis::AcSweep::Dec, 10, 1, 1e6), {}},
                          Case{"tran trapezoidal", tran(1e-6, 2e-4), {}},
                          Case{"tran gear", tran(1e-6, 2e-4), gear()}, Case{"tran uic", tran(1e-6, 2e-4, true), {}}}) {
        SCOPED_TRACE(r.what);
        expect_same_results(n, r);
    }
}

// The same time points and the same values at each, to the bit.
void expect_same_steps(const Results &a, const Results &b)
{
    ASSERT_EQ(a.scale.size(), b.scale.size());
    EXPECT_EQ(0, std::memcmp(a.scale.data(), b.scale.data(), b.scale.size() * sizeof(double)));
    for (size_t p = 0; p < b.real.size(); ++p)
        ASSERT_EQ(0, std::memcmp(a.real[p].data(), b.real[p].data(), b.real[p].size() * sizeof(double)))
            << "point " << p;
}

// The truncation bounds eight, four and two elements at a time against one
// at a time: the least bound, and so every step the transient takes, must be
// the same. The deck's 25 capacitors and inductor leave a remainder for the
// one-by-one tail of every width.
TEST(ShortcutsBoundLanes, SeveralElementsAtATimeGiveTheStepsOfOne)
{
    const ams::Netlist n = linear_circuit().netlist();
    for (const Case &r : {Case{"tran trapezoidal", tran(2e-5, 2e-3), {}}, Case{"tran euler", tran(2e-5, 2e-3), euler()},
                          Case{"tran gear", tran(2e-5, 2e-3), gear()}, Case{"tran uic", tran(2e-5, 2e-3, true), {}}}) {
        ams::Integrator::set_bound_lanes(1);
        auto one = run(n, r, true);
        ASSERT_TRUE(one) << error_of(one);
        ASSERT_GT(one->scale.size(), 20u);
        for (int lanes : {2, 4, 8}) {
            SCOPED_TRACE(std::string(r.what) + ", lanes " + std::to_string(lanes));
            ams::Integrator::set_bound_lanes(lanes);
            auto several = run(n, r, true);
            ASSERT_TRUE(several) << error_of(several);
            expect_same_steps(*several, *one);
        }
    }
    ams::Integrator::set_bound_lanes(8);
}

// Three RC ladders, the nodes named and the elements listed in a shuffled
// order so that the pivots lie anywhere against the elements; capacitors
// between two nodes, an inductor, and a controlled source from one ladder
// into the next, so that the matrix falls into several blocks with entries
// above them.
ams::Netlist shuffled_ladders()
{
    std::vector<std::string> lines;
    unsigned seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 100000u; };
    std::vector<unsigned> name(3 * 41);
    for (unsigned &v : name)
        v = next();
    auto node = [&](int ladder, int k) {
        return k == 0 ? "in" + std::to_string(ladder) : "x" + std::to_string(name[ladder * 41 + k]) + "_" + std::to_string(k);
    };
    for (int ladder = 0; ladder < 3; ++ladder) {
        const std::string l = std::to_string(ladder);
        for (int k = 1; k <= 40; ++k) {
            const std::string id = l + "_" + std::to_string(k);
            lines.push_back("R" + id + " " + node(ladder, k - 1) + " " + node(ladder, k) + " " + std::to_string(100 + k));
            lines.push_back(k % 7 == 3 ? "C" + id + " " + node(ladder, k) + " " + node(ladder, k - 1) + " 2n"
                                       : "C" + id + " " + node(ladder, k) + " 0 " + std::to_string(k) + "n");
        }
        lines.push_back("Rend" + l + " " + node(ladder, 40) + " 0 1k");
    }
    lines.push_back("L1 " + node(1, 40) + " 0 1m");
    lines.push_back("G1 0 in1 " + node(0, 20) + " 0 1m");
    lines.push_back("G2 0 in2 " + node(1, 20) + " 0 1m");
    for (size_t i = lines.size(); i > 1; --i)
        std::swap(lines[i - 1], lines[next() % i]);
    std::string text = "shuffled ladders\nV0 in0 0 PULSE(0 1 0 1u 1u 20u 50u)\n";
    for (const std::string &line : lines)
        text += line + "\n";
    return ams_test::parse_ok(text + "Rin1 in1 0 1k\nRin2 in2 0 1k\n.end\n");
}

// The bounds taken while the solves finish the unknowns against a pass
// afterwards, at every lane width: every step the transient takes, and
// every value, must be the same.
TEST(ShortcutsBoundsDuringSolves, GiveTheStepsOfAPassAfterwards)
{
    const std::pair<const char *, ams::Netlist> circuits[] = {{"linear circuit", linear_circuit().netlist()},
                                                              {"shuffled ladders", shuffled_ladders()}};
    for (const auto &[name, n] : circuits)
        for (const Case &r : {Case{"tran trapezoidal", tran(2e-6, 2e-4), {}}, Case{"tran euler", tran(2e-6, 2e-4), euler()},
                              Case{"tran gear", tran(2e-6, 2e-4), gear()},
                              Case{"tran uic", tran(2e-6, 2e-4, true), {}}})
            for (int lanes : {1, 2, 4, 8}) {
                SCOPED_TRACE(std::string(name) + ", " + r.what + ", lanes " + std::to_string(lanes));
                ams::Integrator::set_bound_lanes(lanes);
                ams::Integrator::set_bounds_during_solves(false);
                auto after = run(n, r, true);
                ams::Integrator::set_bounds_during_solves(true);
                auto during = run(n, r, true);
                ASSERT_TRUE(after) << error_of(after);
                ASSERT_TRUE(during) << error_of(during);
                ASSERT_GT(after->scale.size(), 20u);
                expect_same_steps(*during, *after);
            }
    ams::Integrator::set_bound_lanes(8);
}

INSTANTIATE_TEST_SUITE_P(Engine, Shortcuts,
                         ::testing::Values(Case{"op", op(), {}}, Case{"dc sweep", dc("vp", 0, 4, 0.5), {}},
                                           Case{"ac", ac(Analysis::AcSweep::Dec, 10, 1, 1e5), {}},
                                           Case{"tran trapezoidal", tran(2e-5, 2e-3), {}},
                                           Case{"tran euler", tran(2e-5, 2e-3), euler()},
                                           Case{"tran uic", tran(2e-5, 2e-3, true), {}}),
                         [](const auto &info) { return test_name(info.param.what); });

} // namespace
} // namespace engine_test

namespace engine_test {
namespace {

using Cd = std::complex<double>;

// A tridiagonal system of `n` unknowns whose values move with `s`; in its
// first 2x2 block the larger entry swaps places from one s to the next, so
// the first pivots stop serving and a system needs factors of its own.
struct MovingSystem {
    int n;
    ams::SparsePattern pattern;
    explicit MovingSystem(int size) : n(size), pattern(size)
    {
        for (int i = 0; i < n; ++i) {
            pattern.add(i, i);
            if (i + 1 < n) {
                pattern.add(i, i + 1);
                pattern.add(i + 1, i);
            }
        }
        pattern.finalize();
    }
    std::vector<Cd> values(double s) const
    {
        std::vector<Cd> v(static_cast<size_t>(pattern.nonzeros()));
        for (int i = 0; i < n; ++i) {
            v[static_cast<size_t>(pattern.position(i, i))] = Cd(2.0 + 0.01 * i, s * (1.0 + 0.001 * i));
            if (i + 1 < n) {
                v[static_cast<size_t>(pattern.position(i, i + 1))] = Cd(-1.0, 0.1 * s);
                v[static_cast<size_t>(pattern.position(i + 1, i))] = Cd(-1.0, -0.2 * s);
            }
        }
        const bool swapped = static_cast<int>(s) % 2 == 1;
        v[static_cast<size_t>(pattern.position(0, 0))] = swapped ? Cd(1e-9, 0.0) : Cd(5.0, s);
        v[static_cast<size_t>(pattern.position(1, 0))] = swapped ? Cd(5.0, s) : Cd(1e-9, 0.0);
        return v;
    }
    std::vector<Cd> rhs(double s) const
    {
        std::vector<Cd> b(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            b[static_cast<size_t>(i)] = Cd(std::sin(0.1 * i + s), std::cos(0.2 * i));
        return b;
    }
    // |A x - b| against the sizes of its terms.
    double residual(const std::vector<Cd> &a, const std::vector<Cd> &x, const std::vector<Cd> &b) const
    {
        double worst = 0.0;
        for (int row = 0; row < n; ++row) {
            Cd sum = -b[static_cast<size_t>(row)];
            double scale = std::abs(b[static_cast<size_t>(row)]);
            for (int col = std::max(0, row - 1); col <= std::min(n - 1, row + 1); ++col) {
                const Cd t = a[static_cast<size_t>(pattern.position(row, col))] * x[static_cast<size_t>(col)];
                sum += t;
                scale += std::abs(t);
            }
            worst = std::max(worst, std::abs(sum) / scale);
        }
        return worst;
    }
};

std::vector<std::vector<Cd>> solve_all(const MovingSystem &m, int workers, int systems)
{
    ams::ComplexSolverPool pool(
        m.pattern, [](int k) { return "unknown " + std::to_string(k); }, workers);
    const size_t slots = pool.capacity(), batch = ams::ComplexSolverPool::kBatch;
    std::vector<std::vector<Cd>> values(slots), rhs(slots), out(static_cast<size_t>(systems));
    size_t finished = 0;
    auto finish = [&](size_t j) {
        ams::Status s = pool.collect(j, values[j % slots], rhs[j % slots]);
        EXPECT_TRUE(s) << s.error().message;
        out[j] = rhs[j % slots];
        ++finished;
    };
    for (size_t i = 0; i < out.size(); ++i) {
        if (i >= slots && i % batch == 0)
            while (finished < i - slots + batch)
                finish(finished);
        values[i % slots] = m.values(static_cast<double>(i));
        rhs[i % slots] = m.rhs(static_cast<double>(i));
        if (i == 0) {
            EXPECT_TRUE(pool.prime(values[0]));
        }
        pool.submit(i, values[i % slots], rhs[i % slots], i + 1 == out.size());
    }
    while (finished < out.size())
        finish(finished);
    return out;
}

TEST(ComplexSolverPool, SolutionsAreTheSameWhateverTheWorkersAndSolveTheSystems)
{
    const MovingSystem m(300);
    // 13: the last batch is short of a system.
    for (int systems : {12, 13}) {
        const auto one = solve_all(m, 1, systems);
        for (int workers : {2, 3}) {
            const auto many = solve_all(m, workers, systems);
            for (int i = 0; i < systems; ++i)
                EXPECT_EQ(many[static_cast<size_t>(i)], one[static_cast<size_t>(i)])
                    << workers << " workers, system " << i;
        }
        for (int i = 0; i < systems; ++i)
            EXPECT_LT(m.residual(m.values(i), one[static_cast<size_t>(i)], m.rhs(i)), 1e-14) << "system " << i;
    }
}

} // namespace
} // namespace engine_test
