// The analyses on circuits of built-in elements, against closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine_netlists.h"

namespace engine_test {
namespace {

// Builds small circuits with Deck, runs one analysis on each and compares the rows of the result
// with values worked out by hand or by formula. Parameterised tests take a case holding a circuit
// builder and its expected answer, so a new circuit needs only a new case, while single tests
// cover sweeps, point counts, start conditions and output selection. Tests that need only one run
// go through simulate; those that check what a sweep leaves behind build the circuit themselves
// and analyse the same object twice. ASSERT guards whatever later lines dereference or index, and
// EXPECT lets the remaining comparisons run.
constexpr double kPi = 3.14159265358979323846;
using Kind = ams::Waveform::Kind;

TEST_P(OperatingPoint, MatchesHandSolution)
{
    Deck d;
    GetParam().circuit(d);
    auto r = simulate(d.netlist(), op());
    ASSERT_TRUE(r) << error_of(r);
    ASSERT_EQ(r->real.size(), 1u);
    // The bound is relative for large values and absolute near zero: an expected 10 V allows
    // 1.1e-8, while an expected 0 still allows 1e-9.
    for (const auto &[signal, value] : GetParam().expect)
        EXPECT_NEAR(real_at(*r, 0, signal), value, 1e-9 * (1.0 + std::fabs(value))) << signal;
}

INSTANTIATE_TEST_SUITE_P(
    Engine, OperatingPoint,
    ::testing::Values(
        // R3+R4 in parallel with R2 is 1k, so the ladder halves twice.
        OpCase{"ladder",
               [](Deck &d) {
                   // The source sees 1k in series with that 1k, so 10 V drives 5 mA. I(V1) counts
                   // current entering the source at n+ as positive, so a source that delivers
                   // power reads negative, here -5e-3.
                   d.V("V1", "in", "0", 10).R("R1", "in", "a", 1e3).R("R2", "a", "0", 2e3);
                   d.R("R3", "a", "b", 1e3).R("R4", "b", "0", 1e3);
               },
               {{"V(in)", 10.0}, {"V(a)", 5.0}, {"V(b)", 2.5}, {"I(V1)", -5e-3}}},
        // SPICE's source current: from n+ through the source to n-.
        OpCase{"current source", [](Deck &d) { d.I("I1", "0", "x", 1e-3).R("R1", "x", "0", 1e3); }, {{"V(x)", 1.0}}},
        // The VCCS current leaves n+, so it pulls node out below ground.
        OpCase{"vccs",
               [](Deck &d) { d.V("V1", "in", "0", 2).G("G1", "out", "0", "in", "0", 1e-3).R("R1", "out", "0", 1e3); },
               {{"V(out)", -2.0}}},
        OpCase{"inductor shorts at dc",
               [](Deck &d) { d.V("V1", "in", "0", 1).L("L1", "in", "a", 1e-3).R("R1", "a", "0", 2); },
               {{"V(a)", 1.0}, {"I(V1)", -0.5}}},
        OpCase{"capacitor opens at dc",
               [](Deck &d) { d.V("V1", "in", "0", 3).R("R1", "in", "a", 1e3).C("C1", "a", "0", 1e-6); },
               {{"V(a)", 3.0}, {"I(V1)", 0.0}}}),
    [](const auto &info) { return test_name(info.param.what); });

TEST(EngineDcSweep, SweepsUpAndDownAndReportsProgress)
{
    Deck d;
    // The 7 V lies outside the swept 0 to 2 V on purpose: if the sweep left its last value behind,
    // V(a) would read 1 or 0 afterwards instead of 3.5.
    d.V("V1", "in", "0", 7).R("R1", "in", "a", 1e3).R("R2", "a", "0", 1e3);
    for (double step : {0.5, -0.5}) {
        const double start = step > 0 ? 0.0 : 2.0, stop = step > 0 ? 2.0 : 0.0;
        // Each direction gets a fresh circuit, and that one object serves both the sweep and the
        // later operating point. Building it again in between would hide a source value that was
        // not restored.
        auto circuit = ams::build_circuit(d.netlist(), search_path(d.netlist()));
        ASSERT_TRUE(circuit) << circuit.error().message;
        std::vector<double> progress;
        auto r =
            ams::run_analysis(**circuit, dc("v1", start, stop, step), {}, {}, [&](double f) { progress.push_back(f); });
        ASSERT_TRUE(r) << r.error().message;
        // The sweep was requested as "v1", so this checks that the lookup ignores case and the
        // result carries the netlist's spelling.
        EXPECT_EQ(r->scale_name, "V1");
        ASSERT_EQ(r->scale.size(), 5u);
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_DOUBLE_EQ(r->scale[i], start + step * static_cast<double>(i));
            EXPECT_NEAR(real_at(*r, i, "V(a)"), r->scale[i] / 2, 1e-12);
        }
        // Calling back() on an empty vector is undefined, so the test has to stop here if the
        // callback never ran.
        ASSERT_FALSE(progress.empty());
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_DOUBLE_EQ(progress.back(), 1.0);
        // The sweep leaves the source's own value alone.
        auto after = ams::run_analysis(**circuit, op(), {}, {}, nullptr);
        ASSERT_TRUE(after);
        EXPECT_NEAR(real_at(*after, 0, "V(a)"), 3.5, 1e-12);
    }
}

// ngspice's order: the first source is the inner loop, the second the outer.
TEST(EngineDcSweep, NestedSweepRunsTheFirstSourceInside)
{
    Deck d;
    // Node b is a weighted mean of the two sources: (V1/1k + V2/2k) / (1/1k + 1/2k) = (2*V1 +
    // V2)/3. The resistors differ so that swapping the sources changes the answer.
    d.V("V1", "a", "0", 2).V("V2", "c", "0", 1).R("R1", "a", "b", 1e3).R("R2", "b", "c", 2e3);
    auto circuit = ams::build_circuit(d.netlist(), search_path(d.netlist()));
    ASSERT_TRUE(circuit) << circuit.error().message;
    std::vector<double> progress;
    auto r = ams::run_analysis(**circuit, dc2("V1", 0, 1, 0.5, "v2", 0, 2, 1), {}, {},
                               [&](double f) { progress.push_back(f); });
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->scale_name, "V1");
    EXPECT_EQ(r->outer_name, "V2");
    // Three inner points for each of three outer ones give nine rows, with both columns stored for
    // every row. The steps 0.5 and 1 are exact in binary, so the vectors can be compared for
    // equality.
    EXPECT_EQ(r->scale, (std::vector<double>{0, 0.5, 1, 0, 0.5, 1, 0, 0.5, 1}));
    EXPECT_EQ(r->outer, (std::vector<double>{0, 0, 0, 1, 1, 1, 2, 2, 2}));
    for (size_t i = 0; i < r->scale.size(); ++i)
        EXPECT_NEAR(real_at(*r, i, "V(b)"), (2 * r->scale[i] + r->outer[i]) / 3, 1e-12) << i;
    // Progress covers both loops together; a fraction that restarted with each outer value would
    // fail the ordering.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    // Both sources get their own values back.
    auto after = ams::run_analysis(**circuit, op(), {}, {}, nullptr);
    ASSERT_TRUE(after);
    // With the resting values 2 and 1 this is (2*2 + 1)/3. Sources left at the sweep's end, 1 and
    // 2, would give 4/3.
    EXPECT_NEAR(real_at(*after, 0, "V(b)"), 5.0 / 3, 1e-12);
}

// Without a DC value a source sits at its waveform's t = 0 value outside the
// transient, as SPICE decks expect.
TEST(EngineOperatingPoint, SourceWithoutDcValueTakesItsWaveformAtZero)
{
    struct Case {
        ams::Waveform::Kind kind;
        std::vector<double> params;
        double expected;
    };
    // The expected values are the pulse's first level, the PWL value at its first point, and the
    // sine's offset, since 1.5 + 2*sin(0) = 1.5.
    const Case cases[] = {
        {ams::Waveform::Kind::Pulse, {3, 5, 1, 1, 1, 1, 4}, 3.0},
        {ams::Waveform::Kind::Pwl, {0, 7, 1, 8}, 7.0},
        {ams::Waveform::Kind::Sin, {1.5, 2, 10}, 1.5},
    };
    for (const Case &c : cases) {
        Deck d;
        d.V("V1", "a", "0", 0).wave(c.kind, c.params).R("R1", "a", "0", 1);
        // V1 was added first, so it is element 0. Its DC value of 0 has to be marked as not given,
        // or it would take precedence over the waveform.
        d.netlist().elements[0].dc_given = false;
        auto r = simulate(d.netlist(), op());
        ASSERT_TRUE(r) << error_of(r);
        EXPECT_EQ(real_at(*r, 0, "V(a)"), c.expected);
    }
    // The counterpart: with the flag left as the deck set it, the explicit 2 V wins over the 7 V
    // the waveform has at t = 0.
    Deck given;
    given.V("V1", "a", "0", 2).wave(ams::Waveform::Kind::Pwl, {0, 7, 1, 8}).R("R1", "a", "0", 1);
    auto r = simulate(given.netlist(), op());
    ASSERT_TRUE(r) << error_of(r);
    EXPECT_EQ(real_at(*r, 0, "V(a)"), 2.0);
}

TEST(EngineDcSweep, SweepsACurrentSource)
{
    Deck d;
    d.I("I1", "0", "x", 0).R("R1", "x", "0", 100);
    auto r = simulate(d.netlist(), dc("I1", 0, 3e-3, 1e-3));
    ASSERT_TRUE(r) << error_of(r);
    // The points are 0, 1, 2 and 3 mA. The step is not exact in binary, so the count also checks
    // that rounding does not lose the end point.
    ASSERT_EQ(r->scale.size(), 4u);
    EXPECT_NEAR(real_at(*r, 3, "V(x)"), 0.3, 1e-12);
}

// One small-signal circuit and its answer. The text in what becomes the test name unchanged, so it
// must be unique and hold only letters, digits and underscores, as GoogleTest requires.
struct AcCase {
    const char *what;
    std::function<void(Deck &)> circuit;
    std::function<std::complex<double>(double w)> transfer; // V(out) for a 1 V stimulus
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of AcCase.
// Without it a failure would print the struct's raw bytes.
void PrintTo(const AcCase &c, std::ostream *os) { *os << c.what; }

class SmallSignal : public ::testing::TestWithParam<AcCase> {};

TEST_P(SmallSignal, FollowsTheTransferFunction)
{
    Deck d;
    GetParam().circuit(d);
    auto r = simulate(d.netlist(), ac(Analysis::AcSweep::Dec, 10, 1, 1e6));
    ASSERT_TRUE(r) << error_of(r);
    ASSERT_TRUE(r->is_complex);
    EXPECT_EQ(r->scale_name, "frequency");
    ASSERT_EQ(r->scale.size(), 61u); // 6 decades, 10 a decade, both ends
    EXPECT_NEAR(r->scale.back(), 1e6, 1e-3);
    for (size_t i = 0; i < r->scale.size(); ++i) {
        // The result's scale is in hertz, while the transfer functions take radians per second.
        const std::complex<double> want = GetParam().transfer(2 * kPi * r->scale[i]);
        // The error is measured against the expected magnitude, because the low pass falls to
        // about 1.6e-4 at 1 MHz, where a fixed bound of 1e-9 would be far looser. The small
        // constant keeps the bound above zero.
        EXPECT_LT(std::abs(cplx_at(*r, i, "V(out)") - want), 1e-9 * std::abs(want) + 1e-15) << r->scale[i];
    }
}

// Both filters have a time constant or L/R that can be read off the formula: 1k * 1u = 1e-3 s, and
// 1e-3 H against 10 ohms. The current case gives 2 mA * 500 ohms = 1 V turned by 90 degrees, which
// is j at every frequency.
INSTANTIATE_TEST_SUITE_P(
    Engine, SmallSignal,
    ::testing::Values(
        AcCase{"rc_low_pass",
               [](Deck &d) { d.V("V1", "in", "0", 0).ac(1).R("R1", "in", "out", 1e3).C("C1", "out", "0", 1e-6); },
               [](double w) { return 1.0 / std::complex<double>(1.0, w * 1e-3); }},
        AcCase{"rl_high_pass",
               [](Deck &d) { d.V("V1", "in", "0", 0).ac(1).R("R1", "in", "out", 10).L("L1", "out", "0", 1e-3); },
               [](double w) { return std::complex<double>(0, w * 1e-3) / std::complex<double>(10, w * 1e-3); }},
        AcCase{"current_stimulus_with_phase",
               [](Deck &d) { d.I("I1", "0", "out", 0).ac(2e-3, 90).R("R1", "out", "0", 500); },
               [](double) { return std::complex<double>(0, 1.0); }}),
    [](const auto &info) { return std::string(info.param.what); });

TEST(EngineAc, LowPassCornerIsMinus3dBAndMinus45Degrees)
{
    // At this frequency w*R*C = 1, so the response is 1/(1 + j), with magnitude 1/sqrt(2) and
    // phase -45 degrees.
    const double R = 1e3, C = 1e-6, fc = 1 / (2 * kPi * R * C);
    Deck d;
    d.V("V1", "in", "0", 0).ac(1).R("R1", "in", "out", R).C("C1", "out", "0", C);
    // A linear sweep of one point with equal ends lands on the corner itself, which a logarithmic
    // grid would in general miss.
    auto r = simulate(d.netlist(), ac(Analysis::AcSweep::Lin, 1, fc, fc));
    ASSERT_TRUE(r) << error_of(r);
    ASSERT_EQ(r->scale.size(), 1u);
    const std::complex<double> h = cplx_at(*r, 0, "V(out)");
    EXPECT_NEAR(std::abs(h), 1 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(std::arg(h) * 180 / kPi, -45.0, 1e-9);
}

TEST(EngineAc, SweepPointCounts)
{
    Deck d;
    d.V("V1", "in", "0", 0).ac(1).R("R1", "in", "0", 1);
    // Octaves: 100 to 800 is three octaves at 2 points each plus the start, so 7. Linear: 0, 25,
    // 50, 75, 100. Decades: 10 to 50 spans 0.699 of a decade, or 2.1 steps of a third, so the
    // sweep stops after 3 points at about 46.4 and never reaches 50.
    struct {
        Analysis::AcSweep sweep;
        // Points per octave or per decade for the logarithmic sweeps, but the total for a linear
        // one.
        int n;
        double f0, f1;
        size_t points;
        double last;
    } cases[] = {{Analysis::AcSweep::Oct, 2, 100, 800, 7, 800},
                 {Analysis::AcSweep::Lin, 5, 0, 100, 5, 100},
                 {Analysis::AcSweep::Dec, 3, 10, 50, 3, 10 * std::pow(10.0, 2.0 / 3)}};
    for (const auto &c : cases) {
        auto r = simulate(d.netlist(), ac(c.sweep, c.n, c.f0, c.f1));
        ASSERT_TRUE(r) << error_of(r);
        ASSERT_EQ(r->scale.size(), c.points);
        EXPECT_NEAR(r->scale.back(), c.last, 1e-9 * c.last);
    }
}

struct StepCase {
    const char *what;
    ams::Options::Method method;
    double tolerance; // of a 1 V step
};

void PrintTo(const StepCase &c, std::ostream *os) { *os << c.what; }

class RcStep : public ::testing::TestWithParam<StepCase> {};

// 1 ns edge, tau = 1 ms, 10 us steps: the error is the method's own.
TEST_P(RcStep, FollowsTheExponential)
{
    const double tau = 1e-3;
    Deck d;
    // The 1 s width is far longer than the 5 ms run, so the source makes a single step and never
    // falls.
    d.V("V1", "in", "0", 0).wave(Kind::Pulse, {0, 1, 0, 1e-9, 1e-9, 1, 2});
    d.R("R1", "in", "out", 1e3).C("C1", "out", "0", 1e-6);
    ams::Options o;
    o.method = GetParam().method;
    auto r = simulate(d.netlist(), tran(1e-5, 5e-3), o);
    ASSERT_TRUE(r) << error_of(r);
    EXPECT_EQ(r->scale_name, "time");
    // 5 ms in steps of 10 us is 500 intervals, hence at least 501 points; corners of the pulse may
    // add more.
    ASSERT_GT(r->scale.size(), 500u);
    EXPECT_EQ(r->scale.front(), 0.0);
    EXPECT_DOUBLE_EQ(r->scale.back(), 5e-3);
    double worst = 0;
    for (size_t i = 0; i < r->scale.size(); ++i) {
        const double t = r->scale[i];
        // The formula describes an ideal step at the end of the edge, so points on the ramp are
        // skipped. Treating the 1 ns ramp as a step shifts the curve by about half a nanosecond,
        // or 5e-7 of tau, well under either tolerance.
        if (t < 1e-9)
            continue;
        worst = std::max(worst, std::fabs(real_at(*r, i, "V(out)") - (1 - std::exp(-(t - 1e-9) / tau))));
    }
    EXPECT_LT(worst, GetParam().tolerance);
    EXPECT_GT(worst, 0.0); // an integrator, not the closed form
}

// Trapezoidal is second order, backward Euler first order: the bounds are a
// few times each method's own error and an order of magnitude apart.
INSTANTIATE_TEST_SUITE_P(Engine, RcStep,
                         ::testing::Values(StepCase{"trapezoidal", ams::Options::Method::Trapezoidal, 1e-4},
                                           StepCase{"euler", ams::Options::Method::Euler, 3e-3}),
                         [](const auto &info) { return std::string(info.param.what); });

TEST(EngineTran, RlStepThroughTheInductorBranch)
{
    const double tau = 1e-3; // L/R
    Deck d;
    d.V("V1", "in", "0", 0).wave(Kind::Pulse, {0, 1, 0, 1e-9, 1e-9, 1, 2});
    // The inductor current cannot jump, so the whole 1 V first appears across L1 and then decays
    // as the current rises towards 1 A.
    d.R("R1", "in", "out", 1).L("L1", "out", "0", 1e-3);
    auto r = simulate(d.netlist(), tran(1e-5, 4e-3));
    ASSERT_TRUE(r) << error_of(r);
    for (size_t i = 0; i < r->scale.size(); ++i) {
        const double t = r->scale[i];
        if (t > 1e-9) {
            EXPECT_NEAR(real_at(*r, i, "V(out)"), std::exp(-(t - 1e-9) / tau), 1e-4) << t;
        }
    }
}

TEST(EngineTran, UicStartsFromTheCapacitorCharge)
{
    Deck d;
    // No source is present: the capacitor's 2 V simply discharges through R1 with a time constant
    // of 1 ms, leaving about 0.1 V at 3 ms.
    d.C("C1", "out", "0", 1e-6).ic(2).R("R1", "out", "0", 1e3);
    auto r = simulate(d.netlist(), tran(1e-5, 3e-3, /*uic=*/true));
    ASSERT_TRUE(r) << error_of(r);
    EXPECT_NEAR(real_at(*r, 0, "V(out)"), 2.0, 1e-6);
    for (size_t i = 0; i < r->scale.size(); ++i)
        EXPECT_NEAR(real_at(*r, i, "V(out)"), 2 * std::exp(-r->scale[i] / 1e-3), 2e-4) << r->scale[i];

    // Without uic the operating point (an uncharged capacitor) is the start.
    auto no_uic = simulate(d.netlist(), tran(1e-5, 1e-4));
    ASSERT_TRUE(no_uic) << error_of(no_uic);
    // The capacitor still carries its initial condition here, so this also shows that it has no
    // effect without uic. With nothing to drive the circuit the voltage stays at exactly zero.
    EXPECT_EQ(real_at(*no_uic, no_uic->scale.size() - 1, "V(out)"), 0.0);
}

// A source waveform with an independent formula for its value. The formula is compared at whatever
// times the engine chose, so it must be defined over the whole run.
struct WaveCase {
    const char *what;
    ams::Waveform::Kind kind;
    std::vector<double> params;
    std::function<double(double)> value;
    std::vector<double> corners; // must be time points
};

void PrintTo(const WaveCase &c, std::ostream *os) { *os << c.what; }

class SourceWaveform : public ::testing::TestWithParam<WaveCase> {};

TEST_P(SourceWaveform, ValuesAtEveryPointAndCornersHit)
{
    Deck d;
    d.V("V1", "in", "0", 0).wave(GetParam().kind, GetParam().params).R("R1", "in", "0", 1);
    auto r = simulate(d.netlist(), tran(1e-4, 4e-3));
    ASSERT_TRUE(r) << error_of(r);
    for (size_t i = 0; i < r->scale.size(); ++i)
        EXPECT_NEAR(real_at(*r, i, "V(in)"), GetParam().value(r->scale[i]), 1e-9) << r->scale[i];
    // The value check alone would pass even if the engine stepped over a corner, since it looks
    // only at points that exist. The tolerance of 1e-15 s admits rounding but no neighbouring
    // point.
    for (double corner : GetParam().corners) {
        bool hit = false;
        for (double t : r->scale)
            hit = hit || std::fabs(t - corner) < 1e-15;
        EXPECT_TRUE(hit) << "no time point at " << corner;
    }
    // Landing on corners may shorten a step but must not stretch one beyond the requested 1e-4.
    // The slack absorbs rounding in the subtraction.
    for (size_t i = 1; i < r->scale.size(); ++i)
        EXPECT_LE(r->scale[i] - r->scale[i - 1], 1e-4 * (1 + 1e-9));
}

INSTANTIATE_TEST_SUITE_P(Engine, SourceWaveform,
                         ::testing::Values(
                             // PULSE(0 5 0.5m 0.25m 0.25m 1m 2.5m): rises, holds, falls, repeats.
                             WaveCase{"pulse",
                                      Kind::Pulse,
                                      {0, 5, 0.5e-3, 0.25e-3, 0.25e-3, 1e-3, 2.5e-3},
                                      [](double t) {
                                          double u = t - 0.5e-3;
                                          // This must come before fmod, which keeps the sign of a
                                          // negative argument: at t = 0.2 ms, u is -0.3 ms and the
                                          // ramp below would return -6 V.
                                          if (u <= 0)
                                              return 0.0;
                                          // Later periods fold onto the first: t = 3.25 ms gives u
                                          // = 2.75 ms, then 0.25 ms, the top of the second rise.
                                          // Rounding at a boundary does no harm because
                                          // neighbouring branches meet at the same value.
                                          u = std::fmod(u, 2.5e-3);
                                          if (u < 0.25e-3)
                                              return 5 * u / 0.25e-3;
                                          // The limits add up from the start of the period: rise
                                          // to 0.25 ms, hold to 1.25 ms, fall to 1.5 ms, then low
                                          // until 2.5 ms.
                                          if (u <= 1.25e-3)
                                              return 5.0;
                                          if (u < 1.5e-3)
                                              return 5 - 5 * (u - 1.25e-3) / 0.25e-3;
                                          return 0.0;
                                      },
                                      {0.5e-3, 0.75e-3, 1.75e-3, 2.0e-3, 3.0e-3, 3.25e-3}},
                             WaveCase{"pwl",
                                      Kind::Pwl,
                                      {0, 0, 1.05e-3, 2, 2.5e-3, -1},
                                      [](double t) {
                                          // The 1.05 ms corner is not a multiple of the 0.1 ms
                                          // step, so a fixed grid would miss it. After the last
                                          // listed point the source holds its final value.
                                          if (t <= 1.05e-3)
                                              return 2 * t / 1.05e-3;
                                          if (t <= 2.5e-3)
                                              return 2 - 3 * (t - 1.05e-3) / 1.45e-3;
                                          return -1.0;
                                      },
                                      {1.05e-3, 2.5e-3}},
                             // SIN(1 2 500 1m 100 30): offset, delay, damping and phase.
                             WaveCase{"sin",
                                      Kind::Sin,
                                      {1, 2, 500, 1e-3, 100, 30},
                                      [](double t) {
                                          // Until the delay ends the sine stays at its starting
                                          // phase: 1 + 2*sin(30 degrees) = 2, not the bare offset
                                          // of 1.
                                          if (t <= 1e-3)
                                              return 1 + 2 * std::sin(30 * kPi / 180);
                                          // Oscillation and damping both count from the end of the
                                          // delay, so at u = 0 the curve continues from that same
                                          // 2 without a jump.
                                          const double u = t - 1e-3;
                                          return 1 +
                                                 2 * std::sin(2 * kPi * 500 * u + 30 * kPi / 180) * std::exp(-u * 100);
                                      },
                                      {1e-3}}),
                         [](const auto &info) { return std::string(info.param.what); });

TEST(EngineTran, PulseDefaultsFollowSpice)
{
    // PULSE(0 1): rise and fall take tstep, width and period tstop.
    Deck d;
    d.V("V1", "in", "0", 0).wave(Kind::Pulse, {0, 1}).R("R1", "in", "0", 1);
    auto r = simulate(d.netlist(), tran(1e-4, 1e-3));
    ASSERT_TRUE(r) << error_of(r);
    for (size_t i = 0; i < r->scale.size(); ++i) {
        const double t = r->scale[i];
        // Halfway up the rise, at 50 us, this expects 0.5. The default width carries the pulse
        // past the end of the run, so it stays at 1 from the end of the rise.
        EXPECT_NEAR(real_at(*r, i, "V(in)"), t < 1e-4 ? t / 1e-4 : 1.0, 1e-9) << t;
    }
}

TEST(EngineOutputs, SelectedByNameInTheOrderGiven)
{
    Deck d;
    d.V("V1", "in", "0", 4).R("R1", "in", "a", 1).R("R2", "a", "0", 1);
    // The names differ in case from the netlist and are not in node order, and ground is requested
    // too. The results must keep this order but use the netlist's spelling.
    auto r = simulate(d.netlist(), op(), {}, {"i(v1)", "V(A)", "v(0)"});
    ASSERT_TRUE(r) << error_of(r);
    ASSERT_EQ(r->signals.size(), 3u);
    EXPECT_EQ(r->signals[0].name, "I(V1)");
    EXPECT_EQ(r->signals[0].unit, "A");
    EXPECT_EQ(r->signals[1].name, "V(a)");
    // 4 V across 2 ohms gives 2 A, negative because V1 delivers it. All three values are exact in
    // binary, which permits an equality check.
    EXPECT_EQ(r->real[0], (std::vector<double>{-2.0, 2.0, 0.0}));
}

TEST(EngineOutputs, NodeDifferencesInBothModesAndUnknownNodes)
{
    Deck d;
    // The DC value of 4 and the AC magnitude of 2 differ, so the same outputs give 2 V drops in
    // one mode and 1 V in the other, and a mix-up between them would show.
    d.V("V1", "in", "0", 4).ac(2.0).R("R1", "in", "a", 1).R("R2", "a", "0", 1);
    // These cover a plain difference, stray spaces with ground as the first node, and gnd as
    // another name for node 0.
    const std::vector<std::string> outs{"V(in,a)", "v( 0 , a )", "V(a,gnd)"};
    auto r = simulate(d.netlist(), op(), {}, outs);
    ASSERT_TRUE(r) << error_of(r);
    EXPECT_EQ(r->signals[0].name, "V(in,a)");
    EXPECT_EQ(r->signals[1].name, "V(0,a)");
    EXPECT_EQ(r->real[0], (std::vector<double>{2.0, -2.0, 2.0}));

    auto a = simulate(d.netlist(), ac(Analysis::AcSweep::Lin, 1, 10, 10), {}, outs);
    ASSERT_TRUE(a) << error_of(a);
    EXPECT_EQ(a->cplx[0][0], std::complex<double>(1.0, 0.0));
    EXPECT_EQ(a->cplx[0][1], std::complex<double>(-1.0, 0.0));

    // One unknown node fails the whole run, and the message has to name it.
    auto bad = simulate(d.netlist(), op(), {}, {"V(a,nowhere)"});
    ASSERT_FALSE(bad);
    EXPECT_NE(error_of(bad).find("no node 'nowhere'"), std::string::npos) << error_of(bad);
}

} // namespace
} // namespace engine_test
