// Bad netlists and analyses: each gives one clear, located error, never a
// crash or a hang.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine_netlists.h"

namespace engine_test {
namespace {

// Runs small faulty decks through the simulator and compares the error text, then covers two
// neighbouring questions: what is noted about a negative R or C that is accepted, and which
// analyses let a node go without a DC path. In the parameterised part a table row supplies a
// function that fills an empty deck, the analysis to run and a piece of the expected message, and
// one test body serves the whole table. The other two tests call build_circuit and run_analysis
// themselves, because they look at the built circuit, or at its failure to build, before anything
// is simulated.
const std::string kModel = "IDEAL-Q_TO_HEAT_FLOW";

// One table row, filled by position, so the order of the fields matters to the whole table. The
// two fields with defaults come last and most rows leave them out.
struct BadInput {
    const char *what;
    // Called in the test body with a fresh, empty Deck, so rows share no circuit state and a row
    // can edit an element after adding it.
    std::function<void(Deck &)> circuit;
    Analysis analysis;
    // Matched as a substring: a row that starts with "deck.cir:" pins the location as well, a row
    // without it checks the wording alone.
    std::string message; // expected within the error
    ams::Options options = {};
    std::vector<std::string> outputs = {};
};

// GoogleTest finds this by argument type and prints the row's name; without it a failing row would
// be shown as raw bytes.
void PrintTo(const BadInput &c, std::ostream *os) { *os << c.what; }

class BadNetlist : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadNetlist, GivesALocatedError)
{
    Deck d;
    GetParam().circuit(d);
    // The extra folder is where FAULTY_PROBE is found, which the no-convergence row needs.
    auto r =
        simulate(d.netlist(), GetParam().analysis, GetParam().options, GetParam().outputs, {AMS_BROKEN_PLUGIN_DIR});
    // Has to be an ASSERT: the lines below read r.error(), which exists only when there is no
    // result.
    ASSERT_FALSE(r) << GetParam().what;
    EXPECT_NE(r.error().message.find(GetParam().message), std::string::npos) << r.error().message;
    // The whole error must fit on one line, whatever part of it the row compares.
    EXPECT_EQ(r.error().message.find('\n'), std::string::npos);
}

void heater(Deck &d, std::vector<std::pair<std::string, double>> generics, std::vector<ams::InputBinding> inputs,
            std::vector<std::string> pins = {"t", "0"})
{
    d.V("Vp", "pwr", "0", 1).R("R1", "t", "0", 1);
    d.N("N1", kModel, std::move(pins), std::move(generics), std::move(inputs));
}

// The correct binding of q, for rows whose mistake lies elsewhere. It is at namespace scope, so
// the capture-less lambdas of the table can use it.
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
        BadInput{"input senses a node no element has", [](Deck &d) { heater(d, {{"k", 1}}, {bind_v("q", "nowhere")}); },
                 op(), "deck.cir:3:1: N1: unknown node 'nowhere'"},
        BadInput{"floating node", [](Deck &d) { d.V("V1", "a", "0", 1).C("C1", "a", "b", 1e-6).I("I1", "b", "0", 1); },
                 op(), "deck.cir:2:1: node b has no DC path to ground"},
        BadInput{"pwl repeat off its points",
                 [](Deck &d) {
                     // Pairs of time and value: (0, 0), (1, 1), (2, 0). The repeat may start at 0
                     // or 1, the times before the last.
                     d.V("V1", "a", "0", 0).wave(ams::Waveform::Kind::Pwl, {0, 0, 1, 1, 2, 0});
                     // 0.5 lies between two points. last() is the element added most recently, so
                     // this must come before R1 is added.
                     d.last().wave->repeat_from = 0.5;
                     d.R("R1", "a", "0", 1);
                 },
                 tran(0.1, 5), "deck.cir:1:1: V1: PWL r= must be one of its time points before the last"},
        BadInput{"voltage loop", [](Deck &d) { d.V("V1", "a", "0", 1).V("V2", "a", "0", 2); }, op(),
                 "deck.cir:100:1: operating point: singular matrix at "},
        BadInput{"duplicate name", [](Deck &d) { d.R("R1", "a", "0", 1).R("r1", "a", "0", 2); }, op(),
                 "deck.cir:2:1: r1: element name used twice"},
        BadInput{"zero resistance", [](Deck &d) { d.R("R1", "a", "0", 0); }, op(), "R1: resistance must be nonzero"},
        // The element whose value made the entry is named at its own line.
        BadInput{"resistance whose conductance overflows", [](Deck &d) { d.V("V1", "a", "0", 1).R("R1", "a", "0", 1e-320); },
                 op(), "deck.cir:2:1: R1: non-finite matrix entry in the equation of node a (operating point)"},
        BadInput{"converter gain out of scale",
                 [](Deck &d) {
                     d.V("V1", "pwr", "0", 1).R("R1", "t", "0", 1);
                     // The gain of 1e308 is still a finite double, so the non-finite check lets it
                     // pass; what stops it is its size against R1's conductance of 1 in the same
                     // matrix.
                     d.N("N1", kModel, {"t", "0"}, {{"k", 1e308}}, {bind_v("q", "pwr")});
                 },
                 op(), "deck.cir:3:1: N1: singular matrix at node t: its entry of size 1e+308 in the equation of node t "
                       "is out of scale with the rest of the matrix (operating point)"},
        BadInput{"capacitor too small for the step",
                 [](Deck &d) { d.V("V1", "a", "0", 1).R("R1", "a", "b", 1).C("C1", "b", "0", 1e308); },
                 tran(1e-3, 1e-2), "deck.cir:3:1: C1: non-finite matrix entry in the equation of node b (time="},
        BadInput{"capacitor whose admittance overflows",
                 [](Deck &d) { d.V("V1", "a", "0", 1).ac(1.0).R("R1", "a", "b", 1).C("C1", "b", "0", 1e308); },
                 ac(Analysis::AcSweep::Lin, 1, 1e3, 1e3),
                 "deck.cir:3:1: C1: non-finite matrix entry in the equation of node b (frequency=1000)"},
        BadInput{"capacitor whose admittance overflows only at a later frequency",
                 [](Deck &d) { d.V("V1", "a", "0", 1).ac(1.0).R("R1", "a", "b", 1).C("C1", "b", "0", 1e300); },
                 ac(Analysis::AcSweep::Lin, 3, 1e3, 1e12),
                 "deck.cir:3:1: C1: non-finite matrix entry in the equation of node b (frequency=5e+11)"},
        BadInput{"vcvs with two nodes",
                 [](Deck &d) {
                     d.V("V1", "a", "0", 1).E("E1", "b", "0", "a", "0", 2);
                     // E() fills in all four nodes, so the short list has to be made afterwards by
                     // dropping the controlling pair.
                     d.last().nodes.resize(2);
                 },
                 op(), "deck.cir:2:1: E1: a VCVS takes 4 nodes, got 2"},
        BadInput{"unknown controlling source", [](Deck &d) { d.V("V1", "a", "0", 1).F("F1", "a", "0", "VX", 2); },
                 op(), "deck.cir:2:1: F1: unknown controlling voltage source 'VX'"},
        BadInput{"inductor as the controlling source",
                 [](Deck &d) { d.V("V1", "a", "0", 1).L("L1", "a", "0", 1).H("H1", "b", "0", "L1", 2); }, op(),
                 "deck.cir:3:1: H1: unknown controlling voltage source 'L1'"},
        BadInput{"no controlling source",
                 [](Deck &d) {
                     d.V("V1", "a", "0", 1).H("H1", "b", "0", "V1", 2);
                     // Leaves a control name that is present but empty, which is reported
                     // differently from a name that matches no source.
                     d.last().control->clear();
                 },
                 op(), "deck.cir:2:1: H1: no controlling voltage source given"},
        BadInput{"vcvs against a voltage source",
                 [](Deck &d) { d.V("V1", "a", "0", 1).E("E1", "a", "0", "a", "0", 2); }, op(),
                 "deck.cir:100:1: operating point: singular matrix at "},
        BadInput{"initial condition on an unknown node",
                 [](Deck &d) { d.V("V1", "a", "0", 1).R("R1", "a", "0", 1).initial("nowhere", 2); }, tran(1e-3, 1e-2),
                 "deck.cir:50:5: .ic: unknown node 'nowhere'"},
        BadInput{"nodeset on ground", [](Deck &d) { d.V("V1", "a", "0", 1).R("R1", "a", "0", 1).nodeset("gnd", 2); },
                 op(), "deck.cir:50:5: .nodeset: ground cannot be given a value"},
        BadInput{"resistor with three nodes",
                 [](Deck &d) {
                     d.R("R1", "a", "0", 1);
                     // R() can add no third node, so it is appended to the finished element.
                     d.last().nodes.push_back("b");
                 },
                 op(), "R1: a resistor takes 2 nodes, got 3"},
        BadInput{"short pulse",
                 [](Deck &d) { d.V("V1", "a", "0", 0).wave(ams::Waveform::Kind::Pulse, {1}).R("R1", "a", "0", 1); },
                 op(), "V1: PULSE takes 2 to 7 parameters"},
        BadInput{"pwl going back in time",
                 [](Deck &d) {
                     // The points are (0, 0), (2, 1), (1, 0): the third time, 1, is below the
                     // second, 2.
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
                 dc("V1", 0, 1, 1e-300), "deck.cir:100:1: .dc sweep has too many points: 1e+300, at most 10000000"},
        BadInput{"nested sweep too long",
                 [](Deck &d) { d.V("V1", "a", "0", 1).V("V2", "b", "0", 1).R("R1", "a", "b", 1); },
                 dc2("V1", 0, 1, 1e-4, "V2", 0, 1, 1e-3), ".dc sweep has too many points: 10011001, at most 10000000"},
        BadInput{"unknown outer sweep source", [](Deck &d) { d.V("V1", "a", "0", 1).R("R1", "a", "0", 1); },
                 dc2("V1", 0, 1, 0.5, "V9", 0, 1, 0.5), "deck.cir:100:1: unknown DC sweep source 'V9'"},
        BadInput{"same source twice", [](Deck &d) { d.V("V1", "a", "0", 1).R("R1", "a", "0", 1); },
                 dc2("V1", 0, 1, 0.5, "v1", 0, 1, 0.5), "the second .dc sweep repeats the first source"},
        BadInput{"endless ac sweep", [](Deck &d) { d.V("V1", "a", "0", 1).R("R1", "a", "0", 1); },
                 ac(Analysis::AcSweep::Dec, 2000000000, 1, 10),
                 "deck.cir:100:1: .ac sweep has too many points: 2000000001, at most 10000000"},
        BadInput{"endless linear ac sweep", [](Deck &d) { d.V("V1", "a", "0", 1).R("R1", "a", "0", 1); },
                 ac(Analysis::AcSweep::Lin, 20000000, 1, 10), ".ac sweep has too many points: 20000000, at most 10000000"},
        BadInput{"no ac points", [](Deck &d) { d.V("V1", "a", "0", 1).R("R1", "a", "0", 1); },
                 ac(Analysis::AcSweep::Dec, 0, 1, 10), ".ac needs at least one point"},
        BadInput{"decade from zero", [](Deck &d) { d.V("V1", "a", "0", 1).R("R1", "a", "0", 1); },
                 ac(Analysis::AcSweep::Dec, 10, 0, 10), "need a start frequency above zero"},
        BadInput{"zero time step", [](Deck &d) { d.V("V1", "a", "0", 1).R("R1", "a", "0", 1); }, tran(0, 1),
                 ".tran step must be positive"},
        BadInput{"endless transient", [](Deck &d) { d.V("V1", "a", "0", 1).R("R1", "a", "0", 1); }, tran(1e-15, 1),
                 "deck.cir:100:1: transient needs at least 1e+15 time points (maximum step 1e-15 s)"},
        BadInput{"pulse train faster than any step",
                 [](Deck &d) {
                     // In SPICE order: two levels, delay, rise, fall, width, period. The period of
                     // 1e-20 s is far below the 1e-14 s named in the message, so following the
                     // edges would take no end of steps; the waveform is refused at V1's own line.
                     d.V("V1", "a", "0", 0).wave(ams::Waveform::Kind::Pulse, {0, 1, 0, 1e-15, 1e-15, 1e-15, 1e-20});
                     d.R("R1", "a", "0", 1);
                 },
                 tran(1e-3, 1), "deck.cir:1:1: V1: PULSE period 1e-20 s is below the smallest time step (1e-14 s)"},
        BadInput{"unknown output", [](Deck &d) { d.V("V1", "a", "0", 1).R("R1", "a", "0", 1); }, op(),
                 "unknown output signal 'V(b)'", {}, {"V(a)", "V(b)"}},
        // K q overflows: in the model's flow, or in the solution it implies.
        BadInput{"infinite flow",
                 [](Deck &d) {
                     d.R("R1", "t", "0", 1);
                     d.N("N1", kModel, {"t", "0"}, {{"k", 1e10}, {"q", 1e300}});
                 },
                 op(), "deck.cir:2:1: N1: non-finite value in the equation of node t (operating point)"},
        BadInput{"infinite solution",
                 [](Deck &d) {
                     d.V("Vp", "pwr", "0", 1e300).R("R1", "t", "0", 1);
                     // Here q is sensed from a node, so the matrix holds 1e10 and 1e300 apart,
                     // both finite. They meet when V(t) is solved, about 1e310 in size, so the
                     // error names the node and not an element.
                     d.N("N1", kModel, {"t", "0"}, {{"k", 1e10}}, {bind_v("q", "pwr")});
                 },
                 op(), "operating point: solution is not finite at node t"},
        BadInput{"AC solution that overflows only at a later frequency",
                 [](Deck &d) {
                     // The flow into t is 1e10 * 1e290 = 1e300. Over 1 H at 1e3 Hz that gives
                     // about 6e303 V, still finite; at the second point, 5e11 Hz, it would be
                     // about 3e312 V.
                     d.V("Vp", "pwr", "0", 1).ac(1e290).L("L1", "t", "0", 1);
                     d.N("N1", kModel, {"t", "0"}, {{"k", 1e10}}, {bind_v("q", "pwr")});
                 },
                 ac(Analysis::AcSweep::Lin, 3, 1e3, 1e12), "frequency=5e+11: solution is not finite at node t"},
        // V + K V^2 = 1 takes more than two Newton steps from zero.
        BadInput{"no convergence",
                 [](Deck &d) {
                     // With k = 0.5 Newton goes from 0 to 1 to 0.75, while the root is near 0.732.
                     // The second step still moves by 0.25, so the limit is reached before the
                     // values settle.
                     d.I("I1", "0", "t", 1).R("R1", "t", "0", 1);
                     d.N("N1", "FAULTY_PROBE", {"t", "0"}, {{"mode", 12}, {"k", 0.5}}, {bind_v("q", "t")});
                 },
                 op(), "operating point: no convergence after 2 iterations (worst at node t)",
                 [] {
                     // A lambda called on the spot, so that one option differs and the others keep
                     // their defaults.
                     ams::Options o;
                     o.itl1 = 2;
                     return o;
                 }()}),
    [](const auto &info) { return test_name(info.param.what); });

// SPICE takes a negative R or C as written; the user hears of it once per
// kind, at the first such element.
TEST(EngineNotes, NegativeValuesAreSimulatedAndNotedOnce)
{
    Deck d;
    d.V("V1", "a", "0", 1).R("R1", "a", "b", -5).R("R2", "b", "0", 5).C("C1", "b", "0", -1e-6);
    d.R("R3", "b", "0", -20).R("R4", "b", "0", -20);
    // Built by hand rather than through simulate(), since the notes are read from the circuit
    // itself.
    auto circuit = ams::build_circuit(d.netlist(), search_path(d.netlist()));
    ASSERT_TRUE(circuit) << circuit.error().message;
    // Compares the complete list, so an extra note, or a note per resistor, fails too.
    EXPECT_EQ(ams::build_notes(**circuit),
              (std::vector<std::string>{"deck.cir:2:1: R1: negative resistance -5 (and 2 more elements with one); "
                                        "simulated as written",
                                        "deck.cir:4:1: C1: negative capacitance -1e-06; simulated as written"}));
    auto r = ams::run_analysis(**circuit, op(), {}, {}, nullptr);
    ASSERT_TRUE(r) << r.error().message;
    // 5 || -20 || -20 is 10 ohms; after -5 ohms in series, b sits at 2 V.
    EXPECT_NEAR(real_at(*r, 0, "V(b)"), 2.0, 1e-12);

    // The counterpart: positive values must leave the list empty.
    Deck plain;
    plain.V("V1", "a", "0", 1).R("R1", "a", "0", 5).C("C1", "a", "0", 1e-6);
    auto quiet = ams::build_circuit(plain.netlist(), search_path(plain.netlist()));
    ASSERT_TRUE(quiet) << quiet.error().message;
    EXPECT_TRUE(ams::build_notes(**quiet).empty());
}

// Capacitors only between a node and ground: no operating point exists, so
// a deck of transients with uic alone needs no DC path; any other analysis
// does, and with a transient the message says what helps.
TEST(DcPaths, UicTransientsAloneNeedNone)
{
    Deck d;
    // Node c has no DC path either, but the expected errors name j, at the line of I1, the first
    // element that touches it.
    d.I("I1", "0", "j", 1).C("C1", "j", "0", 0.1).C("C2", "j", "c", 0.5).C("C3", "c", "0", 1);
    struct Case {
        std::vector<Analysis> analyses;
        std::string error; // empty: builds
    } cases[] = {
        {{tran(1e-3, 1, true)}, ""},
        {{tran(1e-3, 1, true), tran(1e-3, 2, true)}, ""},
        {{tran(1e-3, 1)},
         "deck.cir:1:1: node j has no DC path to ground (a transient needs one, or uic, which solves no operating "
         "point)"},
        {{op(), tran(1e-3, 1, true)},
         "deck.cir:1:1: node j has no DC path to ground (a transient needs one, or uic, which solves no operating "
         "point)"},
        {{op()}, "deck.cir:1:1: node j has no DC path to ground"},
    };
    for (const Case &c : cases) {
        Netlist nl = d.netlist();
        // build_circuit judges the need for a DC path from the analyses in the netlist, so they
        // must be in place before the call.
        nl.analyses = c.analyses;
        auto circuit = ams::build_circuit(nl, search_path(nl));
        // Compares the full text, so a circuit that builds when it should not, or the other way
        // round, fails here as well.
        EXPECT_EQ(circuit ? std::string() : circuit.error().message, c.error);
        // Guards the dereference below: after an unexpected build error there is no circuit to
        // run.
        if (circuit && c.error.empty()) {
            // Asking for V(j) alone makes it column 0 of the result. Both building cases have a
            // first analysis that ends at 1 s.
            auto r = ams::run_analysis(**circuit, c.analyses[0], {}, {"V(j)"}, nullptr);
            ASSERT_TRUE(r) << r.error().message;
            // 1 A into 0.1 F + (0.5 F in series with 1 F): 1/(0.1 + 1/3) V/s.
            EXPECT_NEAR(r->real.back()[0], 1.0 / (0.1 + 1.0 / 3.0), 1e-9);
        }
    }
}

} // namespace
} // namespace engine_test
