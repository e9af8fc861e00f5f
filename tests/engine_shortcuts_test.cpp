// The solver's shortcuts (factors kept for a matrix that did not change,
// a solution kept for a right-hand side that did not change, one solve per
// AC point) against the full computation on the same circuit: every point
// of every analysis must come out the same.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

#include "engine_netlists.h"

namespace engine_test {
namespace {

using Kind = ams::Waveform::Kind;

// A heat source driven by a pulsed power into an RC ladder to ambient,
// with an inductor and a controlled source so that every kind of stamp is
// in the matrix; `.ic`/`.nodeset` holds exercise the held rows too.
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
    d.L("L1", "amb", "m", 1e-3).R("Rm", "m", "0", 10.0);
    d.G("G1", "0", "g", "n5", "amb", 1e-2).R("Rg", "g", "0", 100.0);
    d.initial("n3", 30.0);
    d.nodeset("n7", 26.0);
    return d;
}

struct Run {
    const char *what;
    Analysis analysis;
    ams::Options options;
};

void PrintTo(const Run &r, std::ostream *os) { *os << r.what; }

ams::Options euler()
{
    ams::Options o;
    o.method = ams::Options::Method::Euler;
    return o;
}

class Shortcuts : public ::testing::TestWithParam<Run> {};

ams::Expected<Results> run(const Deck &deck, const Run &r, bool shortcuts)
{
    Deck d = deck;
    auto circuit = ams::build_circuit(d.netlist(), search_path(d.netlist()));
    if (!circuit)
        return circuit.error();
    (*circuit)->shortcuts = shortcuts;
    return ams::run_analysis(**circuit, r.analysis, r.options, {}, nullptr);
}

TEST_P(Shortcuts, GiveTheResultsOfTheFullComputation)
{
    const Deck deck = linear_circuit();
    auto fast = run(deck, GetParam(), true);
    auto full = run(deck, GetParam(), false);
    ASSERT_TRUE(fast) << error_of(fast);
    ASSERT_TRUE(full) << error_of(full);
    ASSERT_EQ(fast->scale, full->scale);
    ASSERT_EQ(fast->signals.size(), full->signals.size());
    // Kept factors and kept solutions are those a fresh computation makes,
    // bit for bit; the one AC solve and the two Newton solves agree to the
    // rounding of the last one.
    const double rel = fast->is_complex ? 1e-13 : 0.0;
    for (size_t p = 0; p < fast->scale.size(); ++p) {
        for (size_t s = 0; s < fast->signals.size(); ++s) {
            const std::string where = fast->signals[s].name + " at point " + std::to_string(p);
            if (fast->is_complex) {
                const std::complex<double> a = fast->cplx[p][s], b = full->cplx[p][s];
                EXPECT_LE(std::abs(a - b), rel * std::abs(b) + 1e-300) << where;
            } else {
                EXPECT_EQ(fast->real[p][s], full->real[p][s]) << where;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engine, Shortcuts,
                         ::testing::Values(Run{"op", op(), {}}, Run{"dc sweep", dc("vp", 0, 4, 0.5), {}},
                                           Run{"ac", ac(Analysis::AcSweep::Dec, 10, 1, 1e5), {}},
                                           Run{"tran trapezoidal", tran(2e-5, 2e-3), {}},
                                           Run{"tran euler", tran(2e-5, 2e-3), euler()},
                                           Run{"tran uic", tran(2e-5, 2e-3, true), {}}),
                         [](const auto &info) { return test_name(info.param.what); });

} // namespace
} // namespace engine_test
