// What a deck asks of a study: the .step forms and their values, their
// mistakes, the seed and run number, and the tolerance functions' draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "netlist/study_plan.h"
#include "netlist/tolerance_functions.h"
#include "netlist_parse.h"

namespace {

using ams::StepSweep;
using ams::StudyPlan;

ams::Expected<StudyPlan> plan_of(const std::string &deck)
{
    ams::Expected<ams::PreparedDeckPtr> prepared = ams::prepare_deck_text("title\n" + deck + "\n", "deck.cir");
    if (!prepared)
        return prepared.error();
    return ams::read_study_plan(**prepared);
}

// For decks that must read. GoogleTest's fatal assertions need a function returning void, so a
// failure is only recorded here and a default plan goes back; the test runs on, and callers must
// assert the number of steps before they index them.
StudyPlan plan_ok(const std::string &deck)
{
    ams::Expected<StudyPlan> plan = plan_of(deck);
    if (!plan) {
        ADD_FAILURE() << plan.error().message << "\nin deck:\n" << deck;
        return StudyPlan{};
    }
    return *plan;
}

TEST(StepLines, ValuesOfEachForm)
{
    using T = StepSweep::Target;
    // The expected values follow from each form by hand. dec from 1 to 100 with 2 points a decade
    // gives 10^(k/2) for k = 0 to 4, so five values; oct with 1 point an octave doubles each time.
    // A zero step is accepted when start equals stop and yields that single value.
    struct Case {
        const char *line;
        T target;
        // A parameter's name is expected in lower case (R becomes r), a source's as the deck
        // writes it (Vamb).
        const char *name;
        std::vector<double> values;
    } cases[] = {
        {".step param r list 1k 2k {3*1k}", T::Parameter, "r", {1000, 2000, 3000}},
        {".step param R 1 2 0.25", T::Parameter, "r", {1, 1.25, 1.5, 1.75, 2}},
        {".step lin param r 2 1 -0.5", T::Parameter, "r", {2, 1.5, 1}},
        {".step param r 1 1 0", T::Parameter, "r", {1}},
        // The stop value is reached although 3*0.1 rounds above 0.3.
        {".step param r 0 0.3 0.1", T::Parameter, "r", {0, 0.1, 0.2, 3 * 0.1}},
        {".step oct param f 1 8 1", T::Parameter, "f", {1, 2, 4, 8}},
        {".step dec param f 1 100 2", T::Parameter, "f", {1, std::pow(10.0, 0.5), 10, std::pow(10.0, 1.5), 100}},
        {".step Vamb 20 80 20", T::Source, "Vamb", {20, 40, 60, 80}},
        {".step i1 list 1m", T::Source, "i1", {1e-3}},
        {".step temp list -40 25 125", T::Temperature, "temp", {-40, 25, 125}},
        {".step dec temp 1 100 1", T::Temperature, "temp", {1, 10, 100}},
    };
    for (const Case &c : cases) {
        const StudyPlan plan = plan_ok(c.line);
        ASSERT_EQ(plan.steps.size(), 1u) << c.line;
        const StepSweep &s = plan.steps[0];
        EXPECT_EQ(s.target, c.target) << c.line;
        EXPECT_EQ(s.name, c.name) << c.line;
        ASSERT_EQ(s.values.size(), c.values.size()) << c.line;
        // The tolerance is relative, so an expected 0, as at the start of the 0 to 0.3 sweep, must
        // be met exactly.
        for (size_t k = 0; k < c.values.size(); ++k)
            EXPECT_NEAR(s.values[k], c.values[k], 1e-12 * std::fabs(c.values[k])) << c.line << " value " << k;
    }
}

TEST(StepLines, SeveralStepsAndValuesFromParameters)
{
    const StudyPlan plan = plan_ok(".param n=3 r0=1k\n.step param r list {r0} {2*r0}\n.step param run 1 {n} 1\n"
                                   ".step Vin list 1");
    ASSERT_EQ(plan.steps.size(), 3u);
    EXPECT_EQ(plan.steps[0].values, (std::vector<double>{1000, 2000}));
    EXPECT_EQ(plan.steps[1].values, (std::vector<double>{1, 2, 3}));
    // An index into steps, counted from 0: the second .step is the one that sweeps run.
    EXPECT_EQ(plan.run_step, 1);
    EXPECT_EQ(plan.steps[2].where.line, 5);
    EXPECT_EQ(plan.steps[2].where.column, 7);
}

TEST(StepLines, ErrorsAreLocated)
{
    // Whole messages are compared, so position, wording and quoted word are all fixed. Columns
    // count from 1: in ".step param r 1 2 0" the faulty 0 is character 19. Two sweeps of 4000
    // points each pass alone but multiply to 16,000,000, above the limit, so the second line is
    // refused. Repeated names are matched without regard to case.
    struct Case {
        const char *deck;
        const char *message;
    } cases[] = {
        {".step param r 1 2 0", "deck.cir:2:19: error: step must not be zero: '0'"},
        {".step param r 2 1 1", "deck.cir:2:19: error: step points away from the stop value: '1'"},
        {".step dec param r 0 10 5", "deck.cir:2:19: error: start value must be positive in a dec or oct .step: '0'"},
        {".step dec param r 10 1 5", "deck.cir:2:22: error: stop value is below the start value: '1'"},
        {".step dec param r 1 10 2.5",
         "deck.cir:2:24: error: number of points must be a whole number from 1 to 10000000: '2.5'"},
        {".step param r list", "deck.cir:2:15: error: expected the values after list: 'list'"},
        {".step param r list 1 1x2",
         "deck.cir:2:22: error: invalid value (only unit letters may follow a number): '1x2'"},
        {".step lin param r list 1", "deck.cir:2:19: error: a list takes no lin, dec or oct: 'list'"},
        {".step param r 1 2", "deck.cir:2:1: error: too few fields; expected .step [lin|dec|oct] param NAME start "
                              "stop step, .step param NAME list value..., or a V/I source or temp in place of param "
                              "NAME: '.step'"},
        {".step param", "deck.cir:2:7: error: expected a parameter name after param: 'param'"},
        {".step param 3x list 1", "deck.cir:2:13: error: expected a parameter name: '3x'"},
        {".step R1 1 2 1", "deck.cir:2:7: error: only parameters (param NAME), V and I sources and temp can be "
                           "stepped: 'R1'"},
        {".step temp list 20 -300", "deck.cir:2:7: error: temperature must be above absolute zero (-273.15 degrees "
                                    "Celsius): 'temp'"},
        {".step param r list 1\n.step param R list 2", "deck.cir:3:13: error: stepped twice: 'r'"},
        {".step v1 list 1\n.step V1 list 2", "deck.cir:3:7: error: stepped twice: 'V1'"},
        {".step param r 1 1e9 1", "deck.cir:2:21: error: too many points in one .step (at most 10000000): '1'"},
        {".step param a 1 4000 1\n.step param b 1 4000 1",
         "deck.cir:3:1: error: the .step lines make too many points (at most 10000000): '.step'"},
        {".step param r list {q}", "deck.cir:2:21: error: undefined parameter: 'q'"},
        {".subckt s a\n.step param r list 1\n.ends",
         "deck.cir:3:1: error: command not allowed inside .subckt s (opened "
         "at deck.cir:2; write commands at the top level, or is its .ends "
         "missing?): '.step'"},
        {".options seed=1.5", "deck.cir:2:15: error: option seed must be a whole number from -9007199254740992 to "
                              "9007199254740992: '1.5'"},
    };
    for (const Case &c : cases) {
        ams::Expected<StudyPlan> plan = plan_of(c.deck);
        // A deck that reads shows up as "(no error)" in the comparison; error() is asked for only
        // when there is no plan.
        EXPECT_EQ(plan ? std::string("(no error)") : plan.error().message, c.message) << c.deck;
    }
}

TEST(StudyPlan, SeedAndRunNumber)
{
    struct Case {
        const char *deck;
        long long seed;
        int run_step;
        // The run number when no .step sweeps run: 5 from .param run=5, otherwise 1. In the deck
        // that has both, the sweep wins: run_step is its index and this stays at 1.
        double fixed_run;
    } cases[] = {
        {".op", 1, -1, 1.0},
        {".options seed=7 reltol=1e-4", 7, -1, 1.0},
        {".param s=4\n.options seed={2*s}", 8, -1, 1.0},
        {".options seed=-3\n.param run=5", -3, -1, 5.0},
        {".step param x list 1 2\n.step param run 1 4 1\n.param run=5", 1, 1, 1.0},
        // Options see a stepped parameter at its first value.
        {".step param s list 3 4\n.options seed={s}", 3, -1, 1.0},
    };
    for (const Case &c : cases) {
        const StudyPlan plan = plan_ok(c.deck);
        EXPECT_EQ(plan.seed, c.seed) << c.deck;
        EXPECT_EQ(plan.run_step, c.run_step) << c.deck;
        EXPECT_EQ(plan.fixed_run, c.fixed_run) << c.deck;
    }
    // The stepped parameters need no .param, but the plain reader, without
    // the study's values, does.
    EXPECT_EQ(ams_test::parse_error("t\n.step param r list 1 2\nR1 a 0 {r}\n"),
              "deck.cir:3:9: error: undefined parameter: 'r'");
}

// An expression evaluated on its own, its names refused.
class NoNames : public ams::ExpressionContext {
public:
    bool has_parameter(const std::string &) override { return false; }
    // The expressions under test hold only numbers and tolerance functions; a name that slips in
    // gets an error, which draw reports as a failure.
    ams::Expected<double> parameter(const std::string &name, size_t) override { return ams::Error{"no " + name}; }
    ams::Error fault(size_t, const std::string &message, const std::string &) override { return ams::Error{message}; }
};

struct Moments {
    double mean = 0, sd = 0, low = INFINITY, high = -INFINITY;
    // Stops growing at three values: enough to tell exactly two results from more than two without
    // keeping the whole sample.
    std::vector<double> distinct;
};

// Evaluates one expression n times against a single source of draws and reduces the values to
// their moments as it goes. The fixed seed repeats the same sample in each test run, so the
// statistical bounds don't fail now and then.
Moments draw(const std::string &expr, int n)
{
    ams::RandomDraws draws(12345, 1.0);
    ams::ExpressionEvaluator evaluator;
    ams::define_tolerance_functions(evaluator, draws);
    NoNames context;
    Moments m;
    double sum = 0, sum2 = 0;
    for (int i = 0; i < n; ++i) {
        ams::Expected<double> v = evaluator.evaluate(expr, context);
        if (!v) {
            ADD_FAILURE() << expr << ": " << v.error().message;
            return m;
        }
        sum += *v;
        sum2 += *v * *v;
        m.low = std::min(m.low, *v);
        m.high = std::max(m.high, *v);
        if (m.distinct.size() < 3 && std::find(m.distinct.begin(), m.distinct.end(), *v) == m.distinct.end())
            m.distinct.push_back(*v);
    }
    m.mean = sum / n;
    // Mean of the squares less the square of the mean. A sample of half 9 and half 11 gives (81 +
    // 121) / 2 - 100 = 1, the deviation expected of limit(10, 1).
    m.sd = std::sqrt(sum2 / n - m.mean * m.mean);
    return m;
}

TEST(ToleranceFunctions, DrawFromTheirDistributions)
{
    constexpr int kDraws = 10000;
    struct Case {
        const char *expr;
        // gauss takes a relative tolerance, 10 * 0.3 / 3 = 1, and agauss an absolute one, 2 / 4 =
        // 0.5. Their ranges reach seven deviations each way, which normal draws practically never
        // leave; in the other rows the range is the hard edge, such as 10 -+ 10 * 0.2.
        double mean, sd, low, high; // the range the values must stay in
    } cases[] = {
        // The deviation is nominal * relative tolerance / sigma.
        {"gauss(10, 0.3, 3)", 10, 1, 10 - 7, 10 + 7},
        {"agauss(10, 2, 4)", 10, 0.5, 10 - 3.5, 10 + 3.5},
        // Uniform over nominal -+ tolerance: sd = width / sqrt(12).
        {"unif(10, 0.2)", 10, 4 / std::sqrt(12.0), 8, 12},
        {"aunif(-5, 1)", -5, 2 / std::sqrt(12.0), -6, -4},
        {"limit(10, 1)", 10, 1, 9, 11},
    };
    for (const Case &c : cases) {
        const Moments m = draw(c.expr, kDraws);
        // Five standard errors: a wrong formula lands far outside.
        EXPECT_NEAR(m.mean, c.mean, 5 * c.sd / std::sqrt(kDraws)) << c.expr;
        // sd / sqrt(2n) is the standard error of the deviation for normal draws; uniform and
        // two-valued samples scatter less, so the bound suits them too. For sd 1 it allows about
        // 0.035.
        EXPECT_NEAR(m.sd, c.sd, 5 * c.sd / std::sqrt(2.0 * kDraws)) << c.expr;
        EXPECT_GE(m.low, c.low) << c.expr;
        EXPECT_LE(m.high, c.high) << c.expr;
    }
    const Moments limit = draw("limit(10, 1)", 1000);
    EXPECT_EQ(limit.distinct.size(), 2u); // nothing but 9 and 11
    EXPECT_EQ(limit.low, 9);
    EXPECT_EQ(limit.high, 11);
}

// The values a deck draws for one seed and run number.
std::vector<double> drawn_values(long long seed, double run)
{
    ams::RandomDraws draws(seed, run);
    ams::ExpressionEvaluator evaluator;
    ams::define_tolerance_functions(evaluator, draws);
    ams::ReadOptions options;
    options.evaluator = &evaluator;
    // unif stands in the default of a subcircuit parameter, so X1 and X2 each evaluate it, while
    // R2 and R3 share the one value of rjc. The test indexes the results in element order, so
    // changing these lines shifts its indices.
    const ams::Netlist n = ams_test::parse_ok("t\n.param rjc=gauss(0.5, 0.1, 3) k=limit(0.8, 0.05)\n"
                                              ".subckt pkg a params: rth={unif(2, 0.05)}\nR1 a 0 {rth}\n.ends\n"
                                              "X1 n pkg\nX2 n pkg\nR2 n 0 {rjc}\nR3 n 0 {rjc}\nG1 n 0 n 0 {k}\n",
                                              options);
    std::vector<double> values;
    for (const ams::Element &e : n.elements)
        values.push_back(e.value);
    return values;
}

TEST(ToleranceFunctions, DrawsDependOnSeedAndRunOnly)
{
    const std::vector<double> a = drawn_values(7, 3);
    ASSERT_EQ(a.size(), 5u); // r.x1.r1, r.x2.r1, R2, R3, G1
    EXPECT_NE(a[0], a[1]) << "each instance draws its own value";
    EXPECT_EQ(a[2], a[3]) << "a parameter is drawn once";
    // Compared exactly: the draw must round just as these two sums do, so an equivalent formula
    // with other rounding would fail.
    EXPECT_TRUE(a[4] == 0.8 - 0.05 || a[4] == 0.8 + 0.05);

    // Compares bit patterns, which is stricter than ==, since 0 and -0 count as different. Sizes
    // go first so that memcmp can't read past the shorter vector.
    auto same_bits = [](const std::vector<double> &x, const std::vector<double> &y) {
        return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0;
    };
    EXPECT_TRUE(same_bits(drawn_values(7, 3), a)) << "read again";
    EXPECT_FALSE(same_bits(drawn_values(7, 4), a)) << "another run";
    EXPECT_FALSE(same_bits(drawn_values(8, 3), a)) << "another seed";
    // -0.0 equals 0.0 but has another bit pattern, so draws that depended on the run's raw bits
    // would differ here.
    EXPECT_TRUE(same_bits(drawn_values(7, 0.0), drawn_values(7, -0.0))) << "run -0 is run 0";
}

} // namespace
