// Measurements made on rows streamed by hand, whose answers are known:
// crossings counted by edge, delay and range, one signal against another,
// ranges with interpolated ends, the integration rules, a nested sweep's
// runs, complex parts, and what is reported when a measurement cannot be
// made.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "measure/measurements.h"
#include "measure/window_stats.h"

namespace {

using ams::MeasureEvent;
using ams::Measurement;
using ams::MeasureResult;
using ams::MeasureSignal;

constexpr double kPi = 3.14159265358979323846;

// A name's position here is also its column in the rows, so a test's row function must return its
// values in this order.
ams::ResultShape shape_of(const std::vector<std::string> &names,
                          ams::Analysis::Kind analysis = ams::Analysis::Kind::Tran)
{
    ams::ResultShape s;
    s.analysis = analysis;
    for (const std::string &n : names)
        s.signals.push_back({n, "V"});
    s.reported = s.signals.size();
    return s;
}

// The range, the event and the target keep Measurement's defaults, and each test sets the ones its
// kind needs. `target`, `when.signal` and `level_signal` are indexes into this measurement's own
// signal list, not into the columns of the rows.
Measurement measurement(Measurement::Kind kind, std::vector<std::string> signals)
{
    Measurement m;
    m.name = "m";
    m.kind = kind;
    // File, line and column; measurement_note() puts them in front of its text as "deck.cir:9:1".
    m.where = {"deck.cir", 9, 1};
    for (const std::string &s : signals)
        m.signals.push_back(MeasureSignal{s, MeasureSignal::Part::Real, ""});
    return m;
}

// x from 0 to `last` in `steps` even steps; row(x) gives the signals.
MeasureResult measure(const Measurement &m, const std::vector<std::string> &names, double last, int steps,
                      const std::function<std::vector<double>(double)> &row)
{
    // The calls have a fixed order: begin() with the shape, one add() per row, end(), and only
    // then results().
    ams::MeasurementSink sink({m}, m.analysis);
    EXPECT_TRUE(sink.begin(shape_of(names)));
    for (int i = 0; i <= steps; ++i) {
        // Working from i keeps rounding from adding up over the rows, and multiplying first keeps
        // the division in double. With last = 3 and 3000 steps, row 250 lies at 0.25 and the final
        // row at 3.
        const double x = last * i / steps;
        // The second argument is the outer sweep's value; holding it at 0 makes all the rows one
        // run.
        EXPECT_TRUE(sink.add(x, 0.0, row(x)));
    }
    EXPECT_TRUE(sink.end());
    // Returned by value, because the sink that holds the results ends with this function.
    return sink.results().at(0);
}

// sin(2 pi x) over [0, 3]: rises through 0.5 at 1/12 + k, falls at 5/12 + k.
std::vector<double> sine(double x) { return {std::sin(2 * kPi * x), 0.5}; }

// The sine meets 0.5 at 1/12, 5/12, 1+1/12, 1+5/12, 2+1/12 and 2+5/12, rising and falling in turn;
// the expected values are picked from this list.
TEST(Crossings, CountedByEdgeDelayAndRange)
{
    struct Case {
        const char *what;
        MeasureEvent::Edge edge;
        // Counts from 1 among the crossings of the chosen edge; 0 asks for the last one.
        long count;
        // Crossings before this x are not counted: a delay of 0.5 passes over the rise at 1/12, so
        // the first rise is the one at 1+1/12.
        double delay;
        // Tells whether FROM is given at all, since 0 is a valid start. FROM=1.5 leaves out the
        // falls at 5/12 and 1+5/12 (about 1.417), so the first fall is at 2+5/12.
        bool has_from;
        double from;
        double expect; // where sin(2 pi x) crosses 0.5
    } cases[] = {
        {"first rise", MeasureEvent::Edge::Rise, 1, 0.0, false, 0.0, 1.0 / 12},
        {"second rise", MeasureEvent::Edge::Rise, 2, 0.0, false, 0.0, 1 + 1.0 / 12},
        {"first fall", MeasureEvent::Edge::Fall, 1, 0.0, false, 0.0, 5.0 / 12},
        {"third crossing", MeasureEvent::Edge::Cross, 3, 0.0, false, 0.0, 1 + 1.0 / 12},
        {"last rise", MeasureEvent::Edge::Rise, 0, 0.0, false, 0.0, 2 + 1.0 / 12},
        {"last crossing", MeasureEvent::Edge::Cross, 0, 0.0, false, 0.0, 2 + 5.0 / 12},
        {"first rise after a delay", MeasureEvent::Edge::Rise, 1, 0.5, false, 0.0, 1 + 1.0 / 12},
        {"first fall within FROM", MeasureEvent::Edge::Fall, 1, 0.0, true, 1.5, 2 + 5.0 / 12},
    };
    for (const Case &c : cases) {
        Measurement m = measurement(Measurement::Kind::When, {"V(s)", "V(level)"});
        m.when.signal = 0;
        m.when.level = 0.5;
        m.when.edge = c.edge;
        m.when.count = c.count;
        m.when.delay = c.delay;
        m.has_from = c.has_from;
        m.from = c.from;
        const MeasureResult r = measure(m, {"V(s)", "V(level)"}, 3.0, 3000, sine);
        // ASSERT ends the whole test at the first case not made, and the sink's own reason is
        // printed with it.
        ASSERT_TRUE(r.made) << c.what << ": " << r.why_not;
        // A straight line between points is off by about h*h/8 times curvature over slope: 1.25e-7
        // * 19.7 / 5.44, or 4.5e-7, well inside the tolerance.
        EXPECT_NEAR(r.value, c.expect, 1e-5) << c.what; // linear between points 1e-3 apart
    }
}

TEST(Crossings, OneSignalAgainstAnotherAndFindAtTheCrossing)
{
    // V(s) = sin, V(level) = 0.5 as a signal: the same crossings.
    Measurement m = measurement(Measurement::Kind::FindWhen, {"V(t)", "V(s)", "V(level)"});
    // V(t) is signal 0 of the measurement but the third column of the rows, so this also checks
    // that signals are matched by name.
    m.target = 0;
    m.when.signal = 1;
    // The level comes from a signal of the list here, in place of the fixed number `when.level`.
    m.when.level_signal = 2;
    m.when.edge = MeasureEvent::Edge::Fall;
    m.when.count = 2;
    const MeasureResult r = measure(m, {"V(s)", "V(level)", "V(t)"}, 3.0, 3000, [](double x) {
        std::vector<double> v = sine(x);
        v.push_back(10 * x); // found at x: 10 x
        return v;
    });
    ASSERT_TRUE(r.made) << r.why_not;
    // The second fall is at 1+5/12, about 1.41667, where V(t) is 14.1667. V(t) grows ten times as
    // fast as x, hence a tolerance ten times wider than for the crossing itself.
    EXPECT_NEAR(r.value, 10 * (1 + 5.0 / 12), 1e-4);
}

// The range cases share one set of rows and differ in kind and range; RMS and the bare Quadrature
// follow with data of their own.
TEST(Ranges, EndsInterpolatedAndTheIntegrationRules)
{
    // y = x^3 on x = 0, 1, ..., 6; FROM and TO as given.
    struct Case {
        const char *what;
        Measurement::Kind kind;
        // The flags keep "no FROM" apart from FROM=0; without them the range runs to the sweep's
        // own ends.
        bool has_from;
        double from;
        bool has_to;
        double to;
        // Worked from the cubes 0, 1, 8, 27, 64, 125, 216. Max: the end 4.5 interpolates to
        // (64+125)/2 = 94.5, above the 64 at x = 4. Three eighths over 0 to 3: 3/8*(0+3+24+27) =
        // 20.25. Simpson over 1 to 3: (1+32+27)/3 = 20. AVG over 0 to 2: (0.5+4.5)/2 = 2.5, where
        // Simpson would give 2.
        double expect;
        // Key of one entry expected in the result's details: "at" for where an extreme lies,
        // "from" or "to" for an end of the range used.
        const char *detail;
        double detail_value;
    } cases[] = {
        {"max inside", Measurement::Kind::Max, true, 1.5, true, 4.5, 0.5 * (64 + 125), "at", 4.5},
        {"min at the interpolated start", Measurement::Kind::Min, true, 1.5, true, 4.5, 0.5 * (1 + 8), "at", 1.5},
        {"pp", Measurement::Kind::Pp, false, 0, false, 0, 216, "from", 0},
        // Three even intervals: three eighths, exact for a cubic.
        {"integ over three", Measurement::Kind::Integ, true, 0, true, 3, 81.0 / 4, "to", 3},
        // Two: Simpson, exact for a cubic.
        {"integ over two", Measurement::Kind::Integ, true, 1, true, 3, (81.0 - 1) / 4, "from", 1},
        // Four: three eighths over three, a trapezoid over the last.
        {"integ over four", Measurement::Kind::Integ, false, 0, true, 4, 81.0 / 4 + 0.5 * (27 + 64), "to", 4},
        // An end between points closes with a trapezoid to it.
        {"integ to between", Measurement::Kind::Integ, true, 1, true, 3.5, 20 + 0.25 * (27 + 0.5 * (27 + 64)), "to",
         3.5},
        // AVG: the trapezoidal integral over the span.
        {"avg", Measurement::Kind::Avg, true, 0, true, 2, (0.5 * 0 + 1 + 0.5 * 8) / 2, "from", 0},
    };
    for (const Case &c : cases) {
        Measurement m = measurement(c.kind, {"V(y)"});
        m.target = 0;
        m.has_from = c.has_from;
        m.from = c.from;
        m.has_to = c.has_to;
        m.to = c.to;
        // Six steps over 0 to 6 put the rows on whole numbers, whose cubes are exact in double, so
        // the results can be compared to within a few units in the last place.
        const MeasureResult r = measure(m, {"V(y)"}, 6.0, 6, [](double x) { return std::vector<double>{x * x * x}; });
        ASSERT_TRUE(r.made) << c.what << ": " << r.why_not;
        EXPECT_DOUBLE_EQ(r.value, c.expect) << c.what;
        // Without this flag a missing key would go unnoticed, because the loop would then compare
        // nothing.
        bool found = false;
        for (const auto &[key, value] : r.details)
            if (key == c.detail) {
                found = true;
                EXPECT_DOUBLE_EQ(value, c.detail_value) << c.what;
            }
        EXPECT_TRUE(found) << c.what << " has no " << c.detail;
    }

    // RMS uses the same rules on the square: y = x on 0..3 gives x^2, exact.
    Measurement rms = measurement(Measurement::Kind::Rms, {"V(y)"});
    rms.target = 0;
    const MeasureResult r = measure(rms, {"V(y)"}, 3.0, 3, [](double x) { return std::vector<double>{x}; });
    ASSERT_TRUE(r.made);
    // The squares 0, 1, 4, 9 integrate by three eighths to 3/8*(0+3+12+9) = 9; divided by the span
    // 3 and rooted, that is sqrt(3).
    EXPECT_DOUBLE_EQ(r.value, std::sqrt(9.0 / 3));

    // Uneven steps: the trapezoidal rule.
    ams::Quadrature q;
    // The middle step is twice as wide as its neighbours, which rules out Simpson and three
    // eighths. The pieces are 0.5, 10 and 12.5, in total 23.
    for (double x : {0.0, 1.0, 3.0, 4.0})
        q.add(x, x * x);
    EXPECT_DOUBLE_EQ(q.total(), 0.5 * 1 + 2 * 0.5 * (1 + 9) + 0.5 * (9 + 16));
}

TEST(Sweeps, NestedRunsComplexPartsAndDescendingScales)
{
    // A nested .dc: the outer value changes, the inner sweep starts again;
    // no crossing is seen across the jump back.
    Measurement m = measurement(Measurement::Kind::When, {"V(y)"});
    m.analysis = ams::Analysis::Kind::Dc;
    m.when.signal = 0;
    m.when.level = 5;
    // Each inner run climbs from 0.1 to 10.1, so the only way down through 5 is the jump from 10.1
    // back to 0.1 when the outer value changes. Joining the two runs would turn that jump into a
    // falling crossing.
    m.when.edge = MeasureEvent::Edge::Fall;
    // Fed by hand, since measure() holds the outer value at 0.
    ams::MeasurementSink nested({m}, ams::Analysis::Kind::Dc);
    ASSERT_TRUE(nested.begin(shape_of({"V(y)"}, ams::Analysis::Kind::Dc)));
    for (double outer : {0.0, 1.0})
        for (double x = 0; x <= 10; x += 1)
            ASSERT_TRUE(nested.add(x, outer, std::vector<double>{x + 0.1}));
    ASSERT_TRUE(nested.end());
    EXPECT_FALSE(nested.results()[0].made);
    EXPECT_EQ(nested.results()[0].why_not, "V(y) never crosses 5 falling");

    // AC: the parts of a complex value; the phase in radians.
    struct Part {
        MeasureSignal::Part part;
        // For 3-4j: magnitude 5, decibels 20*log10(5), about 13.98, and phase atan2(-4, 3), about
        // -0.927 rad.
        double expect;
    } parts[] = {{MeasureSignal::Part::Real, 3},
                 {MeasureSignal::Part::Imaginary, -4},
                 {MeasureSignal::Part::Magnitude, 5},
                 {MeasureSignal::Part::Decibels, 20 * std::log10(5.0)},
                 {MeasureSignal::Part::Phase, std::atan2(-4.0, 3.0)}};
    for (const Part &p : parts) {
        Measurement f = measurement(Measurement::Kind::FindAt, {"V(o)"});
        f.analysis = ams::Analysis::Kind::Ac;
        f.signals[0].part = p.part;
        f.target = 0;
        f.when.at_given = true;
        // 150 lies between the two rows, which carry the same value, so the expected parts do not
        // depend on how the sink interpolates along the frequency.
        f.when.at = 150;
        ams::MeasurementSink ac({f}, ams::Analysis::Kind::Ac);
        ASSERT_TRUE(ac.begin(shape_of({"V(o)"}, ams::Analysis::Kind::Ac)));
        for (double freq : {100.0, 200.0})
            ASSERT_TRUE(ac.add(freq, 0.0, std::vector<std::complex<double>>{{3, -4}}));
        ASSERT_TRUE(ac.end());
        EXPECT_DOUBLE_EQ(ac.results()[0].value, p.expect) << static_cast<int>(p.part);
    }

    // A sweep that goes down: AT= and the range work the same way.
    Measurement down = measurement(Measurement::Kind::FindAt, {"V(y)"});
    down.target = 0;
    down.when.at_given = true;
    // Falls between the rows x = 3 and x = 2, with values 6 and 4, so the answer is 5.
    down.when.at = 2.5;
    ams::MeasurementSink sink({down}, down.analysis);
    ASSERT_TRUE(sink.begin(shape_of({"V(y)"})));
    for (double x = 10; x >= 0; x -= 1)
        ASSERT_TRUE(sink.add(x, 0.0, std::vector<double>{2 * x}));
    ASSERT_TRUE(sink.end());
    EXPECT_DOUBLE_EQ(sink.results()[0].value, 5.0);
}

TEST(Failures, SayWhatDidNotHappen)
{
    // V(y) climbs from 0 to 5 in steps of 1 and V(one) stays at 1; each case asks for something
    // these rows cannot give.
    auto ramp = [](double x) { return std::vector<double>{x, 1.0}; };
    struct Case {
        const char *what;
        // Changes a fresh measurement that already lists both signals, so nothing carries over
        // from one case to the next.
        std::function<void(Measurement &)> set;
        std::string why;
    } cases[] = {
        {"never reaches",
         [](Measurement &m) {
             m.kind = Measurement::Kind::When;
             m.when.signal = 0;
             // Above the ramp's top of 5. No edge is set, and the message then names none.
             m.when.level = 7;
         },
         "V(y) never crosses 7"},
        {"too few",
         [](Measurement &m) {
             m.kind = Measurement::Kind::When;
             m.when.signal = 0;
             m.when.level = 2;
             m.when.edge = MeasureEvent::Edge::Rise;
             // The ramp passes 2 just once, so the message reports the count found next to the
             // count asked for.
             m.when.count = 2;
         },
         "V(y) crosses 2 rising only 1 time, not 2"},
        {"against a signal",
         [](Measurement &m) {
             m.kind = Measurement::Kind::TrigTarg;
             // For TrigTarg, `when` is the trigger and `targ` the target. A trigger given as a
             // plain position needs no crossing, so the failure comes from the target, and the
             // message starts with TARG.
             m.when.at_given = true;
             m.targ.signal = 0;
             m.targ.level_signal = 1;
             m.targ.edge = MeasureEvent::Edge::Fall;
         },
         "TARG: V(y) never crosses V(one) falling"},
        {"at outside",
         [](Measurement &m) {
             m.kind = Measurement::Kind::FindAt;
             m.target = 0;
             m.when.at = 9;
         },
         "AT=9 lies outside the sweep (0 to 5)"},
        {"empty range",
         [](Measurement &m) {
             m.kind = Measurement::Kind::Max;
             m.target = 0;
             m.has_from = true;
             // Past the last point at 5. TO is not given, and the message shows it as "end".
             m.from = 6;
         },
         "no point of the sweep lies in the range FROM=6 TO=end"},
        {"one point",
         [](Measurement &m) {
             m.kind = Measurement::Kind::Avg;
             m.target = 0;
             // Both ends on the last point leave a span of zero, over which no average can be
             // formed.
             m.has_from = m.has_to = true;
             m.from = m.to = 5;
         },
         "its range holds a single point"},
    };
    for (const Case &c : cases) {
        Measurement m = measurement(Measurement::Kind::When, {"V(y)", "V(one)"});
        c.set(m);
        const MeasureResult r = measure(m, {"V(y)", "V(one)"}, 5.0, 5, ramp);
        EXPECT_FALSE(r.made) << c.what;
        EXPECT_EQ(r.why_not, c.why) << c.what;
        EXPECT_EQ(ams::measurement_note(r), "deck.cir:9:1: note: measurement m not made: " + c.why);
    }
}

// par() of sin(2 pi x): the time it spends above 0.5 is a third of each
// period; its square peaks at 1. DERIV is the slope of the segment around x.
TEST(Expressions, ParSignalsAndTheSlope)
{
    // Adds the par() signal as number 1, behind V(a), and measures that one. Inside the
    // expression, _s0 stands for V(a).
    auto with_par = [](Measurement::Kind kind, const char *expression) {
        Measurement m = measurement(kind, {"V(a)"});
        m.signals.push_back(MeasureSignal{"par", MeasureSignal::Part::Real, expression});
        m.target = 1;
        return m;
    };
    // The comparison gives 1 or 0, so its integral is the time it holds. The finer step of 1e-4 is
    // there because each of the six switching points can only be placed to about a step.
    const MeasureResult above =
        measure(with_par(Measurement::Kind::Integ, "_s0 > 0.5"), {"V(a)", "V(b)"}, 3.0, 30000, sine);
    ASSERT_TRUE(above.made);
    EXPECT_NEAR(above.value, 3.0 / 3.0, 1e-3);
    const MeasureResult peak = measure(with_par(Measurement::Kind::Max, "_s0*_s0"), {"V(a)", "V(b)"}, 3.0, 3000, sine);
    EXPECT_NEAR(peak.value, 1.0, 1e-5);

    Measurement slope = measurement(Measurement::Kind::DerivAt, {"V(a)"});
    slope.target = 0;
    slope.when.at_given = true;
    slope.when.at = 0.1;
    const MeasureResult d = measure(slope, {"V(a)", "V(b)"}, 3.0, 30000, sine);
    ASSERT_TRUE(d.made);
    // The derivative of sin(2 pi x) at 0.1 is 2 pi cos(0.2 pi), about 5.083.
    EXPECT_NEAR(d.value, 2 * kPi * std::cos(2 * kPi * 0.1), 1e-3);
    // Beyond the last row at 3, where no segment surrounds x.
    slope.when.at = 4.0;
    EXPECT_FALSE(measure(slope, {"V(a)", "V(b)"}, 3.0, 300, sine).made);
}

// PARAM computes from the measurements before it and the deck's
// parameters; one that names a measurement not made is not made either.
TEST(Params, FromEarlierMeasurementsAndParameters)
{
    Measurement high = measurement(Measurement::Kind::Max, {"V(a)"});
    high.name = "high";
    high.target = 0;
    Measurement low = high;
    // Capitalised on purpose: the expression below writes "low", so names must match whatever
    // their case.
    low.name = "Low";
    low.kind = Measurement::Kind::Min;
    Measurement never = measurement(Measurement::Kind::When, {"V(a)"});
    never.name = "never";
    never.when.signal = 0;
    // Out of reach for a sine, so this one is not made and "lost", which depends on it, must fail
    // too.
    never.when.level = 5.0;
    auto param = [](const char *name, const char *expression) {
        Measurement m = measurement(Measurement::Kind::Param, {});
        m.name = name;
        m.expression = expression;
        m.parameters = {{"scale", 10.0}};
        return m;
    };
    // The order matters: results come back in it, and a PARAM sees only what stands before it.
    // "later" therefore fails on "after", although "after" itself is made.
    ams::MeasurementSink sink({high, low, never, param("swing", "(high - low) * scale"), param("again", "swing/2"),
                               param("lost", "never + 1"), param("unknown", "high + nothing"), param("later", "after"),
                               param("after", "1")},
                              ams::Analysis::Kind::Tran);
    ASSERT_TRUE(sink.begin(shape_of({"V(a)"})));
    // One full period in steps of 0.01, with the peaks on rows 25 and 75: high is about 1, low
    // about -1, and swing about 20.
    for (int i = 0; i <= 100; ++i)
        ASSERT_TRUE(sink.add(i * 0.01, 0.0, std::vector<double>{std::sin(2 * kPi * i * 0.01)}));
    ASSERT_TRUE(sink.end());
    const std::vector<MeasureResult> &r = sink.results();
    ASSERT_EQ(r.size(), 9u);
    EXPECT_TRUE(r[3].made);
    // Exact equality holds because the expression does the same double operations in the same
    // order.
    EXPECT_EQ(r[3].value, (r[0].value - r[1].value) * 10.0);
    EXPECT_EQ(r[4].value, r[3].value / 2);
    EXPECT_FALSE(r[5].made);
    // The reason names the measurement that was missing, not the one that used it.
    EXPECT_EQ(r[5].why_not, "measurement never was not made");
    EXPECT_EQ(r[6].why_not, "no measurement before it or parameter of that name: 'nothing'");
    EXPECT_EQ(r[7].why_not, "no measurement before it or parameter of that name: 'after'");
    EXPECT_TRUE(r[8].made);
}

TEST(Printing, AsNgspicePrintsIt)
{
    MeasureResult r;
    r.name = "vmax";
    r.made = true;
    r.value = 0.9949984;
    r.details = {{"at", 0.0261}};
    // The name is padded to 20 characters, then come "=", two spaces and six decimals; each detail
    // follows in the same form after one space.
    EXPECT_EQ(ams::measurement_line(r), "vmax                =  9.949984e-01 at=  2.610000e-02");
    r.name = "a_name_longer_than_twenty";
    r.value = -16.15489;
    r.details.clear();
    // A name of 25 characters is neither cut nor padded, and the minus sign takes no room from the
    // two spaces.
    EXPECT_EQ(ams::measurement_line(r), "a_name_longer_than_twenty=  -1.615489e+01");
}

} // namespace
