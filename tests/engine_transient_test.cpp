// The transient's step control against closed forms: an RC circuit driven
// by a step, a pulse train with 0.1 ms edges and a sine, without tmax, for
// each integration method; the time points it must hit and may not exceed;
// the output grid of .options interp; steps cut when Newton fails; and
// callbacks only for the points it keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>

#include "results/results.h"
#include "engine/waveforms.h"
#include "engine_netlists.h"

namespace engine_test {
namespace {

constexpr double kPi = 3.14159265358979323846;
using Kind = ams::Waveform::Kind;
using Method = ams::Options::Method;

constexpr double kTau = 1e-3; // R1 1k, C1 1u

// V(out) of the RC low-pass for an input that is piecewise linear between
// `corners` (t, u) and flat after the last, starting from rest, at each of
// the increasing times.
std::vector<double> rc_response(const std::vector<std::pair<double, double>> &corners, const std::vector<double> &times)
{
    std::vector<double> out;
    double v = 0.0, now = 0.0;
    size_t seg = 0; // corners[seg] .. corners[seg + 1]
    for (double t : times) {
        while (now < t) {
            const bool last = seg + 1 >= corners.size();
            const double t1 = last ? t : std::min(t, corners[seg + 1].first);
            const double slope =
                last || corners[seg + 1].first == corners[seg].first
                    ? 0.0
                    : (corners[seg + 1].second - corners[seg].second) / (corners[seg + 1].first - corners[seg].first);
            const double a = (last ? corners.back().second : corners[seg].second) +
                             (last ? 0.0 : slope * (now - corners[seg].first));
            // v' = (a + slope (s - now) - v) / tau over the segment, exactly.
            const double dt = t1 - now;
            v = a + slope * dt - slope * kTau + (v - a + slope * kTau) * std::exp(-dt / kTau);
            now = t1;
            if (!last && now >= corners[seg + 1].first)
                ++seg;
        }
        out.push_back(v);
    }
    return out;
}

std::vector<std::pair<double, double>> pulse_corners(double td, double tr, double pw, double tf, double per,
                                                     double tstop)
{
    std::vector<std::pair<double, double>> c{{0.0, 0.0}};
    for (double k = 0.0; td + k * per <= tstop; k += 1.0) {
        const double b = td + k * per;
        c.insert(c.end(), {{b, 0.0}, {b + tr, 1.0}, {b + tr + pw, 1.0}, {b + tr + pw + tf, 0.0}});
    }
    return c;
}

// SIN(0 1 f td) into the RC, from rest.
std::vector<double> rc_sine(double f, double td, const std::vector<double> &times)
{
    const double w = 2 * kPi * f, a = w * kTau;
    std::vector<double> out;
    for (double t : times) {
        const double u = t - td;
        out.push_back(u <= 0 ? 0.0 : (std::sin(w * u) - a * std::cos(w * u) + a * std::exp(-u / kTau)) / (1 + a * a));
    }
    return out;
}

struct Drive {
    const char *what;
    Kind kind;
    std::vector<double> params;
    double tstep, tstop;
    std::function<std::vector<double>(const std::vector<double> &)> exact;
};

const Drive kStep{"step", Kind::Pulse, {0, 1, 1e-3, 1e-9, 1e-9, 1, 2}, 1e-3, 20e-3, [](const std::vector<double> &t) {
                      return rc_response({{0, 0}, {1e-3, 0}, {1e-3 + 1e-9, 1}}, t);
                  }};
const Drive kPulseTrain{
    "pulse train", Kind::Pulse, {0, 1, 1e-3, 1e-4, 1e-4, 2e-3, 20e-3}, 1e-3, 100e-3, [](const std::vector<double> &t) {
        return rc_response(pulse_corners(1e-3, 1e-4, 2e-3, 1e-4, 20e-3, 100e-3), t);
    }};
const Drive kSine{"sine", Kind::Sin, {0, 1, 100, 10e-3},
                  1e-3,   50e-3,     [](const std::vector<double> &t) { return rc_sine(100, 10e-3, t); }};

Deck rc_deck(const Drive &drive)
{
    Deck d;
    d.V("V1", "in", "0", 0).wave(drive.kind, drive.params);
    d.R("R1", "in", "out", 1e3).C("C1", "out", "0", 1e-6);
    return d;
}

struct Outcome {
    size_t points = 0;
    double error = 0.0; // largest |V(out) - exact| over the peak of |exact|
};

Outcome run_against_exact(const Drive &drive, const ams::Options &o, double tmax = 0.0)
{
    Analysis a = tran(drive.tstep, drive.tstop);
    a.tmax = tmax;
    auto r = simulate(rc_deck(drive).netlist(), a, o, {"V(out)"});
    EXPECT_TRUE(r) << error_of(r);
    if (!r)
        return {};
    EXPECT_EQ(r->scale.front(), 0.0);
    EXPECT_EQ(r->scale.back(), drive.tstop);
    const std::vector<double> exact = drive.exact(r->scale);
    double peak = 0.0, worst = 0.0;
    for (size_t i = 0; i < exact.size(); ++i) {
        peak = std::max(peak, std::fabs(exact[i]));
        worst = std::max(worst, std::fabs(r->real[i][0] - exact[i]));
    }
    return {r->scale.size(), worst / peak};
}

struct ExactCase {
    const Drive *drive;
    Method method;
    double reltol;
    double tolerance;   // of the peak, at every point
    bool against_fixed; // also count what the fixed-step run needs
};

void PrintTo(const ExactCase &c, std::ostream *os) { *os << c.drive->what; }

class ExactResponse : public ::testing::TestWithParam<ExactCase> {};

// The error control off (trtol huge) and tmax = span/n: each step as long
// as tmax allows, as the transient stepped before it chose its steps.
size_t fixed_step_points(const Drive &drive, double tolerance)
{
    ams::Options fixed;
    fixed.trtol = 1e30;
    for (double n = 20.0; n < 1e6; n *= 1.25) {
        const Outcome r = run_against_exact(drive, fixed, drive.tstop / n);
        if (r.error <= tolerance)
            return r.points;
    }
    ADD_FAILURE() << "no fixed step reaches " << tolerance;
    return 0;
}

// ngspice's step control with its default tolerances comes within a few
// 1e-3 of these peaks; the decks ask for the accuracy they check.
TEST_P(ExactResponse, WithinTheToleranceAtEveryPointWithoutTmax)
{
    const ExactCase &c = GetParam();
    ams::Options o;
    o.method = c.method;
    o.reltol = c.reltol;
    const Outcome adaptive = run_against_exact(*c.drive, o);
    EXPECT_LE(adaptive.error, c.tolerance);
    EXPECT_GT(adaptive.error, 0.0); // an integrator, not the closed form
    if (c.against_fixed) {
        const size_t fixed = fixed_step_points(*c.drive, c.tolerance);
        EXPECT_LT(adaptive.points, fixed);
        RecordProperty("adaptive_points", static_cast<int>(adaptive.points));
        RecordProperty("fixed_step_points", static_cast<int>(fixed));
        std::printf("%s: %zu time points (error %.3g of the peak); fixed steps need %zu\n", c.drive->what,
                    adaptive.points, adaptive.error, fixed);
    }
}

INSTANTIATE_TEST_SUITE_P(Trapezoidal, ExactResponse,
                         ::testing::Values(ExactCase{&kStep, Method::Trapezoidal, 2e-6, 5e-4, true},
                                           ExactCase{&kPulseTrain, Method::Trapezoidal, 2e-6, 5e-4, true},
                                           ExactCase{&kSine, Method::Trapezoidal, 2e-6, 5e-4, true}),
                         [](const auto &info) { return test_name(info.param.drive->what); });
// Gear's error constant is larger: it needs a tighter tolerance for the same result.
INSTANTIATE_TEST_SUITE_P(Gear, ExactResponse,
                         ::testing::Values(ExactCase{&kStep, Method::Gear, 3e-7, 5e-4, false},
                                           ExactCase{&kPulseTrain, Method::Gear, 3e-7, 5e-4, false},
                                           ExactCase{&kSine, Method::Gear, 3e-7, 5e-4, false}),
                         [](const auto &info) { return test_name(info.param.drive->what); });
// First order: a tenfold looser bound at a tolerance five times looser.
INSTANTIATE_TEST_SUITE_P(Euler, ExactResponse,
                         ::testing::Values(ExactCase{&kStep, Method::Euler, 1e-5, 5e-3, false},
                                           ExactCase{&kPulseTrain, Method::Euler, 1e-5, 5e-3, false},
                                           ExactCase{&kSine, Method::Euler, 1e-5, 5e-3, false}),
                         [](const auto &info) { return test_name(info.param.drive->what); });

// ---- time points -------------------------------------------------------------

struct Streamed {
    Results table;
    ams::RunReport report;
    std::vector<double> progress;
};

Streamed stream(const Netlist &nl, const Analysis &a, const ams::Options &o, const std::vector<std::string> &outputs)
{
    Streamed s;
    auto circuit = ams::build_circuit(nl, search_path(nl, {AMS_BROKEN_PLUGIN_DIR}));
    EXPECT_TRUE(circuit) << circuit.error().message;
    if (!circuit)
        return s;
    ams::ResultTable table(s.table);
    auto report = ams::run_analysis(**circuit, a, o, outputs, {}, table, [&](double f) { s.progress.push_back(f); });
    EXPECT_TRUE(report) << report.error().message;
    if (report)
        s.report = *report;
    return s;
}

TEST(TransientSteps, TmaxBoundsEveryStepAndTheDefaultIsNgspices)
{
    const Drive &drive = kPulseTrain;
    struct Case {
        double tstep, tmax, bound;
        double reached; // the longest step is longer than this
    } cases[] = {
        {1e-3, 0.0, 1e-3, 0.5e-3},         // tstep below span/50
        {10e-3, 0.0, 100e-3 / 50.0, 1e-3}, // span/50 below tstep
        {1e-3, 4e-3, 4e-3, 1e-3},          // tmax above tstep is honoured as given
        {1e-3, 0.25e-3, 0.25e-3, 0.125e-3},
    };
    for (const Case &c : cases) {
        Analysis a = tran(c.tstep, drive.tstop);
        a.tmax = c.tmax;
        const Streamed s = stream(rc_deck(drive).netlist(), a, {}, {"V(out)"});
        double longest = 0.0;
        for (size_t i = 1; i < s.table.scale.size(); ++i)
            longest = std::max(longest, s.table.scale[i] - s.table.scale[i - 1]);
        EXPECT_LE(longest, c.bound * (1 + 1e-12)) << c.tstep << " " << c.tmax;
        EXPECT_GT(longest, c.reached) << c.tstep << " " << c.tmax;
        EXPECT_EQ(s.report.steps.accepted + 1, static_cast<long>(s.table.scale.size()));
        EXPECT_GT(s.report.steps.rejected, 0); // the edges are found by trial
    }
}

TEST(TransientSteps, StartTimeIsAPointAndNothingBeforeItIsOutput)
{
    Analysis a = tran(1e-3, 20e-3);
    a.tstart = 7.3e-3;
    const Streamed s = stream(rc_deck(kStep).netlist(), a, {}, {"V(out)"});
    ASSERT_FALSE(s.table.scale.empty());
    EXPECT_EQ(s.table.scale.front(), 7.3e-3);
    EXPECT_EQ(s.table.scale.back(), 20e-3);
    const std::vector<double> exact = kStep.exact(s.table.scale);
    for (size_t i = 0; i < exact.size(); ++i)
        EXPECT_NEAR(s.table.real[i][0], exact[i], 5e-3) << s.table.scale[i];
    // Progress is the simulated time's fraction, through the part not output.
    EXPECT_TRUE(std::is_sorted(s.progress.begin(), s.progress.end()));
    EXPECT_LT(s.progress.front(), 7.3e-3 / 20e-3);
    EXPECT_EQ(s.progress.back(), 1.0);
}

// The tstep grid from tstart, tstop last, each value interpolated linearly
// between the accepted points around it, which interp leaves unchanged.
TEST(TransientSteps, InterpPutsTheOutputOnTheTstepGrid)
{
    for (double tstart : {0.0, 0.35e-3}) {
        Analysis a = tran(0.3e-3, 20e-3);
        a.tstart = tstart;
        ams::Options o;
        const Streamed points = stream(rc_deck(kStep).netlist(), a, o, {"V(out)"});
        o.interp = true;
        const Streamed grid = stream(rc_deck(kStep).netlist(), a, o, {"V(out)"});
        EXPECT_EQ(grid.report.steps.accepted, points.report.steps.accepted);
        const std::vector<double> &t = points.table.scale;
        ASSERT_EQ(grid.table.scale.size(), static_cast<size_t>(std::floor((20e-3 - tstart) / 0.3e-3)) + 2);
        for (size_t k = 0; k < grid.table.scale.size(); ++k) {
            const double g = grid.table.scale[k];
            EXPECT_EQ(g, k + 1 == grid.table.scale.size() ? 20e-3 : tstart + static_cast<double>(k) * 0.3e-3);
            const size_t i = static_cast<size_t>(std::lower_bound(t.begin(), t.end(), g) - t.begin());
            ASSERT_LT(i, t.size());
            const double w = i == 0 || t[i] == g ? 1.0 : (g - t[i - 1]) / (t[i] - t[i - 1]);
            const double before = points.table.real[i == 0 ? 0 : i - 1][0], after = points.table.real[i][0];
            EXPECT_NEAR(grid.table.real[k][0], before + w * (after - before), 1e-15) << g;
        }
    }
}

// logpoints=N: tstart, then N times per decade from tstep (those past
// tstart) and tstop, each interpolated between the accepted points around it.
TEST(TransientSteps, LogPointsPutTheOutputOnADecadeGrid)
{
    for (double tstart : {0.0, 0.35e-3}) {
        Analysis a = tran(0.01e-3, 20e-3);
        a.tstart = tstart;
        ams::Options o;
        const Streamed points = stream(rc_deck(kStep).netlist(), a, o, {"V(out)"});
        o.log_points = 5;
        const Streamed grid = stream(rc_deck(kStep).netlist(), a, o, {"V(out)"});
        EXPECT_EQ(grid.report.steps.accepted, points.report.steps.accepted);
        std::vector<double> expected{tstart};
        for (int j = 0;; ++j) {
            const double g = 0.01e-3 * std::pow(10.0, j / 5.0);
            if (g >= 20e-3 * (1 - 1e-9))
                break;
            if (g > tstart)
                expected.push_back(g);
        }
        expected.push_back(20e-3);
        ASSERT_EQ(grid.table.scale.size(), expected.size()) << tstart;
        const std::vector<double> &t = points.table.scale;
        for (size_t k = 0; k < expected.size(); ++k) {
            const double g = grid.table.scale[k];
            EXPECT_EQ(g, expected[k]);
            const size_t i = static_cast<size_t>(std::lower_bound(t.begin(), t.end(), g) - t.begin());
            ASSERT_LT(i, t.size());
            const double w = i == 0 || t[i] == g ? 1.0 : (g - t[i - 1]) / (t[i] - t[i - 1]);
            const double before = points.table.real[i == 0 ? 0 : i - 1][0], after = points.table.real[i][0];
            EXPECT_NEAR(grid.table.real[k][0], before + w * (after - before), 1e-15) << g;
        }
    }
}

// A nonlinear device that needs more iterations than itl4 allows on long
// steps: those are cut and tried again, and the run ends as one with a
// generous limit does.
TEST(TransientSteps, AStepWhoseNewtonFailsIsCut)
{
    Deck d;
    d.V("Vp", "p", "0", 0).wave(Kind::Pulse, {0, 4, 1e-3, 1e-4, 1e-4, 5e-3, 20e-3});
    d.R("R1", "p", "t", 1).C("C1", "t", "0", 1e-3).R("R2", "t", "0", 2);
    d.N("N1", "FAULTY_PROBE", {"t", "0"}, {{"mode", 12}, {"k", 0.5}}, {bind_v("q", "t")});
    ams::Options tight;
    tight.itl4 = 2;
    const Streamed cut = stream(d.netlist(), tran(1e-3, 20e-3), tight, {"V(t)"});
    const Streamed free = stream(d.netlist(), tran(1e-3, 20e-3), {}, {"V(t)"});
    EXPECT_GT(cut.report.steps.newton_failures, 0);
    EXPECT_EQ(free.report.steps.newton_failures, 0);
    ASSERT_FALSE(cut.table.scale.empty());
    EXPECT_EQ(cut.table.scale.back(), 20e-3);
    EXPECT_NEAR(cut.table.real.back()[0], free.table.real.back()[0], 1e-4);

    // Newton that can never converge: the step shrinks to nothing.
    ams::Options hopeless;
    hopeless.itl4 = 1;
    auto r = simulate(d.netlist(), tran(1e-3, 20e-3), hopeless, {}, {AMS_BROKEN_PLUGIN_DIR});
    ASSERT_FALSE(r);
    EXPECT_EQ(error_of(r).rfind("deck.cir:100:1: time step too small at time=", 0), 0u) << error_of(r);
    EXPECT_NE(error_of(r).find("(Newton's iteration does not converge)"), std::string::npos) << error_of(r);
}

// The probe counts its end-of-computation callbacks: one for the operating
// point, then one per kept point, none for a step tried and rejected.
TEST(TransientSteps, OnlyAcceptedPointsRunTheCallbacks)
{
    for (Method method : {Method::Trapezoidal, Method::Gear, Method::Euler}) {
        Deck d = rc_deck(kPulseTrain);
        d.N("N1", "FAULTY_PROBE", {"out", "0"}, {{"mode", 22}, {"k", 0.0}}, {bind_v("q", "out")});
        ams::Options o;
        o.method = method;
        const Streamed s = stream(d.netlist(), tran(kPulseTrain.tstep, kPulseTrain.tstop), o, {"N1.through"});
        EXPECT_GT(s.report.steps.rejected, 0);
        for (size_t i = 0; i < s.table.scale.size(); ++i)
            ASSERT_EQ(s.table.real[i][0], static_cast<double>(i + 1)) << "point " << i << " at " << s.table.scale[i];
    }
}

// ---- source waveforms ---------------------------------------------------------

// The cursor's values are the plain look-up's, bit for bit, whichever way
// time moves.
TEST(SourceCursor, PwlValuesAnywhereMatchTheScan)
{
    ams::Waveform w{Kind::Pwl, {}};
    std::mt19937 gen(7);
    double t = 0.0;
    for (int i = 0; i < 400; ++i) {
        t += (gen() % 4 == 0) ? 0.0 : 1e-3 * (1 + gen() % 5); // with steps: two pairs at one time
        w.params.insert(w.params.end(), {t, static_cast<double>(gen() % 1000) / 100.0});
    }
    ams::WaveformCursor cursor;
    std::uniform_real_distribution<double> anywhere(-0.01, t + 0.01);
    const ams::TranTiming timing{1e-3, t};
    for (int k = 0; k < 20000; ++k) {
        // Mostly forward in small steps, sometimes a jump anywhere.
        const double at = k % 50 == 0 ? anywhere(gen) : std::min(t, 1e-5 * k);
        EXPECT_EQ(ams::waveform_value(w, 0.0, at, timing, &cursor), ams::waveform_value(w, 0.0, at, timing)) << at;
    }
    for (size_t i = 0; i < w.params.size(); i += 2) // at the pairs themselves
        EXPECT_EQ(ams::waveform_value(w, 0.0, w.params[i], timing, &cursor),
                  ams::waveform_value(w, 0.0, w.params[i], timing));
}

TEST(SourceCursor, CornersComeInOrderWithoutAList)
{
    struct Case {
        const char *what;
        ams::Waveform w;
        double tstop;
        std::vector<double> first; // the first corners
        size_t count;              // how many in (0, tstop]
    } cases[] = {
        {"pulse train",
         {Kind::Pulse, {0, 1, 1e-3, 1e-4, 1e-4, 0.3e-3, 1e-3}},
         9.99975,
         {1e-3, 1.1e-3, 1.4e-3, 1.5e-3, 2e-3},
         4 * 9999},
        // A pulse longer than its period wraps: only corners inside one exist.
        {"overlong pulse",
         {Kind::Pulse, {0, 1, 0, 2e-3, 1e-3, 5e-3, 3e-3}},
         9.5e-3,
         {2e-3, 3e-3, 5e-3, 6e-3, 8e-3, 9e-3},
         6},
        {"single pulse", {Kind::Pulse, {0, 1, 1e-3, 1e-3, 1e-3, 1e-3, 0}}, 1.0, {1e-3, 2e-3, 3e-3, 4e-3}, 4},
        {"pwl", {Kind::Pwl, {0, 0, 1e-3, 1, 1e-3, 2, 5e-3, 0, 20e-3, 1}}, 10e-3, {1e-3, 5e-3}, 2},
        {"delayed sine", {Kind::Sin, {0, 1, 50, 2e-3}}, 1.0, {2e-3}, 1},
    };
    for (const Case &c : cases) {
        ams::CornerCursor cursor(c.w, ams::TranTiming{1e-4, c.tstop});
        std::vector<double> seen;
        for (double t = 0.0;;) {
            const double next = cursor.next_after(t);
            if (!std::isfinite(next))
                break;
            ASSERT_GT(next, t) << c.what;
            seen.push_back(next);
            t = next;
        }
        EXPECT_EQ(seen.size(), c.count) << c.what;
        for (size_t i = 0; i < c.first.size() && i < seen.size(); ++i)
            EXPECT_NEAR(seen[i], c.first[i], 1e-15) << c.what << " corner " << i;
    }
}

// PWL r= td=: the same values and corners as the repeated part written out
// period after period, delayed.
TEST(SourceCursor, RepeatedPwlIsThePairsWrittenOut)
{
    const std::vector<double> pairs = {0, 0, 1e-3, 0, 1.1e-3, 5, 3e-3, 5, 3.1e-3, 0, 5e-3, 0};
    for (double r : {0.0, 1e-3, 3e-3}) {
        ams::Waveform w{Kind::Pwl, pairs};
        w.repeat_from = r;
        w.delay = 2e-3;
        const double per = 5e-3 - r, tstop = 100e-3;
        ams::Waveform out{Kind::Pwl, {}};
        for (double k = 0.0; 2e-3 + r + k * per <= tstop + per; k += 1.0)
            for (size_t i = 0; i < pairs.size(); i += 2) {
                // Each repeat starts where the last pass ended, with r's value.
                if (k > 0.0 && pairs[i] == r)
                    out.params.insert(out.params.end(), {out.params[out.params.size() - 2], pairs[i + 1]});
                else if (k == 0.0 || pairs[i] > r)
                    out.params.insert(out.params.end(), {2e-3 + pairs[i] + k * per, pairs[i + 1]});
            }
        const ams::TranTiming timing{1e-4, tstop};
        ams::WaveformCursor cursor;
        for (double t = 0.0; t <= tstop; t += 0.37e-4)
            EXPECT_NEAR(ams::waveform_value(w, 0.0, t, timing, &cursor), ams::waveform_value(out, 0.0, t, timing), 1e-9)
                << "r=" << r << " t=" << t;
        ams::CornerCursor repeated(w, timing), written(out, timing);
        double a = 0.0, b = 0.0;
        int corners = 0;
        while (std::isfinite(a) || std::isfinite(b)) {
            a = repeated.next_after(a);
            b = written.next_after(b);
            ASSERT_EQ(std::isfinite(a), std::isfinite(b)) << "r=" << r << " after " << corners << " corners";
            if (std::isfinite(a)) {
                ASSERT_NEAR(a, b, 1e-15) << "r=" << r;
            }
            ++corners;
        }
        EXPECT_GT(corners, 40) << "r=" << r;
    }
}

} // namespace
} // namespace engine_test
