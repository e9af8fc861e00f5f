// Every transient ends: a maximum step far above the usual one (or beyond
// the span) with nanosecond edges in a run of seconds, corners closer than
// the resolution of time near tstop, and many .tran argument combinations,
// each of which must reach tstop or stop with a located error within a
// bounded number of steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "integration/breakpoints.h"
#include "results/results.h"
#include "engine_netlists.h"

namespace engine_test {
namespace {

using Kind = ams::Waveform::Kind;

// Counts the rows and keeps the last one, so that runs of a million points
// cost no memory.
class LastRow : public ams::ResultSink {
public:
    ams::Status begin(const ams::ResultShape &) override { return ams::ok_status(); }
    ams::Status add(double scale, double, const std::vector<double> &values) override
    {
        ++rows;
        time = scale;
        last = values;
        return ams::ok_status();
    }
    ams::Status add(double, double, const std::vector<std::complex<double>> &) override { return ams::ok_status(); }
    ams::Status end() override { return ams::ok_status(); }

    long rows = 0;
    double time = -1.0;
    std::vector<double> last;
};

struct Ended {
    bool ok = false;
    std::string error;
    ams::StepCounts steps;
    LastRow sink;
};

Ended run_to_the_end(const Netlist &nl, const Analysis &a, const std::vector<std::string> &outputs)
{
    Ended e;
    auto circuit = ams::build_circuit(nl, search_path(nl));
    EXPECT_TRUE(circuit) << circuit.error().message;
    if (!circuit)
        return e;
    auto report = ams::run_analysis(**circuit, a, {}, outputs, {}, e.sink, nullptr);
    e.ok = static_cast<bool>(report);
    if (report)
        e.steps = report->steps;
    else
        e.error = report.error().message;
    return e;
}

// A four-stage Foster network (tau 1 us, 0.9 ms, 0.1 s, 100 s) driven by a
// 1 A step with 1 ns edges: the junction's Zth(t).
struct Stage {
    double r, c;
};
constexpr Stage kFoster[] = {{0.1, 10e-6}, {0.3, 3e-3}, {0.5, 0.2}, {1.0, 100.0}};

Deck foster_deck()
{
    Deck d;
    d.I("I1", "0", "n0", 0).wave(Kind::Pulse, {0, 1, 0, 1e-9, 1e-9, 2000, 4000});
    for (size_t i = 0; i < 4; ++i) {
        const std::string a = "n" + std::to_string(i), b = i == 3 ? "0" : "n" + std::to_string(i + 1);
        d.R("R" + std::to_string(i + 1), a, b, kFoster[i].r).C("C" + std::to_string(i + 1), a, b, kFoster[i].c);
    }
    return d;
}

double foster_zth(double t)
{
    double z = 0.0;
    for (const Stage &s : kFoster)
        z += s.r * (1.0 - std::exp(-t / (s.r * s.c)));
    return z;
}

// A tmax above tstep, up to far beyond the span, once made the smallest
// step too long for the edges and the step that failed was tried again
// forever.
TEST(TransientEnds, LargeTmaxWithNanosecondEdgesReachesTstop)
{
    struct Case {
        double tstep, tstop, tmax;
    } cases[] = {
        {1e-6, 1e-3, 0.7},    {1e-6, 1e-3, 1.0}, {1e-6, 1e-3, 10.0}, // tmax beyond the span
        {1e-6, 1000.0, 10.0},                                        // nine decades of Zth
        {1e-6, 1000.0, 1e6},
    };
    for (const Case &c : cases) {
        Analysis a = tran(c.tstep, c.tstop);
        a.tmax = c.tmax;
        const Ended e = run_to_the_end(foster_deck().netlist(), a, {"V(n0)"});
        ASSERT_TRUE(e.ok) << c.tstop << " " << c.tmax << ": " << e.error;
        EXPECT_EQ(e.sink.time, c.tstop);
        EXPECT_NEAR(e.sink.last.at(0), foster_zth(c.tstop), 1e-2 * foster_zth(c.tstop)) << c.tstop << " " << c.tmax;
    }
}

// The last corner of this pulse train falls 1e-17 s before tstop, within a
// double's spacing there: one time point, not a step of nothing.
// PULSE(0 1 0 1u 1u 49u 100u) as the reader reads it: each number its
// mantissa times the suffix's scale.
const std::vector<double> kReadPulse = {0, 1, 0, 1 * 1e-6, 1 * 1e-6, 49 * 1e-6, 100 * 1e-6};

// Read so, the pulse train's last corner falls 1e-17 s before tstop (100m),
// within a double's spacing there: one time point, not a step of nothing.
TEST(TransientEnds, CornersCloserThanTheTimeResolutionAreOne)
{
    Deck d;
    d.V("V1", "in", "0", 0).wave(Kind::Pulse, kReadPulse);
    d.R("R1", "in", "out", 1e3).C("C1", "out", "0", 10 * 1e-9);
    for (double tstop : {100 * 1e-3, 100.05 * 1e-3}) {
        Analysis a = tran(0.1 * 1e-6, tstop);
        a.tmax = 0.1 * 1e-6;
        const Ended e = run_to_the_end(d.netlist(), a, {"V(out)"});
        ASSERT_TRUE(e.ok) << tstop << ": " << e.error;
        EXPECT_EQ(e.sink.time, tstop);
        EXPECT_EQ(e.sink.rows, e.steps.accepted + 1);
    }

    const double tstop = 100 * 1e-3, gap = 1e-11 * 0.1 * 1e-6;
    ams::Circuit c;
    ams::IndependentSource s;
    s.wave = {Kind::Pulse, kReadPulse};
    c.sources.push_back(s);
    ams::Breakpoints breaks(c, ams::TranTiming{0.1 * 1e-6, tstop}, 0.0, gap);
    double t = 0.0, before = 0.0;
    while (t < tstop) {
        before = t;
        t = breaks.next_after(t);
        ASSERT_GT(t - before, ams::time_resolution(before, gap)) << before;
    }
    EXPECT_EQ(t, tstop);
    EXPECT_NEAR(before, tstop - 49e-6, 1e-12); // the last fall's end
}

// Random .tran lines over many decades, edges fast and slow against the
// period: each run reaches tstop, or stops with an error at the .tran
// line, and its tries stay within what its span, maximum step and corners
// account for.
TEST(TransientEnds, ManyTranArgumentsEachEndWithinBoundedSteps)
{
    std::mt19937_64 gen(16);
    auto decades = [&](double lo, double hi) {
        return std::pow(10.0, std::uniform_real_distribution<double>(lo, hi)(gen));
    };
    auto chance = [&](double p) { return std::bernoulli_distribution(p)(gen); };
    int finished = 0, refused = 0;
    for (int k = 0; k < 1000; ++k) {
        const double tstop = decades(-9, 4);
        const double per = tstop * decades(-2.5, 1);
        const double edge = per * decades(-10, -1);
        const double td = chance(0.5) ? 0.0 : per * decades(-3, 0);
        Deck d;
        d.V("V1", "in", "0", 0).wave(Kind::Pulse, {0, 1, td, edge, edge * decades(0, 2), 0.4 * per, per});
        d.R("R1", "in", "out", 1e3).C("C1", "out", "0", tstop * decades(-3, 1) / 1e3);
        Analysis a = tran(tstop * decades(-6, 0.5), tstop);
        if (chance(0.3))
            a.tstart = tstop * std::uniform_real_distribution<double>(0.0, 0.99)(gen);
        if (chance(0.6))
            a.tmax = tstop * decades(-5, 3);
        const double hmax = a.tmax > 0.0 ? a.tmax : std::min(a.tstep, (tstop - a.tstart) / 50.0);
        const double least = tstop / hmax;
        if (least > 2e5)
            continue; // long but finite by construction; the short ones test the same logic
        const std::string what = "tstep " + std::to_string(a.tstep) + " tstop " + std::to_string(tstop) + " tstart " +
                                 std::to_string(a.tstart) + " tmax " + std::to_string(a.tmax) + " edge " +
                                 std::to_string(edge) + " per " + std::to_string(per);
        const Ended e = run_to_the_end(d.netlist(), a, {"V(out)"});
        if (e.ok) {
            ++finished;
            EXPECT_EQ(e.sink.time, tstop) << what;
        } else {
            ++refused;
            EXPECT_EQ(e.error.rfind("deck.cir:100:1: ", 0), 0u) << what << ": " << e.error;
        }
        // The steps tmax forces; the restart after each of a period's four
        // corners, which grows the step back twofold at a time; and, in a
        // circuit at rest, steps of a few seconds (the truncation error's
        // floor is abstol, as ngspice writes it, whatever the time scale).
        const double corners = 4.0 * std::ceil((tstop - td) / per + 1.0) + 2.0;
        const double tries = static_cast<double>(e.steps.accepted + e.steps.rejected + e.steps.newton_failures);
        EXPECT_LE(tries, 1.5 * least + 100.0 * corners + tstop / 1.0) << what;
    }
    EXPECT_GT(finished, 100);
    RecordProperty("finished", finished);
    RecordProperty("refused", refused);
}

} // namespace
} // namespace engine_test
