// Bad netlists and analyses: each gives one clear, located error, never a
// crash or a hang.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine_netlists.h"

namespace engine_test {
namespace {

const std::string kModel = "IDEAL-Q_TO_HEAT_FLOW";

struct BadInput {
    const char *what;
    std::function<void(Deck &)> circuit;
    Analysis analysis;
    std::string message; // expected within the error
    ams::Options options = {};
    std::vector<std::string> outputs = {};
};

void PrintTo(const BadInput &c, std::ostream *os) { *os << c.what; }

class BadNetlist : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadNetlist, GivesALocatedError)
{
    Deck d;
    GetParam().circuit(d);
    auto r = simulate(d.netlist(), GetParam().analysis, GetParam().options, GetParam().outputs,
                      {AMS_BROKEN_PLUGIN_DIR});
    ASSERT_FALSE(r) << GetParam().what;
    EXPECT_NE(r.error().message.find(GetParam().message), std::string::npos) << r.error().message;
    EXPECT_EQ(r.error().message.find('\n'), std::string::npos);
}

void heater(Deck &d, std::vector<std::pair<std::string, double>> generics, std::vector<ams::InputBinding> inputs,
            std::vector<std::string> pins = {"t", "0"})
{
    d.V("Vp", "pwr", "0", 1).R("R1", "t", "0", 1);
    d.N("N1", kModel, std::move(pins), std::move(generics), std::move(inputs));
}

const auto q_bound = std::vector<ams::InputBinding>{bind_v("q", "pwr")};
constexpr double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Engine, BadNetlist,
    ::testing::Values(
        BadInput{"unknown generic", [](Deck &d) { heater(d, {{"k", 1}, {"z", 3}}, q_bound); }, op(),
                 "deck.cir:3:1: N1: unknown generic 'z' for model IDEAL-Q_TO_HEAT_FLOW (it has k)"},
        BadInput{"missing generic", [](Deck &d) { heater(d, {}, q_bound); }, op(),
                 "deck.cir:3:1: N1: missing generic 'k' of model IDEAL-Q_TO_HEAT_FLOW"},
        BadInput{"generic twice", [](Deck &d) { heater(d, {{"k", 1}, {"K", 2}}, q_bound); }, op(),
                 "N1: generic 'K' given twice"},
        BadInput{"infinite generic", [](Deck &d) { heater(d, {{"k", kInf}}, q_bound); }, op(),
                 "N1: 'k' must be a finite number"},
        BadInput{"too many pins", [](Deck &d) { heater(d, {{"k", 1}}, q_bound, {"t", "0", "x"}); }, op(),
                 "deck.cir:3:1: N1: model IDEAL-Q_TO_HEAT_FLOW has 2 pins, got 3 nodes"},
        BadInput{"unbound input", [](Deck &d) { heater(d, {{"k", 1}}, {}); }, op(),
                 "deck.cir:3:1: N1: input quantity 'q' of model IDEAL-Q_TO_HEAT_FLOW is not bound"},
        BadInput{"input bound twice", [](Deck &d) { heater(d, {{"k", 1}, {"q", 2}}, q_bound); }, op(),
                 "N1: input 'q' bound twice"},
        BadInput{"binding an output", [](Deck &d) { heater(d, {{"k", 1}}, {bind_v("q", "pwr"), bind_v("across", "pwr")}); },
                 op(), "N1: 'across' is not an input quantity of IDEAL-Q_TO_HEAT_FLOW"},
        BadInput{"binding nothing", [](Deck &d) { heater(d, {{"k", 1}}, {bind_v("q", "pwr"), bind_v("w", "pwr")}); },
                 op(), "N1: model IDEAL-Q_TO_HEAT_FLOW has no input quantity 'w'"},
        BadInput{"input senses a node nothing drives", [](Deck &d) { heater(d, {{"k", 1}}, {bind_v("q", "nowhere")}); },
                 op(), "deck.cir:3:1: node nowhere has no DC path to ground"},
        BadInput{"floating node", [](Deck &d) { d.V("V1", "a", "0", 1).C("C1", "a", "b", 1e-6).I("I1", "b", "0", 1); },
                 op(), "deck.cir:2:1: node b has no DC path to ground"},
        BadInput{"voltage loop", [](Deck &d) { d.V("V1", "a", "0", 1).V("V2", "a", "0", 2); }, op(),
                 "deck.cir:100:1: operating point: singular matrix at "},
        BadInput{"duplicate name", [](Deck &d) { d.R("R1", "a", "0", 1).R("r1", "a", "0", 2); }, op(),
                 "deck.cir:2:1: r1: element name used twice"},
        BadInput{"zero resistance", [](Deck &d) { d.R("R1", "a", "0", 0); }, op(), "R1: resistance must be nonzero"},
        BadInput{"resistor with three nodes",
                 [](Deck &d) {
                     d.R("R1", "a", "0", 1);
                     d.last().nodes.push_back("b");
                 },
                 op(), "R1: a resistor takes 2 nodes, got 3"},
        BadInput{"short pulse",
                 [](Deck &d) { d.V("V1", "a", "0", 0).wave(ams::Waveform::Kind::Pulse, {1}).R("R1", "a", "0", 1); },
                 op(), "V1: PULSE takes 2 to 7 parameters"},
        BadInput{"pwl going back in time",
                 [](Deck &d) {
                     d.V("V1", "a", "0", 0).wave(ams::Waveform::Kind::Pwl, {0, 0, 2, 1, 1, 0}).R("R1", "a", "0", 1);
                 },
                 op(), "V1: PWL times must not decrease"},
        BadInput{"unknown sweep source", [](Deck &d) { d.V("V1", "a", "0", 1).R("R1", "a", "0", 1); },
                 dc("VX", 0, 1, 0.1), "deck.cir:100:1: unknown DC sweep source 'VX'"},
        BadInput{"sweeping a resistor", [](Deck &d) { d.V("V1", "a", "0", 1).R("R1", "a", "0", 1); },
                 dc("R1", 0, 1, 0.1), "unknown DC sweep source 'R1'"},
        BadInput{"sweep away from stop", [](Deck &d) { d.V("V1", "a", "0", 1).R("R1", "a", "0", 1); },
                 dc("V1", 0, 1, -0.1), ".dc step goes away from the stop value"},
        BadInput{"zero sweep step", [](Deck &d) { d.V("V1", "a", "0", 1).R("R1", "a", "0", 1); },
                 dc("V1", 0, 1, 0), ".dc step must be nonzero"},
        BadInput{"endless sweep", [](Deck &d) { d.V("V1", "a", "0", 1).R("R1", "a", "0", 1); },
                 dc("V1", 0, 1, 1e-300), ".dc sweep has too many points"},
        BadInput{"no ac points", [](Deck &d) { d.V("V1", "a", "0", 1).R("R1", "a", "0", 1); },
                 ac(Analysis::AcSweep::Dec, 0, 1, 10), ".ac needs at least one point"},
        BadInput{"decade from zero", [](Deck &d) { d.V("V1", "a", "0", 1).R("R1", "a", "0", 1); },
                 ac(Analysis::AcSweep::Dec, 10, 0, 10), "need a start frequency above zero"},
        BadInput{"zero time step", [](Deck &d) { d.V("V1", "a", "0", 1).R("R1", "a", "0", 1); }, tran(0, 1),
                 ".tran step must be positive"},
        BadInput{"endless transient", [](Deck &d) { d.V("V1", "a", "0", 1).R("R1", "a", "0", 1); }, tran(1e-15, 1),
                 "transient needs more than"},
        BadInput{"unknown output", [](Deck &d) { d.V("V1", "a", "0", 1).R("R1", "a", "0", 1); }, op(),
                 "unknown output signal 'V(b)'", {}, {"V(a)", "V(b)"}},
        // K q overflows: in the model's flow, or in the solution it implies.
        BadInput{"infinite flow",
                 [](Deck &d) {
                     d.R("R1", "t", "0", 1);
                     d.N("N1", kModel, {"t", "0"}, {{"k", 1e10}, {"q", 1e300}});
                 },
                 op(), "operating point: non-finite value in the equation of node t"},
        BadInput{"infinite solution",
                 [](Deck &d) {
                     d.V("Vp", "pwr", "0", 1e300).R("R1", "t", "0", 1);
                     d.N("N1", kModel, {"t", "0"}, {{"k", 1e10}}, {bind_v("q", "pwr")});
                 },
                 op(), "operating point: solution is not finite at node t"},
        // V + K V^2 = 1 takes more than two Newton steps from zero.
        BadInput{"no convergence",
                 [](Deck &d) {
                     d.I("I1", "0", "t", 1).R("R1", "t", "0", 1);
                     d.N("N1", "FAULTY_PROBE", {"t", "0"}, {{"mode", 12}, {"k", 0.5}}, {bind_v("q", "t")});
                 },
                 op(), "operating point: no convergence after 2 iterations (worst at node t)",
                 [] {
                     ams::Options o;
                     o.itl1 = 2;
                     return o;
                 }()}),
    [](const auto &info) { return test_name(info.param.what); });

} // namespace
} // namespace engine_test
