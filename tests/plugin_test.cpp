// The plug-in seen from a host: descriptor shape, elaboration, evaluation in
// both modes and the end-of-computation callback, through elab_funcs only.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "plugin_recording_host.h"

using rec::Host;
using rec::Instance;
using rec::num;
using Calls = std::vector<std::string>;
using Names = std::set<std::string>;

namespace {

// Doubles as an input and, through inf - inf or 0 * inf, as a source of the NaN results the case
// tables expect.
const double inf = std::numeric_limits<double>::infinity();
const double nan_ = std::numeric_limits<double>::quiet_NaN();

// Equality as the tables need it: any NaN matches any other whatever its payload, and otherwise
// the bytes must agree, so 0.0 and -0.0 differ although == calls them equal.
bool same_bits(double a, double b)
{
    if (std::isnan(a) && std::isnan(b))
        return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Both arguments are named again in the failure message, so pass expressions without side effects.
// The message prints hex floats, where a wrong zero sign shows.
#define EXPECT_BITS(expected, actual)                                                                                  \
    EXPECT_PRED2(same_bits, expected, actual) << num(expected) << " vs " << num(actual)

// The host is one object for the whole process, so each test resets it on the way in and on the
// way out; otherwise instances, logged calls and registrations would leak into the next test. The
// descriptor is fetched after the reset and shared by all the helpers below.
class Plugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        host().reset();
        desc = host().descriptor();
    }
    void TearDown() override { host().reset(); }

    static Host &host() { return Host::get(); }

    // Elaborates as a host would: with the instance current, phases -1 and 0,
    // then the three per-instance functions.
    void elaborate(Instance &i)
    {
        host().make_current(i);
        desc->elab_desent(&i.inst, -1);
        desc->elab_desent(&i.inst, 0);
        for (int k = 0; k < 3; ++k)
            desc->elab_orvo->fn[k](&i.inst);
        // Drops the calls logged during elaboration, so a test that compares the log afterwards
        // sees only what its own iterations did. Callback registrations stay in the host.
        host().take_calls();
    }

    // Makes the instance current first, because the logged calls carry the current index. `mode`
    // picks the entry of the each_iter table; a nonzero `flag` also asks for the matrix terms.
    void iterate(Instance &i, int mode, int flag)
    {
        host().make_current(i);
        desc->each_iter->fn[mode](&i.inst, flag);
    }

    const ams_descriptor *desc = nullptr;
};

TEST_F(Plugin, DescriptorHasSixSlotsAndTwoTables)
{
    // Pointers that later lines go through are checked with ASSERT, which ends the test instead of
    // dereferencing null; the remaining slots use EXPECT so that one run reports them all.
    ASSERT_NE(desc->elab_desent, nullptr);
    EXPECT_EQ(desc->slot1, nullptr);
    EXPECT_EQ(desc->slot2, nullptr);
    EXPECT_EQ(desc->slot3, nullptr);
    ASSERT_NE(desc->elab_orvo, nullptr);
    ASSERT_NE(desc->each_iter, nullptr);
    for (int k = 0; k < 3; ++k)
        EXPECT_NE(desc->elab_orvo->fn[k], nullptr) << k;
    EXPECT_EQ(desc->elab_orvo->fn[3], nullptr);
    EXPECT_EQ(desc->elab_orvo->fn[4], nullptr);
    EXPECT_NE(desc->each_iter->fn[0], nullptr);
    EXPECT_NE(desc->each_iter->fn[1], nullptr);
    EXPECT_EQ(desc->each_iter->fn[2], nullptr);
}

TEST_F(Plugin, OnlyTheDescriptorIsVisibleToTheLoader)
{
    // dlsym returns null for a name the library does not export, so a helper that lost its
    // internal linkage or hidden visibility would be found here and fail by name.
    for (const char *name : {"elab_desent", "ams__each_iter", "ams__end_computed", "rg", "real_ac_mul", "real2complex",
                             "ams__elab_orvo", "ams__each_iter_fct_t"})
        EXPECT_EQ(dlsym(host().plugin_handle(), name), nullptr) << name;
}

TEST_F(Plugin, PhaseMinusOneMarksInputAndAnnouncesThroughQuantity)
{
    Instance &i = host().add_instance("N1", 4);
    host().make_current(i);
    rec::Snapshot before({&i});
    desc->elab_desent(&i.inst, -1);
    // The comparison is exact in both directions: a further changed region fails as surely as one
    // left alone. elab_word ends at 0 and still counts as changed, so the record must start with
    // something else there.
    EXPECT_EQ(before.changed(), (Names{"N1.q0.elab_mark", "N1.inst.elab_word"}));
    EXPECT_EQ(i.qty[0].elab_mark, -1);
    EXPECT_EQ(i.inst.elab_word, 0);
    // The number after @ is the object index current when the call was made, here the 4 given to
    // add_instance.
    EXPECT_EQ(host().take_calls(), (Calls{"sim_update_qexplt(N1.q2)@4"}));
}

// Two instances show that each gets its own 12-byte block and its own registration, while the
// callback function is shared and told apart only by the instance pointer registered with it.
TEST_F(Plugin, PhaseZeroAllocatesOneBlockAndRegistersTheCallback)
{
    Instance &a = host().add_instance("N1", 1);
    Instance &b = host().add_instance("N2", 2);
    rec::Snapshot before({&a, &b});
    host().make_current(a);
    desc->elab_desent(&a.inst, 0);
    host().make_current(b);
    desc->elab_desent(&b.inst, 0);
    // No named region may change, so the allocation must not leave a pointer in the instance
    // records.
    EXPECT_EQ(before.changed(), Names{});
    EXPECT_EQ(host().take_calls(), (Calls{"vams_calloc(1, 12)@1", "add_endComputed(N1, 3)@1", "vams_calloc(1, 12)@2",
                                          "add_endComputed(N2, 3)@2"}));
    ASSERT_EQ(host().registered.size(), 2u);
    EXPECT_EQ(host().registered[0].inst, &a.inst);
    EXPECT_EQ(host().registered[1].inst, &b.inst);
    EXPECT_EQ(host().registered[0].callback, host().registered[1].callback);
    EXPECT_EQ(host().block_sizes, (std::vector<size_t>{12, 12}));
}

TEST_F(Plugin, OtherPhasesTouchNothingAndCallNothing)
{
    Instance &i = host().add_instance("N1", 1);
    host().make_current(i);
    // One snapshot serves every phase, since none of them may alter a byte; the extreme int values
    // catch range tests that treat all negative or all positive phases alike.
    rec::Snapshot before({&i});
    for (int phase : {1, 2, -2, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        desc->elab_desent(&i.inst, phase);
        EXPECT_EQ(before.changed(), Names{}) << phase;
        EXPECT_EQ(host().take_calls(), Calls{}) << phase;
    }
}

TEST_F(Plugin, FirstElaborationFunctionRecordsTheCurrentIndexEachTime)
{
    Instance &i = host().add_instance("N1", 7);
    host().make_current(i);
    rec::Snapshot before({&i});
    desc->elab_orvo->fn[0](&i.inst);
    EXPECT_EQ(before.changed(), Names{"N1.inst.object_index"});
    EXPECT_EQ(i.inst.object_index, 7);
    EXPECT_EQ(host().take_calls(), (Calls{"index_objet_courant()@7", "Set_Deriv(2)@7"}));

    // The same record is passed again while another instance is current. Its index moves from 7 to
    // 9, which proves that the function asks the host on each call and keeps no earlier answer.
    Instance &other = host().add_instance("N2", 9);
    host().make_current(other);
    desc->elab_orvo->fn[0](&i.inst);
    EXPECT_EQ(i.inst.object_index, 9);
    EXPECT_EQ(host().take_calls(), (Calls{"index_objet_courant()@9", "Set_Deriv(2)@9"}));
}

TEST_F(Plugin, SecondElaborationFunctionDoesNothing)
{
    Instance &i = host().add_instance("N1", 1);
    host().make_current(i);
    rec::Snapshot before({&i});
    desc->elab_orvo->fn[1](&i.inst);
    EXPECT_EQ(before.changed(), Names{});
    EXPECT_EQ(host().take_calls(), Calls{});
}

TEST_F(Plugin, ThirdElaborationFunctionReservesBothPinRowsAgainstTheInput)
{
    Instance &i = host().add_instance("N1", 3);
    host().make_current(i);
    rec::Snapshot before({&i});
    desc->elab_orvo->fn[2](&i.inst);
    EXPECT_EQ(before.changed(), Names{});
    EXPECT_EQ(host().take_calls(),
              (Calls{"fdr_reserve_mat_loc(1, 80, 1, 67, 1)@3", "fdr_reserve_mat_loc(2, 80, 2, 67, 1)@3"}));
}

// ---- real mode ----

struct RealCase {
    // `what` labels the case in test output; the next line holds the inputs and the last one the
    // expected results, in the order the test checks them.
    const char *what;
    double v1, v2, k, q0;
    double across, through, flow1, flow2, term1, term2;
};

// The rows follow across = v1 - v2, through = k * q0, flows 0 + through and 0 - through, and terms
// k and -k. With k = 3 and q0 = 4 that gives 12, then 12 and -12, then 3 and -3. For k = -0.0 and
// q0 = 2 through is -0.0, yet both flows are +0.0 because they start from a cleared zero, while
// term1 keeps the minus sign.
const RealCase kRealCases[] = {
    {"nominal", 5.0, 2.0, 3.0, 4.0, 3.0, 12.0, 12.0, -12.0, 3.0, -3.0},
    {"zero K gives a negative-zero term", 1.0, 1.0, 0.0, 4.0, 0.0, 0.0, 0.0, 0.0, 0.0, -0.0},
    {"negative zero K", 0.0, 0.0, -0.0, 2.0, 0.0, -0.0, 0.0, 0.0, -0.0, 0.0},
    {"zero K times infinite input is NaN", 1.0, 0.0, 0.0, inf, 1.0, nan_, nan_, nan_, 0.0, -0.0},
    {"infinite pins give NaN across", inf, inf, 1.0, 1.0, nan_, 1.0, 1.0, -1.0, 1.0, -1.0},
    {"NaN K passes through", 1.0, 2.0, nan_, 1.0, -1.0, nan_, nan_, nan_, nan_, nan_},
    {"negative K", -1.5, 0.5, -2.0, 3.0, -2.0, -6.0, -6.0, 6.0, -2.0, 2.0},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RealCase; without it a failing parameter is printed as raw bytes.
void PrintTo(const RealCase &c, std::ostream *os) { *os << c.what; }

class RealMode : public Plugin, public ::testing::WithParamInterface<RealCase> {};

TEST_P(RealMode, ComputesQuantitiesFlowsAndTermsInOrder)
{
    const RealCase &c = GetParam();
    for (int flag : {0, 1}) {
        host().reset();
        // Only k is given, so both minus terminals keep their default and are present.
        Instance &i = host().add_instance("N1", 1, {c.k});
        elaborate(i);
        i.vpin[0] = c.v1;
        i.vpin[1] = c.v2;
        i.q_value[0] = c.q0;
        rec::Snapshot before({&i});
        iterate(i, AMS_ITER_REAL, flag);

        // The input q0 and the complex fields are absent from this list, so real mode must leave
        // them untouched.
        EXPECT_EQ(before.changed(), (Names{"N1.p1.flow", "N1.p2.flow", "N1.node1.*value", "N1.node2.*value",
                                           "N1.q1.*value", "N1.q2.*value"}));
        EXPECT_BITS(c.v1, i.node_value[0]);
        EXPECT_BITS(c.v2, i.node_value[1]);
        EXPECT_BITS(c.across, i.q_value[1]);
        EXPECT_BITS(c.through, i.q_value[2]);
        EXPECT_BITS(c.flow1, i.term[0].flow);
        EXPECT_BITS(c.flow2, i.term[1].flow);

        // The order is part of the check: both pins are read before either flow is handed over,
        // and the matrix terms come last, only when the flag is set.
        Calls want{"VPin(1)@1", "VPin(2)@1", "Set_Ipin_Real(1, " + num(c.flow1) + ")@1",
                   "Set_Ipin_Real(2, " + num(c.flow2) + ")@1"};
        if (flag) {
            want.push_back("fas_add_mat_term_index(1, " + num(c.term1) + ")@1");
            want.push_back("fas_add_mat_term_index(2, " + num(c.term2) + ")@1");
        }
        EXPECT_EQ(host().take_calls(), want) << "flag " << flag;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RealMode, ::testing::ValuesIn(kRealCases));

TEST_F(Plugin, RealFlowsAreClearedNotAccumulatedAcrossIterations)
{
    Instance &i = host().add_instance("N1", 1, {3.0});
    elaborate(i);
    i.vpin[0] = 5.0;
    i.vpin[1] = 2.0;
    i.q_value[0] = 4.0;
    // A flow that was added to instead of cleared would read 24 on the second pass and 36 on the
    // third.
    for (int n = 0; n < 3; ++n) {
        iterate(i, AMS_ITER_REAL, 1);
        EXPECT_BITS(12.0, i.term[0].flow);
        EXPECT_BITS(-12.0, i.term[1].flow);
    }
}

// The two flags say which minus terminals exist; the other fields are the results expected for k =
// 3 and the inputs set in the test below.
struct MinusCase {
    bool q1_minus, q2_minus;
    double across, flow2;
    ac_complex ac_across, ac_flow2;
};

TEST_F(Plugin, NullMinusTerminalsDropTheirSideInBothModes)
{
    // Without the first minus, across is v1 alone: 5 instead of 5 - 2 = 3, and {1, 2} instead of
    // {0.5, 3}. Without the second, flow2 gets no -12 but must still be cleared to +0.0, so a
    // leftover value fails too.
    const MinusCase cases[] = {
        {false, true, 5.0, -12.0, {1.0, 2.0}, {-6.0, -1.5}},
        {true, false, 3.0, 0.0, {0.5, 3.0}, {0.0, 0.0}},
        {false, false, 5.0, 0.0, {1.0, 2.0}, {0.0, 0.0}},
    };
    for (const MinusCase &c : cases) {
        host().reset();
        Instance &i = host().add_instance("N1", 1, {3.0, c.q1_minus, c.q2_minus});
        elaborate(i);
        i.vpin[0] = 5.0;
        i.vpin[1] = 2.0;
        i.q_value[0] = 4.0;
        i.vpin_ac[0] = {1.0, 2.0};
        i.vpin_ac[1] = {0.5, -1.0};
        i.q_ac[0] = {2.0, 0.5};
        iterate(i, AMS_ITER_REAL, 1);
        EXPECT_BITS(c.across, i.q_value[1]);
        EXPECT_BITS(12.0, i.term[0].flow);
        EXPECT_BITS(c.flow2, i.term[1].flow);

        iterate(i, AMS_ITER_AC, 1);
        EXPECT_BITS(c.ac_across.re, i.q_ac[1].re);
        EXPECT_BITS(c.ac_across.im, i.q_ac[1].im);
        EXPECT_BITS(6.0, i.term[0].ac_flow.re);
        EXPECT_BITS(c.ac_flow2.re, i.term[1].ac_flow.re);
        EXPECT_BITS(c.ac_flow2.im, i.term[1].ac_flow.im);
    }
}

// ---- AC mode ----

struct AcCase {
    // Laid out as in RealCase, but k stays a real number while pins, quantities, flows and terms
    // are complex.
    const char *what;
    ac_complex v1, v2;
    double k;
    ac_complex q0, across, through, flow1, flow2, term1, term2;
};

// K scales the real and imaginary parts separately: 0 times {inf, 0} gives {NaN, 0}, whereas a
// full complex product would make both parts NaN. The terms are {k, 0} and {-k, 0}; only the real
// part is negated, so the imaginary zero stays positive.
const AcCase kAcCases[] = {
    {"nominal",
     {1.0, 2.0},
     {0.5, -1.0},
     2.0,
     {1.0, -1.0},
     {0.5, 3.0},
     {2.0, -2.0},
     {2.0, -2.0},
     {-2.0, 2.0},
     {2.0, 0.0},
     {-2.0, 0.0}},
    {"zero K with infinite input",
     {0.0, 0.0},
     {0.0, 0.0},
     0.0,
     {inf, 0.0},
     {0.0, 0.0},
     {nan_, 0.0},
     {nan_, 0.0},
     {nan_, 0.0},
     {0.0, 0.0},
     {-0.0, 0.0}},
    {"signed zeros",
     {-0.0, 0.0},
     {0.0, -0.0},
     1.0,
     {-0.0, -0.0},
     {-0.0, 0.0},
     {-0.0, -0.0},
     {0.0, 0.0},
     {0.0, 0.0},
     {1.0, 0.0},
     {-1.0, 0.0}},
};

void PrintTo(const AcCase &c, std::ostream *os) { *os << c.what; }

class AcMode : public Plugin, public ::testing::WithParamInterface<AcCase> {};

TEST_P(AcMode, ComputesComplexQuantitiesFlowsAndTerms)
{
    const AcCase &c = GetParam();
    for (int flag : {0, 1}) {
        host().reset();
        Instance &i = host().add_instance("N1", 2, {c.k});
        elaborate(i);
        i.vpin_ac[0] = c.v1;
        i.vpin_ac[1] = c.v2;
        i.q_ac[0] = c.q0;
        rec::Snapshot before({&i});
        iterate(i, AMS_ITER_AC, flag);

        // The mirror of the real-mode list: only complex fields may change, and the real flows and
        // values keep their bytes.
        EXPECT_EQ(before.changed(), (Names{"N1.p1.ac_flow", "N1.p2.ac_flow", "N1.node1.*ac_value", "N1.node2.*ac_value",
                                           "N1.q1.*ac_value", "N1.q2.*ac_value"}));
        const std::pair<ac_complex, ac_complex> checks[] = {
            {c.v1, i.node_ac[0]},   {c.v2, i.node_ac[1]},         {c.across, i.q_ac[1]},
            {c.through, i.q_ac[2]}, {c.flow1, i.term[0].ac_flow}, {c.flow2, i.term[1].ac_flow},
        };
        for (const auto &[want, got] : checks) {
            EXPECT_BITS(want.re, got.re);
            EXPECT_BITS(want.im, got.im);
        }

        // In AC mode the host writes each pin value through a pointer, and the log names the
        // target, so reading into the wrong node's storage would show here.
        Calls want{"VPin_Complex(N1.node1.ac, 1)@2", "VPin_Complex(N1.node2.ac, 2)@2",
                   "Set_Ipin_Complex(1, " + num(c.flow1) + ")@2", "Set_Ipin_Complex(2, " + num(c.flow2) + ")@2"};
        if (flag) {
            want.push_back("fas_add_mat_term_index_cmplx(1, " + num(c.term1) + ")@2");
            want.push_back("fas_add_mat_term_index_cmplx(2, " + num(c.term2) + ")@2");
        }
        EXPECT_EQ(host().take_calls(), want) << "flag " << flag;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AcMode, ::testing::ValuesIn(kAcCases));

TEST_F(Plugin, RealModeAfterAcFindsItsOwnFieldsAsLastLeft)
{
    Instance &i = host().add_instance("N1", 1, {3.0});
    elaborate(i);
    i.vpin[0] = 5.0;
    i.vpin[1] = 2.0;
    i.q_value[0] = 4.0;
    iterate(i, AMS_ITER_REAL, 0);
    // Taken after the real pass, so whatever differs later comes from the AC inputs set below or
    // from the AC pass.
    rec::Snapshot after_real({&i});
    i.vpin_ac[0] = {1.0, 1.0};
    i.q_ac[0] = {1.0, 1.0};
    iterate(i, AMS_ITER_AC, 1);
    // Names of complex regions contain "ac" and those of real ones do not, which lets one
    // substring test separate the modes.
    for (const std::string &name : after_real.changed())
        EXPECT_NE(name.find("ac"), std::string::npos) << name << " changed in AC mode";
    EXPECT_BITS(12.0, i.term[0].flow);
    EXPECT_BITS(3.0, i.q_value[1]);
}

// ---- end-of-computation callback ----

TEST_F(Plugin, CallbackRecomputesInTheHostModeWithItsOwnInstanceCurrent)
{
    Instance &a = host().add_instance("N1", 5, {3.0});
    Instance &b = host().add_instance("N2", 6, {1.0});
    elaborate(a);
    elaborate(b);
    // Guards the indexing below. Elaboration order decides the order of registration, so entry 0
    // belongs to `a`.
    ASSERT_EQ(host().registered.size(), 2u);
    a.vpin[0] = 5.0;
    a.vpin[1] = 2.0;
    a.q_value[0] = 4.0;
    a.vpin_ac[0] = {1.0, 2.0};
    a.vpin_ac[1] = {0.5, -1.0};
    a.q_ac[0] = {1.0, -1.0};
    // A value far from those of `a`, so a callback that read the wrong instance's pins would give
    // a visibly different across.
    b.vpin[0] = 100.0;

    // Real mode, with the other instance current: the callback must switch.
    host().set_ac_mode(false);
    host().make_current(b);
    rec::Snapshot before_real({&a, &b});
    host().registered[0].callback(host().registered[0].inst);
    EXPECT_EQ(before_real.changed(), (Names{"N1.p1.flow", "N1.p2.flow", "N1.node1.*value", "N1.node2.*value",
                                            "N1.q1.*value", "N1.q2.*value"}));
    // The first call is still stamped @6 because `b` is current; the switch to 5 must come before
    // the mode query and the pin reads. No Set_Ipin or matrix call appears: the callback only
    // recomputes the records.
    EXPECT_EQ(host().take_calls(), (Calls{"vhdl_update_fas_envir(5)@6", "IS_AC_MODE()@5", "VPin(1)@5", "VPin(2)@5"}));
    EXPECT_BITS(3.0, a.q_value[1]);
    EXPECT_BITS(12.0, a.q_value[2]);
    EXPECT_BITS(-12.0, a.term[1].flow);

    host().set_ac_mode(true);
    host().make_current(b);
    // A fresh snapshot keeps the real-mode writes above out of this comparison.
    rec::Snapshot before_ac({&a, &b});
    host().registered[0].callback(host().registered[0].inst);
    EXPECT_EQ(before_ac.changed(), (Names{"N1.p1.ac_flow", "N1.p2.ac_flow", "N1.node1.*ac_value", "N1.node2.*ac_value",
                                          "N1.q1.*ac_value", "N1.q2.*ac_value"}));
    // The mode is queried again rather than remembered from the previous callback.
    EXPECT_EQ(host().take_calls(), (Calls{"vhdl_update_fas_envir(5)@6", "IS_AC_MODE()@5",
                                          "VPin_Complex(N1.node1.ac, 1)@5", "VPin_Complex(N1.node2.ac, 2)@5"}));
    EXPECT_BITS(0.5, a.q_ac[1].re);
    EXPECT_BITS(3.0, a.q_ac[1].im);
    EXPECT_BITS(3.0, a.q_ac[2].re);
    EXPECT_BITS(-3.0, a.q_ac[2].im);
}

TEST_F(Plugin, TwoInstancesKeepTheirOwnRecords)
{
    Instance &a = host().add_instance("N1", 1, {2.0});
    Instance &b = host().add_instance("N2", 2, {-1.0});
    elaborate(a);
    elaborate(b);
    EXPECT_EQ(a.inst.object_index, 1);
    EXPECT_EQ(b.inst.object_index, 2);
    a.vpin[0] = 1.0;
    a.q_value[0] = 10.0;
    b.vpin[1] = 4.0;
    b.q_value[0] = 3.0;
    rec::Snapshot before({&a, &b});
    iterate(a, AMS_ITER_REAL, 1);
    // rfind with position 0 matches only at the start, so this demands the prefix "N1." and fails
    // on a write to the other instance.
    for (const std::string &name : before.changed())
        EXPECT_EQ(name.rfind("N1.", 0), 0u) << name;
    iterate(b, AMS_ITER_REAL, 1);
    // Pins not set above stay at 0.0. For `a`, 2 * 10 = 20; for `b`, -1 * 3 = -3 and across is 0 -
    // 4 = -4.
    EXPECT_BITS(20.0, a.term[0].flow);
    EXPECT_BITS(-3.0, b.term[0].flow);
    EXPECT_BITS(-4.0, b.q_value[1]);
    // The log was not taken between the two iterations, so it also shows that each instance's
    // calls carry its own index. In hex floats 0x1.4p+4 is 20 and 0x1.8p+1 is 3.
    EXPECT_EQ(host().take_calls(),
              (Calls{"VPin(1)@1", "VPin(2)@1", "Set_Ipin_Real(1, 0x1.4p+4)@1", "Set_Ipin_Real(2, -0x1.4p+4)@1",
                     "fas_add_mat_term_index(1, 0x1p+1)@1", "fas_add_mat_term_index(2, -0x1p+1)@1", "VPin(1)@2",
                     "VPin(2)@2", "Set_Ipin_Real(1, -0x1.8p+1)@2", "Set_Ipin_Real(2, 0x1.8p+1)@2",
                     "fas_add_mat_term_index(1, -0x1p+0)@2", "fas_add_mat_term_index(2, 0x1p+0)@2"}));
}

} // namespace
