// Behavioural sources in the engine, read from decks: against the linear
// elements they can stand for, Newton and AC on an exact nonlinear
// solution, time and the corners a transient lands on, and the errors.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

#include "engine_netlists.h"
#include "netlist_parse.h"

namespace {

using engine_test::cplx_at;
using engine_test::real_at;

// The deck's analysis `which`, run.
ams::Results run(const std::string &deck, size_t which = 0)
{
    const ams::Netlist n = ams_test::parse_ok(deck);
    // ADD_FAILURE and an empty result, because the ASSERT macros return void and cannot be used in
    // a function that returns a value.
    if (n.analyses.size() <= which) {
        ADD_FAILURE() << "no analysis " << which;
        return {};
    }
    auto r = engine_test::simulate(n, n.analyses[which], n.options, n.outputs);
    if (!r) {
        ADD_FAILURE() << r.error().message;
        return {};
    }
    return std::move(*r);
}

std::string error_of(const std::string &deck)
{
    // The name given here is the one the expected messages start with. A reader error gets its own
    // prefix below, so it cannot pass for an error of the simulation.
    ams::Expected<ams::Netlist> n = ams::read_netlist_text(deck, "deck.cir");
    if (!n)
        return "reader: " + n.error().message;
    return engine_test::error_of(engine_test::simulate(*n, n->analyses.at(0), n->options));
}

void expect_near(double got, double want, double rel, const std::string &what)
{
    // The floor keeps the tolerance above zero when want is 0: with rel = 1e-12 a difference of
    // 1e-24 is still accepted.
    EXPECT_NEAR(got, want, rel * std::fmax(std::fabs(want), 1e-12)) << what;
}

// The same circuit twice: with the linear elements, and with behavioural
// sources whose expressions are those elements' laws.
const char *kLinear = "V1 in 0 DC 2 AC 1 SIN(2 1 1k)\n"
                      "R1 in a 1k\n"
                      "R2 a 0 500\n"
                      "E1 b 0 a in 3\n"
                      "Rb b 0 1k\n"
                      "G1 0 c b 0 1m\n"
                      "Rc c 0 2k\n"
                      "C1 c 0 1u\n"
                      "H1 d 0 V1 100\n"
                      "Rd d 0 1k\n";
// R2 becomes V(a)/500, E1 and G1 keep their gains as factors, and H1 becomes 100*I(V1). The other
// elements are the same in both decks, so a change to a value in one deck must be repeated in the
// other.
const char *kBehavioural = "V1 in 0 DC 2 AC 1 SIN(2 1 1k)\n"
                           "R1 in a 1k\n"
                           "B2 a 0 I={V(a)/500}\n"
                           "E1 b 0 VALUE={3*V(a,in)}\n"
                           "Rb b 0 1k\n"
                           "G1 0 c VALUE={1m*V(b)}\n"
                           "Rc c 0 2k\n"
                           "C1 c 0 1u\n"
                           "B3 d 0 V={100*I(V1)}\n"
                           "Rd d 0 1k\n";

TEST(BehaviouralEngine, LinearLawsGiveTheLinearElementsResults)
{
    const char *signals = ".print V(a) V(b) V(c) V(d) I(V1)\n";
    // The DC sweep passes through V1 = 0, where every printed signal is 0 and the floor in
    // expect_near sets the tolerance.
    for (const char *analysis : {".op\n", ".dc V1 -2 2 0.5\n", ".ac dec 4 10 100k\n", ".tran 20u 2m\n"}) {
        const ams::Results lin = run(std::string("linear\n") + kLinear + signals + analysis);
        const ams::Results beh = run(std::string("behavioural\n") + kBehavioural + signals + analysis);
        // Must stop the test here: the loop indexes both results with the same p.
        ASSERT_EQ(lin.scale.size(), beh.scale.size()) << analysis;
        for (size_t p = 0; p < lin.scale.size(); ++p) {
            // Purely relative, so a scale value of 0, as at the start of the transient, has to
            // match exactly.
            EXPECT_NEAR(lin.scale[p], beh.scale[p], 1e-15 * std::fabs(lin.scale[p])) << analysis;
            for (const char *s : {"V(a)", "V(b)", "V(c)", "V(d)", "I(V1)"}) {
                const std::string what = std::string(analysis) + s + " at point " + std::to_string(p);
                if (lin.is_complex) {
                    const std::complex<double> want = cplx_at(lin, p, s), got = cplx_at(beh, p, s);
                    // The size of the complex difference covers magnitude and phase together; the
                    // small absolute term serves values close to zero.
                    EXPECT_LE(std::abs(got - want), 1e-12 * std::abs(want) + 1e-18) << what;
                } else {
                    expect_near(real_at(beh, p, s), real_at(lin, p, s), 1e-12, what);
                }
            }
        }
    }
}

// A diode as a current expression: the operating point solves its
// equation, and AC divides by the small-signal resistance at that point.
TEST(BehaviouralEngine, NewtonAndAcOnADiodeExpression)
{
    // These repeat the deck's .param values and R1, so both places have to change together.
    const double is = 1e-14, vt = 0.025852, r = 100.0;
    const std::string deck = "diode\n.param is=1e-14 vt=0.025852\nV1 in 0 DC 0.8 AC 1\nR1 in a 100\n"
                             "B1 a 0 I={is*(exp(V(a)/vt)-1)}\n";
    const ams::Results op = run(deck + ".op\n");
    // V(a) has no simple closed form, so the test puts the solved voltage back into the circuit
    // equation: the current through R1 must equal the diode law at that voltage.
    const double va = real_at(op, 0, "V(a)");
    // Newton stops once a step is within reltol; the exact partials have
    // taken it far closer than that by then.
    expect_near((0.8 - va) / r, is * (std::exp(va / vt) - 1.0), 1e-9, "current through R1 and B1");

    const ams::Results ac = run(deck + ".ac lin 1 1k 1k\n");
    // The inverse of the expression's derivative, is/vt * exp(va/vt). With V(a) near 0.66 V it is
    // about 19 ohms, so the divider gives about 0.16 for the unit AC source. Nothing here stores
    // charge, so the frequency does not matter.
    const double rd = vt / (is * std::exp(va / vt));
    expect_near(std::abs(cplx_at(ac, 0, "V(a)")), rd / (r + rd), 1e-9, "small-signal divider");
}

TEST(BehaviouralEngine, TimeDependenceAndTheCornersTheTransientLandsOn)
{
    const ams::Results r = run("time\n"
                               "B1 s 0 V={sin(2*pi*1k*time)}\n"
                               "R1 s 0 1k\n"
                               "B2 k 0 V={u(time-0.3m) + limit(time*1k, 0.2, 0.7) + table(time, 0.45m, 0, 0.55m, 1)}\n"
                               "R2 k 0 1k\n"
                               ".tran 0.1m 1m\n");
    // The source depends on time alone, so no integration error enters and each point must match
    // the sine at its own time.
    for (size_t p = 0; p < r.scale.size(); ++p)
        EXPECT_NEAR(real_at(r, p, "V(s)"), std::sin(2 * 3.14159265358979323846 * 1e3 * r.scale[p]), 1e-12);
    // limit() leaves 0.2 at 0.2 ms and reaches 0.7 at 0.7 ms, u() steps at 0.3 ms, and the table
    // bends at 0.45 and 0.55 ms. The last two are not multiples of the 0.1 ms in .tran, so output
    // spacing alone would not produce them.
    for (double corner : {0.2e-3, 0.3e-3, 0.45e-3, 0.55e-3, 0.7e-3}) {
        bool landed = false;
        for (double t : r.scale)
            landed = landed || std::fabs(t - corner) <= 1e-15;
        EXPECT_TRUE(landed) << "no time point at " << corner;
    }
}

TEST(BehaviouralEngine, ErrorsNameTheElementAtTheExpression)
{
    struct Case {
        const char *lines;
        const char *message;
    };
    // Each case becomes the deck's third line, after the title and Vone. Columns count from 1: in
    // "B1 a 0 V={V(nowhere)}" the expression starts at 11 and the node name at 13. An unknown name
    // is reported at the name, a value that is not finite at the start of the expression.
    const Case cases[] = {
        {"B1 a 0 V={V(nowhere)}", "deck.cir:3:13: B1: unknown node 'nowhere' in the expression"},
        {"B1 a 0 V={2*I(Vx)}", "deck.cir:3:15: B1: unknown element 'Vx' in I()"},
        {"B1 a 0 V={I(Ra)}",
         "deck.cir:3:13: B1: I(Ra): Ra has no branch current (I() takes a V, E, H or B V= source or an inductor)"},
        {"B1 a 0 I={V(a)+1/V(z)}",
         "deck.cir:3:11: B1: the value of 'V(a)+1/V(z)' is not finite at operating point: division by zero in "
         "(1 / V(z))"},
        {"B1 a 0 V={log(V(z)) + 1}",
         "deck.cir:3:11: B1: the value of 'log(V(z)) + 1' is not finite at operating point: log(V(z)) is not finite"},
        {"B1 a 0 V={exp(1000*V(one))}",
         "deck.cir:3:11: B1: the value of 'exp(1000*V(one))' is not finite at operating point: exp((1000 * V(one))) "
         "is not finite"},
        {"B1 a 0 V={sqrt(V(z))}",
         "deck.cir:3:11: B1: the derivative of 'sqrt(V(z))' with respect to V(z) is not finite at operating point"},
        {"E1 a 0 VALUE={1/time}",
         "deck.cir:3:15: E1: the value of '1/time' is not finite at operating point: division by zero in (1 / time)"},
    };
    for (const Case &c : cases) {
        // Rz alone ties z to ground, so V(z) is 0: that makes 1/V(z) and the logarithm fail, while
        // sqrt(V(z)) has the finite value 0 and fails only in its derivative. V(one) is 1, so
        // exp(1000) overflows. Ra also serves as the element without a branch current.
        const std::string deck = std::string("title\nVone one 0 1\n") + c.lines + "\nRa a 0 1\nRz z 0 1\n.op\n";
        EXPECT_EQ(error_of(deck), c.message) << c.lines;
    }
}

} // namespace
