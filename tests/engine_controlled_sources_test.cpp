// The controlled sources E (VCVS), F (CCCS) and H (CCVS) in every analysis,
// and the branch currents I(E), I(H) and I(L) with SPICE's sign: the
// current entering the element at its first node.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>

#include "engine_netlists.h"

namespace engine_test {
namespace {

// Solved by hand; the cases run in the operating-point test of the analyses.
INSTANTIATE_TEST_SUITE_P(
    ControlledSources, OperatingPoint,
    ::testing::Values(
        // E1 drives 6 V into 1k: 6 mA leave its first node, so I(E1) is -6 mA.
        OpCase{"vcvs",
               [](Deck &d) {
                   d.V("V1", "in", "0", 2).R("R1", "in", "0", 1e3);
                   d.E("E1", "out", "0", "in", "0", 3).R("R2", "out", "0", 1e3);
               },
               {{"V(out)", 6.0}, {"I(E1)", -6e-3}}},
        // A floating output senses a difference: 6 V across two equal resistors.
        OpCase{"vcvs between two free nodes",
               [](Deck &d) {
                   d.V("V1", "a", "0", 5).V("V2", "b", "0", 2);
                   d.E("E1", "out", "m", "a", "b", 2).R("R1", "m", "0", 1e3).R("R2", "out", "0", 1e3);
               },
               {{"V(out)", 3.0}, {"V(m)", -3.0}, {"I(E1)", -3e-3}}},
        // I(V1) is -10 mA; F1 passes twice that from 0 through itself into out.
        OpCase{"cccs",
               [](Deck &d) {
                   d.V("V1", "a", "0", 1).R("R1", "a", "0", 100);
                   d.F("F1", "0", "out", "V1", 2).R("R2", "out", "0", 1e3);
               },
               {{"I(V1)", -1e-2}, {"V(out)", -20.0}}},
        OpCase{"ccvs",
               [](Deck &d) {
                   d.V("V1", "a", "0", 1).R("R1", "a", "0", 100);
                   d.H("H1", "out", "0", "V1", 50).R("R2", "out", "0", 1e3);
               },
               {{"V(out)", -0.5}, {"I(H1)", 0.5e-3}}},
        // A 0 V source as an ammeter, named before it is defined.
        OpCase{"ccvs reading an ammeter defined later",
               [](Deck &d) {
                   d.H("H1", "out", "0", "vsense", 1e3).R("R2", "out", "0", 1);
                   d.V("V1", "in", "0", 5).V("Vsense", "in", "a", 0).R("R1", "a", "0", 1e3);
               },
               {{"I(Vsense)", 5e-3}, {"V(out)", 5.0}}},
        // The voltage-defining E and H have branch currents that may control too.
        OpCase{"cccs controlled by a vcvs",
               [](Deck &d) {
                   d.V("V1", "a", "0", 4).E("E1", "b", "0", "a", "0", 1).R("R1", "b", "0", 1e3);
                   d.F("F1", "0", "out", "E1", 1).R("R2", "out", "0", 1e3);
               },
               {{"I(E1)", -4e-3}, {"V(out)", -4.0}}},
        OpCase{"inductor current at dc",
               [](Deck &d) { d.V("V1", "a", "0", 2).L("L1", "a", "b", 1e-3).R("R1", "b", "0", 10); },
               {{"I(L1)", 0.2}, {"I(V1)", -0.2}}}),
    [](const auto &info) { return test_name(info.param.what); });

TEST(EngineControlledSources, BranchCurrentsAreListedInNetlistOrder)
{
    Deck d;
    d.V("V1", "a", "0", 1).L("L1", "a", "b", 1e-3).R("R1", "b", "0", 1);
    d.H("H1", "c", "0", "V1", 1).R("R2", "c", "0", 1).E("E1", "e", "0", "a", "0", 1).R("R3", "e", "0", 1);
    auto r = simulate(d.netlist(), op());
    ASSERT_TRUE(r) << error_of(r);
    std::vector<std::string> currents;
    for (const ams::Signal &s : r->signals)
        if (s.name.rfind("I(", 0) == 0) {
            currents.push_back(s.name);
            EXPECT_EQ(s.unit, "A") << s.name;
        }
    EXPECT_EQ(currents, (std::vector<std::string>{"I(V1)", "I(L1)", "I(H1)", "I(E1)"}));
}

TEST(EngineControlledSources, SmallSignalGains)
{
    constexpr double kPi = 3.14159265358979323846;
    // E1 copies 3 V(in) (with the stimulus' phase); H1 turns the current of
    // an RC branch into a voltage.
    Deck d;
    d.V("V1", "in", "0", 0).ac(1, 30).R("R0", "in", "0", 1e3);
    d.E("E1", "out", "0", "in", "0", 3).R("R1", "out", "0", 1e3);
    d.V("Vs", "in", "a", 0).R("R2", "a", "b", 1e3).C("C1", "b", "0", 1e-6);
    d.H("H1", "h", "0", "Vs", 2e3).R("R3", "h", "0", 1e3);
    auto r = simulate(d.netlist(), ac(Analysis::AcSweep::Dec, 5, 10, 1e4));
    ASSERT_TRUE(r) << error_of(r);
    const std::complex<double> stimulus = std::polar(1.0, 30 * kPi / 180);
    for (size_t i = 0; i < r->scale.size(); ++i) {
        const double w = 2 * kPi * r->scale[i];
        const std::complex<double> branch = stimulus / std::complex<double>(1e3, -1 / (w * 1e-6));
        EXPECT_LT(std::abs(cplx_at(*r, i, "V(out)") - 3.0 * stimulus), 1e-12);
        EXPECT_LT(std::abs(cplx_at(*r, i, "V(h)") - 2e3 * branch), 1e-9 * std::abs(2e3 * branch)) << r->scale[i];
    }
}

// H1 reads the charging current of an RC through a 0 V ammeter: 1 V step,
// tau = 1 ms, so V(out) = 1k * 1 mA * exp(-t/tau).
TEST(EngineControlledSources, TransientFollowsTheControllingCurrent)
{
    Deck d;
    d.V("V1", "in", "0", 0).wave(ams::Waveform::Kind::Pulse, {0, 1, 0, 1e-9, 1e-9, 1, 2});
    d.V("Vs", "in", "a", 0).R("R1", "a", "b", 1e3).C("C1", "b", "0", 1e-6);
    d.H("H1", "out", "0", "Vs", 1e3).R("R2", "out", "0", 1);
    auto r = simulate(d.netlist(), tran(1e-5, 3e-3));
    ASSERT_TRUE(r) << error_of(r);
    ASSERT_GT(r->scale.size(), 100u);
    for (size_t i = 0; i < r->scale.size(); ++i) {
        const double t = r->scale[i];
        if (t > 1e-9) {
            EXPECT_NEAR(real_at(*r, i, "V(out)"), std::exp(-(t - 1e-9) / 1e-3), 2e-4) << t;
        }
    }
}

} // namespace
} // namespace engine_test
