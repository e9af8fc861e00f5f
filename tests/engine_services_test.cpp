// The host services as plug-ins reach them: what elaboration leaves in the
// host, the records the model reads, and misuse caught as errors.
#include <gtest/gtest.h>

#include <algorithm>

#include "ams_host_services.h"
#include "engine_netlists.h"
#include "plugins/record_guards.h"

namespace engine_test {
namespace {

// The tests below give this model two pins, one generic "k" and one input "q".
const std::string kModel = "IDEAL-Q_TO_HEAT_FLOW";

// A failed build is recorded as a non-fatal failure and comes back as null, so callers assert on
// the pointer before using it.
ams::CircuitPtr build(Deck &d, std::vector<std::string> extra = {})
{
    auto c = ams::build_circuit(d.netlist(), search_path(d.netlist(), std::move(extra)));
    EXPECT_TRUE(c) << c.error().message;
    return c ? std::move(*c) : nullptr;
}

// Twenty instances share node t and the input V(pwr) but have k running from 0.5 to 19.5, so a
// record mixed up between instances shows as a wrong index or generic.
TEST(EngineServices, ElaborationLeavesWhatTheModelAnnounced)
{
    Deck d;
    d.V("Vp", "pwr", "0", 1).R("R1", "t", "0", 1);
    for (int i = 0; i < 20; ++i)
        d.N("N" + std::to_string(i), kModel, {"t", "0"}, {{"k", 0.5 + i}}, {bind_v("q", "pwr")});
    ams::CircuitPtr c = build(d);
    ASSERT_TRUE(c);
    // One end-of-computation callback and one allocation are expected per instance, and the loop
    // relies on these sizes when it indexes all three lists by i.
    ASSERT_EQ(c->instances.size(), 20u);
    ASSERT_EQ(c->end_computed.size(), 20u);
    ASSERT_EQ(c->allocations.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        const ams::PluginInstance &pi = *c->instances[i];
        ams_instance *inst = pi.records->instance();
        SCOPED_TRACE(pi.name);
        EXPECT_EQ(inst->object_index, i); // index_objet_courant gave the instance's own
        EXPECT_EQ(inst->elab_word, 0);
        EXPECT_EQ(inst->quantities[0]->elab_mark, -1);
        EXPECT_EQ(c->end_computed[i].instance, i);
        EXPECT_EQ(pi.deriv_count, 2);
        EXPECT_EQ(pi.explicit_quantities, std::vector<int>{2});
        ASSERT_EQ(pi.locations.size(), 2u);
        EXPECT_EQ(pi.locations[1].pin, 1);
        EXPECT_EQ(pi.locations[1].input, 0);
        // The block is the host's, zero-filled.
        const unsigned char *block = static_cast<const unsigned char *>(c->allocations[i]);
        // All 12 bytes must count as zero.
        EXPECT_EQ(std::count(block, block + 12, 0), 12);

        // Records as the model reads them: generics, pins on shared node
        // records, branch quantities on this instance's own terminals.
        EXPECT_EQ(ams_generic_value(inst, 0), 0.5 + i);
        // The index is looked up by name so that the test doesn't depend on the order in which
        // elaboration numbers the nodes; ground alone is taken to be index 0.
        const size_t t = std::find(c->node_names.begin(), c->node_names.end(), "t") - c->node_names.begin();
        // Compares addresses, not values: instances on one net must point at the same node record,
        // so a voltage stored there is seen by all of them.
        EXPECT_EQ(inst->pins[0]->node, c->node_records->node(t));
        EXPECT_EQ(inst->pins[1]->node, c->node_records->node(0)); // ground
        EXPECT_EQ(inst->quantities[1]->plus, inst->pins[0]);
        EXPECT_EQ(inst->quantities[2]->minus, inst->pins[1]);
        // An input quantity has no branch: its terminals are guards.
        ASSERT_TRUE(ams::RecordGuards::shared().identify(inst->quantities[0]->plus));
        // The assertion just before guarantees that identify() found something, so its result can
        // be dereferenced here.
        EXPECT_EQ(ams::RecordGuards::shared().identify(inst->quantities[0]->plus)->kind,
                  ams::GuardUse::Kind::InputBranch);
        // Again an address check. All inputs read V(pwr), so equal numbers would prove nothing;
        // each instance needs storage of its own. The modulo pairs the last instance, 19, with
        // instance 0.
        EXPECT_NE(inst->quantities[0]->value, c->instances[(i + 1) % 20]->records->instance()->quantities[0]->value);
    }
}

// Worked numbers: q = V(pwr) = 3 and k = 0.5 give a flow of 1.5, and through R1 = 2 that makes
// V(t) = -3. All of these are exact in binary, so EXPECT_EQ can be used without a tolerance.
TEST(EngineServices, EndOfComputationRunsAfterTheSolve)
{
    Deck d;
    d.V("Vp", "pwr", "0", 3).R("R1", "t", "0", 2);
    d.N("N1", kModel, {"t", "0"}, {{"k", 0.5}}, {bind_v("q", "pwr")});
    ams::CircuitPtr c = build(d);
    ASSERT_TRUE(c);
    auto r = ams::run_analysis(*c, op(), {}, {}, nullptr);
    ASSERT_TRUE(r) << r.error().message;
    // The records belong to the circuit, not to the results, so they can still be read once the
    // analysis has returned.
    ams_instance *inst = c->instances[0]->records->instance();
    // The callback recomputed from the converged pins: V(t) = -K q R.
    EXPECT_EQ(*inst->pins[0]->node->value, -3.0);
    EXPECT_EQ(*inst->quantities[1]->value, -3.0);
    EXPECT_EQ(inst->pins[0]->flow, 1.5);
}

TEST(EngineServices, TransferFunctionQueryStoresNothing)
{
    // Two distinct non-zero values, so that zeroing, swapping or overwriting either output would
    // be noticed.
    double re = 7.0, im = -7.0;
    EXPECT_EQ(get_fnz_ac_deriv(3, &re, &im), 0);
    EXPECT_EQ(re, 7.0);
    EXPECT_EQ(im, -7.0);
}

// The services are called straight from the test, with no model evaluation around them. Those with
// a result must give a neutral one: zero, or null for the allocation. The two void calls pass
// simply by returning.
TEST(EngineServices, ServicesWithoutACircuitDoNoHarm)
{
    EXPECT_EQ(VPin(1), 0.0);
    Set_Ipin_Real(1, 1.0);
    fas_add_mat_term_index(1, 1.0);
    EXPECT_EQ(vams_calloc(1, 12), nullptr);
    EXPECT_EQ(IS_AC_MODE(), 0);
}

struct Misuse {
    // Passed to the probe as its "mode" generic to pick the fault, and also used to form the
    // test's name, so it must be unique in the table.
    int mode;
    // Run only when the build is expected to succeed; in the other rows op() merely fills the
    // field.
    Analysis analysis;
    bool fails_at_build;
    // A part of the expected message, not the whole; the location and instance name are checked
    // separately.
    const char *message;
};

void PrintTo(const Misuse &c, std::ostream *os) { *os << "mode " << c.mode; }

class ServiceMisuse : public ::testing::TestWithParam<Misuse> {};

// A probe model misbehaving on request: each misuse is an error naming the
// instance at its netlist line, never a crash.
TEST_P(ServiceMisuse, IsAnErrorNamingTheInstance)
{
    Deck d;
    d.V("Vq", "in", "0", 1).R("R1", "t", "0", 1);
    d.N("N1", "FAULTY_PROBE", {"t", "0"}, {{"mode", GetParam().mode}}, {bind_v("q", "in")});
    // Calls build_circuit directly because build() would record a failure for the errors that most
    // cases expect.
    auto c = ams::build_circuit(d.netlist(), search_path(d.netlist(), {AMS_BROKEN_PLUGIN_DIR}));
    std::string message;
    // The flag also pins down when the fault is caught: a case fails if its error appears at the
    // other stage, even with the right text.
    if (GetParam().fails_at_build) {
        ASSERT_FALSE(c);
        message = c.error().message;
    } else {
        ASSERT_TRUE(c) << c.error().message;
        auto r = ams::run_analysis(**c, GetParam().analysis, {}, {}, nullptr);
        ASSERT_FALSE(r);
        message = r.error().message;
    }
    // rfind with start position 0 can only match at the beginning, so this tests for a prefix.
    EXPECT_EQ(message.rfind("deck.cir:3:1: N1", 0), 0u) << message;
    EXPECT_NE(message.find(GetParam().message), std::string::npos) << message;
}

// Mode 14 is the one row that must build cleanly and fail in the analysis. It asks for a
// transient, yet the error is expected at the operating point.
INSTANTIATE_TEST_SUITE_P(
    Engine, ServiceMisuse,
    ::testing::Values(
        Misuse{1, op(), true, "unknown row letter code 88"},
        Misuse{2, op(), true, "row 'P' 3: the model uses pin 3, its interface file declares 2"},
        Misuse{3, op(), true, "column 'C' 2: the model uses input quantity 2, its interface file declares 1"},
        Misuse{11, op(), true, "column 'P' 3: the model uses pin 3, its interface file declares 2"},
        Misuse{8, op(), true, "fdr_reserve_mat_loc(3): location out of range (1 to 2)"},
        Misuse{9, op(), true, "location reserved twice"},
        Misuse{15, op(), true, "add_endComputed: the callback points outside the model's library"},
        Misuse{17, op(), true, "vams_calloc: 2147483647 x 2147483647 bytes is more than the host gives a model"},
        Misuse{18, op(), true, "sim_update_qexplt: the quantity is not one of this instance's"},
        // Evaluation faults show in the trial evaluation, before any analysis...
        Misuse{4, op(), true, "at trial evaluation: fas_add_mat_term_index: Jacobian term at location 9"},
        Misuse{5, op(), true, "VPin: the model uses pin 3, its interface file declares 2"},
        Misuse{6, op(), true, "Set_Ipin_Real: pin 0 out of range (pins count from 1)"},
        Misuse{10, op(), true,
               "at trial AC evaluation: fas_add_mat_term_index_cmplx: Jacobian term at location 9, "
               "which was never reserved"},
        Misuse{16, op(), true, "at trial evaluation: add_endComputed called outside elaboration"},
        Misuse{19, op(), true, "at trial AC evaluation: VPin_Complex: null value pointer"},
        // ... or where the analysis is when they depend on it.
        Misuse{14, tran(1e-3, 1e-2), false,
               "at operating point: VPin: the model uses pin 3, its interface file declares 2"}),
    [](const auto &info) { return "mode_" + std::to_string(info.param.mode); });

// Both instances raise the same text, so the test shows that repeats are counted for each instance
// separately and not merged by wording.
TEST(EngineServices, RepeatedMessagesAreCountedOnce)
{
    Deck d;
    d.V("Vq", "in", "0", 1).R("R1", "t", "0", 1);
    d.N("N1", "FAULTY_PROBE", {"t", "0"}, {{"mode", 7}}, {bind_v("q", "in")});
    d.N("N2", "FAULTY_PROBE", {"t", "0"}, {{"mode", 7}}, {bind_v("q", "in")});
    ams::CircuitPtr c = build(d, {AMS_BROKEN_PLUGIN_DIR});
    ASSERT_TRUE(c);
    // The same circuit is used for this run and the transient below, so a count carried over from
    // the first would show up in the second.
    auto r = ams::run_analysis(*c, op(), {}, {}, nullptr);
    ASSERT_TRUE(r) << r.error().message;
    // A linear circuit takes two Newton iterations: each instance reported twice.
    EXPECT_EQ(r->warnings,
              (std::vector<std::string>{"warning: N1 at operating point: Divide by 0 error (repeated 2 times)",
                                        "warning: N2 at operating point: Divide by 0 error (repeated 2 times)"}));

    auto t = ams::run_analysis(*c, tran(1e-3, 1e-2), {}, {}, nullptr);
    ASSERT_TRUE(t) << t.error().message;
    ASSERT_EQ(t->warnings.size(), 2u); // fresh for each analysis, first point shown
    // The prefix stops just before the number, because the transient's repeat count is not fixed
    // by this test.
    EXPECT_EQ(t->warnings[0].rfind("warning: N1 at operating point: Divide by 0 error (repeated ", 0), 0u)
        << t->warnings[0];
}

} // namespace
} // namespace engine_test
