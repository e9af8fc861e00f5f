// .ic and .nodeset as SPICE reads them: .ic holds its nodes while the
// transient's operating point is found (and, with uic, gives capacitors
// their start); .nodeset holds its nodes for the first iterations of an
// operating point, then lets them go.
#include <gtest/gtest.h>

#include <cmath>

#include "engine_netlists.h"

namespace engine_test {
namespace {

// 1 V through 1k into b, 1k on to c, 3k to ground; capacitors on b and c.
Deck ladder()
{
    Deck d;
    d.V("V1", "a", "0", 1).R("R1", "a", "b", 1e3).C("C1", "b", "0", 1e-6);
    d.R("R2", "b", "c", 1e3).C("C2", "c", "0", 2e-6).R("R3", "c", "0", 3e3);
    return d;
}

TEST(EngineInitialConditions, HoldTheTransientsOperatingPointOnly)
{
    Deck d = ladder();
    d.initial("b", 7).initial("c", 2).initial("B", 5); // the last value for a node counts
    auto t = simulate(d.netlist(), tran(1e-5, 1e-4));
    ASSERT_TRUE(t) << error_of(t);
    EXPECT_EQ(real_at(*t, 0, "V(b)"), 5.0);
    EXPECT_EQ(real_at(*t, 0, "V(c)"), 2.0);
    EXPECT_NEAR(real_at(*t, 0, "I(V1)"), 4e-3, 1e-15); // (5 V - 1 V) / 1k back into V1
    // Released after t = 0: b discharges towards its operating point.
    EXPECT_LT(real_at(*t, t->scale.size() - 1, "V(b)"), 5.0);

    auto o = simulate(d.netlist(), op());
    ASSERT_TRUE(o) << error_of(o);
    EXPECT_NEAR(real_at(*o, 0, "V(b)"), 0.8, 1e-12);
    EXPECT_NEAR(real_at(*o, 0, "V(c)"), 0.6, 1e-12);
}

TEST(EngineInitialConditions, WithUicCapacitorsStartFromTheNodeValues)
{
    // C1 between b and a takes V(b) - V(a) = 5 - 0 (a has no .ic), so b
    // starts at 6 V; C2's own IC=1 wins over V(c)=2.
    Deck d;
    d.V("V1", "a", "0", 1).R("R1", "a", "b", 1e3).C("C1", "b", "a", 1e-6).R("R2", "b", "0", 1e3);
    d.C("C2", "c", "0", 2e-6).ic(1).R("R3", "c", "0", 3e3);
    d.initial("b", 5).initial("c", 2);
    auto r = simulate(d.netlist(), tran(1e-5, 1e-4, /*uic=*/true));
    ASSERT_TRUE(r) << error_of(r);
    EXPECT_NEAR(real_at(*r, 0, "V(b)"), 6.0, 1e-6);
    EXPECT_NEAR(real_at(*r, 0, "V(c)"), 1.0, 1e-6);
}

TEST(EngineInitialConditions, ASourceDrivenNodeKeepsTheSourceValue)
{
    // The row of a has the source's branch current in it: a stiff diagonal
    // makes 3 V win in that row while V1 fixes the node, and the current
    // shows the stiffness, 1e10 * (3 V - 1 V), as SPICE reports it.
    Deck d;
    d.V("V1", "a", "0", 1).R("R1", "a", "b", 1e3).C("C1", "b", "0", 1e-6);
    d.initial("a", 3).initial("b", 2);
    auto r = simulate(d.netlist(), tran(1e-5, 1e-4));
    ASSERT_TRUE(r) << error_of(r);
    EXPECT_EQ(real_at(*r, 0, "V(a)"), 1.0);
    EXPECT_EQ(real_at(*r, 0, "V(b)"), 2.0);
    EXPECT_DOUBLE_EQ(real_at(*r, 0, "I(V1)"), 2e10);
}

// 1 A into t, 1 ohm to ground and a device drawing K V(t)^2: 0.5 V^2 + V = 1
// has two roots; Newton from zero finds the positive one.
Deck two_roots()
{
    Deck d;
    d.I("I1", "0", "t", 1).R("R1", "t", "0", 1);
    d.N("N1", "FAULTY_PROBE", {"t", "0"}, {{"mode", 12}, {"k", 0.5}}, {bind_v("q", "t")});
    return d;
}

TEST(EngineNodeset, SteersAnOperatingPointToTheNearerSolution)
{
    const double positive = std::sqrt(3.0) - 1, negative = -std::sqrt(3.0) - 1;
    struct Case {
        const char *what;
        Analysis analysis;
    } cases[] = {{"op", op()}, {"dc", dc("I1", 1, 1.2, 0.1)}, {"tran", tran(1e-4, 1e-3)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Deck plain = two_roots();
        auto r = simulate(plain.netlist(), c.analysis, {}, {}, {AMS_BROKEN_PLUGIN_DIR});
        ASSERT_TRUE(r) << error_of(r);
        EXPECT_NEAR(real_at(*r, 0, "V(t)"), positive, 1e-6);

        Deck steered = two_roots();
        steered.nodeset("t", -3);
        auto s = simulate(steered.netlist(), c.analysis, {}, {}, {AMS_BROKEN_PLUGIN_DIR});
        ASSERT_TRUE(s) << error_of(s);
        // Released: the circuit's own solution, not the value held.
        EXPECT_NEAR(real_at(*s, 0, "V(t)"), negative, 1e-6);
    }
}

TEST(EngineNodeset, LeavesALinearCircuitsSolutionAlone)
{
    Deck d = ladder();
    d.nodeset("b", 100).nodeset("c", -7);
    auto r = simulate(d.netlist(), op());
    ASSERT_TRUE(r) << error_of(r);
    EXPECT_NEAR(real_at(*r, 0, "V(b)"), 0.8, 1e-12);
    EXPECT_NEAR(real_at(*r, 0, "V(c)"), 0.6, 1e-12);
}

} // namespace
} // namespace engine_test
