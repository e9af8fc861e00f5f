// Parameters and expressions: operators and functions as ngspice reads
// them, the places a number may be computed, scoping through subcircuit
// instances, overrides from the caller, and each error with its location.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "netlist_parse.h"

namespace {

using ams::Element;
using ams::Netlist;
using ams_test::element;
using ams_test::parse_error;
using ams_test::parse_ok;

// The value `expr` gives as a DC source value, with a=3 and b=-0.5 defined.
double value_of(const std::string &expr)
{
    // The reader sees a three-line deck: the title, the .param line and one source. The expression
    // goes in exactly as written, so each case brings its own braces or quotes.
    Netlist n = parse_ok("t\n.param a=3 b=-0.5\nV1 x 0 " + expr + "\n");
    // After a failed read parse_ok has already recorded the failure and returns a netlist with no
    // elements. NAN compares unequal to everything, so the caller's check fails as well and names
    // the expression.
    return n.elements.empty() ? NAN : n.elements[0].value;
}

TEST(Expressions, OperatorsAndFunctions)
{
    // Several cases tell two readings apart. {2**3**2} is (2**3)**2 = 64, where grouping from the
    // right would give 512. {!a+1} is (!3)+1 = 1, where a looser '!' would give !(4) = 0. With
    // a=3, {a<2 ? 10 : a<4 ? 30 : 40} fails the first test and passes the second, giving 30.
    // floor(-2.5) goes down to -3, while int(-2.7) cuts toward zero to -2.
    struct Case {
        const char *expr;
        double value;
    } cases[] = {
        {"{1+2*3}", 7.0},
        {"{(1+2)*3}", 9.0},
        {"{7/2}", 3.5},
        {"{7%3}", 1.0},
        // Powers group from the left, as ngspice reads them; unary minus binds looser.
        {"{2**3**2}", 64.0},
        {"{2^3^2}", 64.0},
        {"{-2**2}", -4.0},
        {"{2**-1}", 0.5},
        {"{-a}", -3.0},
        {"{a*b}", -1.5},
        // Scale suffixes and units inside expressions.
        {"{1k*2}", 2000.0},
        {"{10uF}", 10 * 1e-6},
        {"{2meg/1MEG}", 2.0},
        {"{1.5e3+1e-3}", 1.5e3 + 1e-3},
        // Comparisons, logic and the ternary give 1 or 0.
        {"{a>2 ? 10 : 20}", 10.0},
        {"{a<2 ? 10 : a<4 ? 30 : 40}", 30.0},
        {"{a==3}", 1.0},
        {"{a!=3}", 0.0},
        {"{a>=3 && b<0}", 1.0},
        {"{a<3 || b>0}", 0.0},
        {"{!0}", 1.0},
        {"{!a+1}", 1.0},
        // Functions, names in any case.
        {"{sqrt(16)}", 4.0},
        {"{exp(1)}", std::exp(1.0)},
        {"{log(100)}", std::log(100.0)}, // natural, as in ngspice
        {"{ln(100)}", std::log(100.0)},
        {"{LOG10(100)}", 2.0},
        {"{sin(0.5)+cos(0.5)+tan(0.5)}", std::sin(0.5) + std::cos(0.5) + std::tan(0.5)},
        {"{atan(1)}", std::atan(1.0)},
        {"{abs(b)}", 0.5},
        {"{min(a,b)}", -0.5},
        {"{max(a,b)}", 3.0},
        {"{floor(2.7)+ceil(2.2)}", 5.0},
        {"{floor(-2.5)}", -3.0},
        {"{int(-2.7)}", -2.0},
        {"{pow(2,10)}", 1024.0},
        {"{pi}", M_PI},
        {"'a*2'", 6.0}, // quotes work like braces
        {"{ a * ( b + 1 ) }", 1.5},
    };
    // The comparison is exact, with no tolerance, so expected values are spelled the way the
    // reader computes them: {10uF} is 10 * 1e-6, a product that may differ from the literal 1e-5
    // in its last bit.
    for (const Case &c : cases)
        EXPECT_EQ(value_of(c.expr), c.value) << c.expr;
}

TEST(Parameters, DefinitionsInAnyOrderAndTheLastWins)
{
    // The .param line for b, c, d and e comes before the one for a, and its four definitions run
    // over a continuation line. They mix braces, quotes and bare expressions, with and without
    // blanks around '='.
    Netlist n = parse_ok("t\n"
                         ".param b={a*2} c = 2 * a + 1\n"
                         "+ d=max(a, 5) e='a + 1'\n"
                         ".param a=3\n"
                         "R1 x 0 {b}\n"
                         ".param pi=4\n" // a parameter hides the constant
                         "R2 x 0 {c+d+e}\n"
                         ".param r=1\n"
                         "R3 x 0 {r}\n"
                         ".param r=2\n"
                         "R4 x 0 {pi}\n");
    // a is defined two lines below b, yet b = 3*2 = 6.
    EXPECT_EQ(element(n, "R1").value, 6.0);
    // c = 2*3+1 = 7, d = max(3, 5) = 5 and e = 3+1 = 4.
    EXPECT_EQ(element(n, "R2").value, 7.0 + 5.0 + 4.0);
    // R3 stands between r=1 and r=2 and still gets 2, so an element's value must not be fixed
    // before the whole deck's definitions are known.
    EXPECT_EQ(element(n, "R3").value, 2.0);
    EXPECT_EQ(element(n, "R4").value, 4.0);
}

TEST(Parameters, EveryPlaceANumberGoes)
{
    // Each field below takes its number from v, ts, k, n or t0. The checks therefore follow the
    // deck's lines in order, and a field that ignored its expression would show up by name.
    Netlist n = parse_ok("t\n"
                         ".param v=2 ts=1u k=0.8 n=5 t0=-40\n"
                         "V1 a 0 DC {v} AC {v/2} {v*45} PULSE(0 {v} {ts} 1u 1u 10u 20u)\n"
                         "V2 b 0 SIN({v} 1 {1/ts})\n"
                         "I1 0 a PWL(0 0 {ts} {v})\n"
                         "C1 a 0 {ts} IC={v}\n"
                         "G1 a 0 b 0 {k}\n"
                         "N1 a b IDEAL-Q_TO_HEAT_FLOW K={k*2} q={v}\n"
                         ".dc V1 0 {v} {v/4}\n"
                         ".ac dec {n*2} 1 {1/ts}\n"
                         ".tran {ts} {100*ts}\n"
                         ".ic V(a)={v+1}\n"
                         ".nodeset V(b)={-v}\n"
                         ".temp {t0}\n"
                         ".options reltol={1e-4*2}\n");
    const Element &v1 = element(n, "V1");
    EXPECT_EQ(v1.value, 2.0);
    // {v/2} is 2/2 = 1 and {v*45} is 2*45 = 90. Each braced group is one field, so magnitude and
    // phase stay separate.
    EXPECT_EQ(v1.ac_mag, 1.0);
    EXPECT_EQ(v1.ac_phase_deg, 90.0);
    // Expressions and plain numbers mix within one parameter list. {v} gives the 2 and {ts} the
    // first 1e-6. The vectors are compared exactly, so 10u is written as 10 * 1e-6 here.
    EXPECT_EQ(v1.wave->params, (std::vector<double>{0, 2, 1e-6, 1e-6, 1e-6, 10 * 1e-6, 20 * 1e-6}));
    // The frequency {1/ts} is 1/1e-6 = 1e6.
    EXPECT_EQ(element(n, "V2").wave->params, (std::vector<double>{2, 1, 1e6}));
    EXPECT_EQ(element(n, "I1").wave->params, (std::vector<double>{0, 0, 1e-6, 2}));
    EXPECT_EQ(element(n, "C1").ic, 2.0);
    EXPECT_EQ(element(n, "G1").value, 0.8);
    const Element &n1 = element(n, "N1");
    // Both K={k*2} and q={v} are plain numbers once evaluated, so both land in generics, in the
    // order written. The size is asserted first because the next lines index into the list.
    ASSERT_EQ(n1.plugin->generics.size(), 2u);
    EXPECT_EQ(n1.plugin->generics[0].second, 1.6);
    EXPECT_EQ(n1.plugin->generics[1].second, 2.0);
    ASSERT_EQ(n.analyses.size(), 3u);
    EXPECT_EQ(n.analyses[0].dc_step, 0.5);
    // {n*2} is 10. The point count has to be a whole number, and an expression may supply it as
    // long as its result is whole.
    EXPECT_EQ(n.analyses[1].ac_points, 10);
    EXPECT_EQ(n.analyses[1].ac_fstop, 1e6);
    EXPECT_EQ(n.analyses[2].tstop, 100 * 1e-6);
    // .ic gets v+1 = 3 and .nodeset gets -v = -2, so a leading minus inside the braces is applied
    // to the parameter.
    EXPECT_EQ(n.initial_conditions[0].value, 3.0);
    EXPECT_EQ(n.nodesets[0].value, -2.0);
    EXPECT_EQ(n.options.temp, -40.0);
    EXPECT_EQ(n.options.reltol, 2e-4);
}

TEST(Parameters, ScopedPerSubcircuitWithInstanceOverrides)
{
    // outer and inner are nested definitions, and outer is instantiated three times with different
    // overrides. The override r={j+g} mixes j, which belongs to the outer instance, with the
    // global g=7.
    Netlist n = parse_ok("t\n"
                         ".param g=7 rv=2k\n"
                         ".subckt outer n params: k=2 j={k*10}\n"
                         ".param p=5\n"
                         ".subckt inner m params: r=1\n"
                         "R1 m 0 {r}\n"
                         "R2 m 0 {p}\n" // the instantiating scope's parameter
                         ".ends inner\n"
                         "X1 n inner r={j+g}\n"
                         "R3 n 0 {rv}\n"
                         ".ends outer\n"
                         "X1 a outer k=3\n"
                         "X2 b outer params: j=5\n"
                         "X3 c outer\n"
                         "R4 a 0 {rv}\n");
    // A default computed from an overridden parameter follows the override.
    EXPECT_EQ(element(n, "r.x1.x1.r1").value, 37.0);
    // X2 sets j itself, so k*10 is not used: r = 5+7 = 12. X1 above sets k=3, which gives j = 30
    // and r = 37.
    EXPECT_EQ(element(n, "r.x2.x1.r1").value, 12.0);
    // Without overrides the defaults hold: k=2, j = 2*10 = 20, r = 20+7 = 27. The values given to
    // X1 and X2 must not leak into this instance.
    EXPECT_EQ(element(n, "r.x3.x1.r1").value, 27.0);
    // Flattened names are the type letter, the instance path and the element's own name in lower
    // case: R2 inside X1 inside the top-level X1. inner does not define p, so the value 5 comes
    // from outer.
    EXPECT_EQ(element(n, "r.x1.x1.r2").value, 5.0);
    EXPECT_EQ(element(n, "r.x1.r3").value, 2e3);
    EXPECT_EQ(element(n, "R4").value, 2e3);

    // Inside, a local parameter hides a global of the same name.
    Netlist shadow = parse_ok("t\n.param r=1\n.subckt s a params: r=2\nR1 a 0 {r}\n.ends\nX1 n s\nR2 n 0 {r}\n");
    // The same name r gives 2 inside the instance and 1 for R2 at the top level, so the local
    // value ends with the instance.
    EXPECT_EQ(element(shadow, "r.x1.r1").value, 2.0);
    EXPECT_EQ(element(shadow, "R2").value, 1.0);
}

TEST(Parameters, CallerOverridesAndFunctions)
{
    // The deck writes R in its definition and r in its uses, so parameter names match in any case.
    // R3 uses extra, which the deck itself does not define.
    const std::string deck =
        "t\n.param R=1k c={r*2}\n.subckt s a\nR1 a 0 {c}\n.ends\nX1 n s\nR2 n 0 {r}\nR3 n 0 {extra}\n";
    ams::ReadOptions options;
    // An override replaces the deck's own definition, here 1k by 5, and can also add a name the
    // deck lacks. EXTRA matches {extra} whatever its case.
    options.parameters = {{"r", 5.0}, {"EXTRA", 9.0}};
    Netlist n = parse_ok(deck, options);
    EXPECT_EQ(element(n, "R2").value, 5.0);
    // c={r*2} is computed after the override, 5*2 = 10, and the subcircuit sees that result.
    EXPECT_EQ(element(n, "r.x1.r1").value, 10.0);
    EXPECT_EQ(element(n, "R3").value, 9.0);

    // The three define() calls register functions of one, two and three arguments, each wrapped in
    // the type for its argument count.
    ams::ExpressionEvaluator evaluator;
    evaluator.define("limit", ams::ExpressionEvaluator::Function2([](double nom, double dev) { return nom + dev; }));
    evaluator.define("twice", ams::ExpressionEvaluator::Function1([](double x) { return 2 * x; }));
    evaluator.define("mid",
                     ams::ExpressionEvaluator::Function3([](double a, double b, double c) { return a + b + c; }));
    ams::ReadOptions with_functions;
    // The options hold a pointer to the evaluator, so it must stay alive until the read has
    // finished.
    with_functions.evaluator = &evaluator;
    Netlist f = parse_ok("t\nR1 a 0 {limit(1k, 10) + twice(2) + mid(1, 2, 3)}\n", with_functions);
    // limit(1k, 10) = 1010, twice(2) = 4 and mid(1, 2, 3) = 6.
    EXPECT_EQ(f.elements[0].value, 1010.0 + 4.0 + 6.0);
    // The same call fails in a read without these options, so a function belongs to the evaluator
    // it was defined on and does not carry over to other reads.
    EXPECT_EQ(parse_error("t\nR1 a 0 {twice(2)}\n"), "deck.cir:2:9: error: unknown function: 'twice'");
}

// .func bodies see their arguments, then the caller's parameters; a
// subcircuit's own .func is visible inside it only.
TEST(Parameters, DeckFunctions)
{
    // The three top-level functions show the accepted forms of a body: in braces, quoted after
    // '=', and bare. twice calls rth, and k takes no arguments but still needs its parentheses.
    Netlist n = parse_ok("t\n.func rth(x, n) {x*n + 0.5}\n.func twice(y) = '2*rth(y, 1)'\n.func k() 4\n"
                         ".param r0=1.5\nR1 j 0 {twice(r0) + k()}\n"
                         ".subckt pkg a params: n=10\n.func local(z) {z/2 + n}\nR2 a 0 {local(rth(r0, 2))}\n.ends\n"
                         "X1 j pkg\n");
    // rth(1.5, 1) = 1.5*1 + 0.5 = 2, doubled to 4, plus k() = 4 makes 8.
    EXPECT_EQ(element(n, "R1").value, 2 * (1.5 * 1 + 0.5) + 4);
    // Inside rth the argument n is 2 and hides the instance's n=10: 1.5*2 + 0.5 = 3.5. Inside
    // local, n is the instance's parameter: 3.5/2 + 10 = 11.75.
    EXPECT_EQ(element(n, "r.x1.r2").value, (1.5 * 2 + 0.5) / 2 + 10);
    ams_test::expect_errors({
        {".func f(x) {x}\nR1 a 0 {f(1, 2)}", "deck.cir:3:9: error: function f takes 1 argument, got 2: 'f'"},
        {".func f(x) {x*q}\nR1 a 0 {f(1)}", "deck.cir:2:15: error: undefined parameter: 'q'"},
        {".func f(x) {f(x)}\nR1 a 0 {f(1)}", "deck.cir:2:13: error: function calls nest deeper than 1000 levels: 'f'"},
        {".func f(x) {x}\nR1 a 0 {f(1}", "deck.cir:3:10: error: missing ')' in the expression: 'f(1'"},
        {".func f(x, x) {x}", "deck.cir:2:12: error: argument given twice: 'x'"},
        {".func f {1}", "deck.cir:2:9: error: expected '(' and the arguments after the function's name: '{1}'"},
        {".func f(x)", "deck.cir:2:1: error: the function has no body; expected .func name(arg, ...) {expression}: "
                       "'.func'"},
        {".subckt s a\n.func g(x) {x}\n.ends\nR1 a 0 {g(1)}", "deck.cir:5:9: error: unknown function: 'g'"},
    });
}

TEST(Parameters, ErrorsAreLocated)
{
    ams_test::expect_errors({
        {"R1 a 0 {2*rx}", "deck.cir:2:11: error: undefined parameter: 'rx'"},
        {".param a={b}\n.param b={a+1}\nR1 x 0 {a}",
         "deck.cir:3:11: error: circular parameter definition (a -> b -> a): 'a'"},
        {".param a={a}\nR1 x 0 {a}", "deck.cir:2:11: error: circular parameter definition (a -> a): 'a'"},
        {"R1 a 0 {1/0}",
         "deck.cir:2:9: error: the expression's value is not finite (division by zero or overflow): '1/0'"},
        {".param z=0\nR1 a 0 {1k/z}",
         "deck.cir:3:9: error: the expression's value is not finite (division by zero or overflow): '1k/z'"},
        {"R1 a 0 {sqrt(-1)}",
         "deck.cir:2:9: error: the expression's value is not finite (division by zero or overflow): 'sqrt(-1)'"},
        {"R1 a 0 {foo(1)}", "deck.cir:2:9: error: unknown function: 'foo'"},
        // Syntax faults point where muparser found them.
        {"R1 a 0 {max(1)}", "deck.cir:2:14: error: too few arguments to a function: 'max(1)'"},
        {"R1 a 0 {1+}", "deck.cir:2:10: error: unexpected end of the expression: '1+'"},
        {"R1 a 0 {(1+2}", "deck.cir:2:12: error: missing ')' in the expression: '(1+2'"},
        {"R1 a 0 {1 ? 2}", "deck.cir:2:13: error: incomplete ?: in the expression: '1 ? 2'"},
        {"R1 a 0 {1x2+1}", "deck.cir:2:9: error: invalid number in the expression: '1x2'"},
        {"R1 a 0 {1 = 1}", "deck.cir:2:11: error: unexpected character in the expression: '='"},
        {"R1 a 0 {}", "deck.cir:2:9: error: empty expression: ''"},
        {"R1 a 0 {1+2", "deck.cir:2:8: error: missing '}' at the end of the expression: '{1+2'"},
        {"R1 a 0 'a*2", "deck.cir:2:8: error: missing closing quote of the expression: ''a*2'"},
        {".param n=1\nR1 {n} 0 1", "deck.cir:3:4: error: expected a node name: '{n}'"},
        {".param", "deck.cir:2:1: error: too few fields; expected name=value: '.param'"},
        {".param 3=4", "deck.cir:2:8: error: expected name=value: '3=4'"},
        {".param a=", "deck.cir:2:8: error: missing value after '=': 'a'"},
        // Definitions are checked even when nothing uses them.
        {".param a=1 2", "deck.cir:2:12: error: syntax error in the expression: '1 2'"},
        {".param a=1 b", "deck.cir:2:12: error: undefined parameter: 'b'"},
        {".param a={nothing}", "deck.cir:2:11: error: undefined parameter: 'nothing'"},
        {".subckt s a params: r=1\n.param q={1/0}\n.ends\nX1 n s",
         "deck.cir:3:11: error: the expression's value is not finite (division by zero or overflow): '1/0'"},
        {".param a={1+\nR1 x 0 {a}", "deck.cir:2:10: error: missing '}' at the end of the expression: '{1+'"},
        // Faults inside a definition point into the definition, on its own line.
        {".param a=1\n+ b={2*q}\nR1 x 0 {b}", "deck.cir:3:8: error: undefined parameter: 'q'"},
        {".subckt s a params: r={1/0}\nR1 a 0 {r}\n.ends\nX1 n s",
         "deck.cir:2:24: error: the expression's value is not finite (division by zero or overflow): '1/0'"},
        {".subckt s a params: r=1\nR1 a 0 {r}\n.ends\nX1 n s r={nope}",
         "deck.cir:5:11: error: undefined parameter: 'nope'"},
        // A parameter of one instance is not visible in another or at the top.
        {".subckt s a params: r=1\nR1 a 0 {r}\n.ends\nX1 n s\nR2 n 0 {r}",
         "deck.cir:6:9: error: undefined parameter: 'r'"},
    });
}

} // namespace
