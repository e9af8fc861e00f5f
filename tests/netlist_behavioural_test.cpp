// Behavioural source lines: every way of writing them, the expression
// language (evaluated through the engine), names inside subcircuits, and
// the located errors.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "netlist_parse.h"
#include "symbolic/calculus.h"

namespace {

using ams::BehaviouralSignal;
using ams::Element;

// The value of a behavioural element's expression with its signals, by
// variable name (V(x), I(v1), time, temper), at the given values.
double value_at(const Element &e, const std::map<std::string, double> &signals)
{
    // The expression is evaluated from a plain vector, so each value must sit at the position its
    // signal has in the element's own list. Names are needed only to look the value up; entries of
    // the map that the element does not use are ignored.
    std::vector<double> values;
    for (const BehaviouralSignal &s : e.behavioural->signals) {
        auto it = signals.find(s.variable_name());
        if (it == signals.end()) {
            // A missing name marks the test as failed but does not leave the function, since
            // gtest's fatal assertions work only in functions returning void. The 0.0 pushed after
            // it keeps the later values at their positions.
            ADD_FAILURE() << "no value given for " << s.variable_name();
            values.push_back(0.0);
        } else {
            values.push_back(it->second);
        }
    }
    return ams::symbolic::evaluate(e.behavioural->value, values);
}

// Each spelling is reduced to the same kind of element, then checked by value instead of by the
// shape of its expression tree.
TEST(BehaviouralLines, EveryFormOfTheElements)
{
    struct Case {
        const char *line;
        bool voltage;
        double expected; // at V(x) = 3, V(y) = 1
    };
    // The tables show interpolation and clamping. With points (0,0) (2,2) (4,3), V(x) = 3 lies
    // halfway between 2 and 4 and gives 2 + 0.5 = 2.5. With (0,0) (1,{2*k}) and k = 3, the same 3
    // lies past the last point, so the result stays at 6 and is not extended to 18. The last two
    // cases continue a line with +, once with nothing after it and once inside the braces.
    const Case cases[] = {
        {"B1 a 0 V={2*V(x)+1}", true, 7.0},
        {"B1 a 0 V=2 * V(x) + 1", true, 7.0},
        {"B1 a 0 v = '2*V(x)+1'", true, 7.0},
        {"B1 a 0 I={V(x,y)**2}", false, 4.0},
        {"E1 a 0 VALUE={V(x)*V(x)}", true, 9.0},
        {"E1 a 0 value = 'V(x)-V(y)'", true, 2.0},
        {"G1 a 0 VALUE={1m*V(x)}", false, 3e-3},
        {"E1 a 0 vol='V(x)+1'", true, 4.0},
        {"G1 a 0 cur='V(y)/2'", false, 0.5},
        {"E1 a 0 TABLE {V(x)} = (0,0) (2,2) (4,3)", true, 2.5},
        {"G1 a 0 TABLE {V(x)-V(y)} (0, 1) (4, 5)", false, 3.0},
        {"E1 a 0 TABLE {V(x)} = (0,0) (1,{2*k})", true, 6.0},
        {"E1 a 0 TABLE {V(x)} = 0 0 1 7", true, 7.0},
        {"B1 a 0 V={k*V(x)}\n+ ", true, 9.0},
        {"B1 a 0 V={V(x)\n+ *k}", true, 9.0},
    };
    for (const Case &c : cases) {
        // R1 and R2 give the nodes x and y a place in the deck, and .param adds no element, so the
        // line under test is the third element, at index 2. A new element put before it would
        // shift that index.
        const ams::Netlist n =
            ams_test::parse_ok("title\n.param k=3\nR1 x 0 1\nR2 y 0 1\n" + std::string(c.line) + "\n");
        ASSERT_EQ(n.elements.size(), 3u) << c.line;
        const Element &e = n.elements[2];
        // E and G lines with an expression also become type 'B'. What remains of the letter is the
        // voltage flag: true for B V= and E, false for B I= and G.
        EXPECT_EQ(e.type, 'B') << c.line;
        EXPECT_EQ(e.nodes, (std::vector<std::string>{"a", "0"})) << c.line;
        EXPECT_EQ(e.behavioural->voltage, c.voltage) << c.line;
        EXPECT_DOUBLE_EQ(value_at(e, {{"V(x)", 3.0}, {"V(y)", 1.0}}), c.expected) << c.line;
    }
}

// Every expression runs at V(x) = 3, time = 2 and temper = 27. Several cases add up many small
// results, so a wrong sum has to be traced term by term.
TEST(BehaviouralLines, OperatorsAndFunctionsAsNgspiceComputesThem)
{
    struct Case {
        const char *expression;
        double expected;
    };
    // Some sums worked out: -2^2 + 2**3**2 is -4 + (2^3)^2 = -4 + 64 = 60, where grouping from the
    // right would give 508. The min line is 1 + 4 + 2 - 1 + 0.5 + 0 = 6.5, so u(0) counts as one
    // half. The int line is -2 + 3 + 2 + 3 + 1 = 7: int cuts towards zero and nint(2.5) goes up to
    // 3. In the last line the remainders are 1, -1 and 1.5, and 1 - 1 + 15 = 15.
    const Case cases[] = {
        {"-2^2 + 2**3**2", 60.0},         // unary minus looser than a power; powers group from the left
        {"(-2)**3", 8.0},                 // |a|^b
        {"pow(-2, 3) + pwr(-2, 2)", 4.0}, // pow is |a|^b too, pwr keeps the sign
        {"2^-1 + 4**+0.5", 2.5},
        {"1 + 2*3 > 6 ? 10 : 20", 10.0},
        {"0 ? 1 : 0 ? 2 : 3", 3.0},
        {"!0 + (1 && 0) + (0 || 2) + (1 != 2) + (2 <> 2) + (3 == 3)", 4.0},
        {"(1 < 2) + (2 <= 2) + (1 > 2) + (2 >= 3)", 2.0},
        {"min(1, 2) + max(3, 4) + limit(5, 0, 2) + sgn(-3) + u(0) + uramp(-1)", 6.5},
        {"int(-2.7) + nint(2.5) + floor(2.5) + ceil(2.1) + abs(-1)", 7.0},
        {"ln(exp(2)) + log(exp(1)) + log10(1000)", 6.0},
        {"if(V(x) > 2, 1, 2) + table(V(x), 0, 0, 4, 8)", 7.0},
        {"1meg*1u + 2k/1k + 10mil/1mil", 13.0},
        {"time*1k + temper", 2027.0},
        {"atan2(1, 1)*4/pi + hypot(3, 4)", 6.0},
        {"7 % 3 + -7 % 3 + fmod(7.5, 2)*10", 15.0},
    };
    for (const Case &c : cases) {
        const ams::Netlist n = ams_test::parse_ok("title\nR1 x 0 1\nB1 a 0 V={" + std::string(c.expression) + "}\n");
        ASSERT_EQ(n.elements.size(), 2u) << c.expression;
        // EXPECT_DOUBLE_EQ allows a few units in the last place, which results that go through
        // exp, atan2 or pi need.
        EXPECT_DOUBLE_EQ(value_at(n.elements[1], {{"V(x)", 3.0}, {"time", 2.0}, {"temper", 27.0}}), c.expected)
            << c.expression;
    }
}

TEST(BehaviouralLines, NamesInsideASubcircuitAreFlatAndParametersItsOwn)
{
    // Three values of g compete: 10 from the deck, 2 as the subcircuit's default and 5 from the X1
    // line. The call's value must win inside amp, while B2 outside still sees 10.
    const ams::Netlist n = ams_test::parse_ok("title\n"
                                              ".param g=10\n"
                                              ".subckt amp in out params: g=2\n"
                                              "Vs in mid 0\n"
                                              "Rm mid 0 1\n"
                                              "B1 out 0 V={g*V(in, mid) + I(Vs) + I(Vtop)}\n"
                                              ".ends amp\n"
                                              "Vtop t 0 1\n"
                                              "X1 t o amp g=5\n"
                                              "B2 o2 0 I={g*V(o)}\n");
    const Element &inner = ams_test::element(n, "b.x1.b1");
    std::vector<std::string> names;
    for (const BehaviouralSignal &s : inner.behavioural->signals)
        names.push_back(s.variable_name());
    // V(in, mid) splits into two signals in the order written. The port in becomes the caller's
    // node t, while the inner node mid and the source Vs get the instance path x1. Vtop is not
    // defined in amp, so the name reaches the source at the top level and keeps its spelling.
    EXPECT_EQ(names, (std::vector<std::string>{"V(t)", "V(x1.mid)", "I(v.x1.vs)", "I(Vtop)"}));
    EXPECT_EQ(inner.nodes, (std::vector<std::string>{"o", "0"}));
    // With g = 5 this is 5*(3 - 1) + 0.5 + 0.25 = 10.75; the default g = 2 would give 4.75 and the
    // deck's 10 would give 20.75.
    EXPECT_DOUBLE_EQ(value_at(inner, {{"V(t)", 3.0}, {"V(x1.mid)", 1.0}, {"I(v.x1.vs)", 0.5}, {"I(Vtop)", 0.25}}),
                     10.75);
    EXPECT_DOUBLE_EQ(value_at(ams_test::element(n, "B2"), {{"V(o)", 2.0}}), 20.0);
}

// A .func in a behavioural expression takes node voltages as arguments;
// its body sees its own parameters and the deck's.
TEST(BehaviouralLines, UserFunctionsExpandWithTheirArguments)
{
    const ams::Netlist n = ams_test::parse_ok("title\n.param k=3\n.func sq(x) {x*x}\n.func f(a, b) {sq(a) + b*k}\n"
                                              "R1 x 0 1\nB1 o 0 V={f(V(x), 2) + sq(2)}\n");
    const Element &b = ams_test::element(n, "B1");
    // f(V(x), 2) is sq(3) + 2*3 = 15, with b bound to the argument and k taken from the deck;
    // sq(2) adds 4, which makes 19.
    EXPECT_DOUBLE_EQ(value_at(b, {{"V(x)", 3.0}}), 19.0);
    EXPECT_EQ(ams_test::parse_error("title\n.func sq(x) {x*x}\nB1 o 0 V={sq(1, 2)}\n"),
              "deck.cir:3:11: error: function sq takes 1 argument, got 2: 'sq'");
    EXPECT_EQ(ams_test::parse_error("title\n.func loop(x) {loop(x)}\nB1 o 0 V={loop(1)}\n"),
              "deck.cir:2:16: error: function calls nest deeper than 100 levels: 'loop'");
}

TEST(BehaviouralLines, ErrorsPointIntoTheExpression)
{
    ams_test::expect_errors({
        {"B1 a", "deck.cir:2:1: error: too few fields; expected B<name> n+ n- V={expr} or I={expr}: 'B1'"},
        {"B1 a 0 X={1}", "deck.cir:2:8: error: expected B<name> n+ n- V={expr} or I={expr}: 'X'"},
        {"B1 a 0 V", "deck.cir:2:8: error: expected '=' after V; B<name> n+ n- V={expr} or I={expr}: 'V'"},
        {"B1 a 0 V=", "deck.cir:2:8: error: missing expression; expected B<name> n+ n- V={expr} or I={expr}: 'V'"},
        {"B1 a 0 V {1}", "deck.cir:2:8: error: expected '=' after V; B<name> n+ n- V={expr} or I={expr}: 'V'"},
        {"B1 a 0 V={1} extra", "deck.cir:2:14: error: unexpected text after the expression: 'extra'"},
        {"B1 a 0 V={2*}", "deck.cir:2:12: error: expected a value at the end of the expression: '2*'"},
        {"B1 a 0 V={(1+2}", "deck.cir:2:14: error: expected ')' at the end of the expression: '(1+2'"},
        {"B1 a 0 V={1 ? 2}",
         "deck.cir:2:15: error: expected ':' of the conditional at the end of the expression: '1 ? 2'"},
        {"B1 a 0 V={V(a}", "deck.cir:2:11: error: expected V(node) or V(node,node): 'V(a'"},
        {"B1 a 0 V={V(a,b,c)}", "deck.cir:2:11: error: V() takes one or two nodes: 'V(a,b,c)'"},
        {"B1 a 0 V={V()}", "deck.cir:2:11: error: expected V(node) or V(node,node): 'V()'"},
        {"B1 a 0 V={I(a,b)}", "deck.cir:2:11: error: I() takes one element: 'I(a,b)'"},
        {"B1 a 0 V={foo(1)}", "deck.cir:2:11: error: unknown function: 'foo'"},
        {"B1 a 0 V={sqrt(1, 2)}", "deck.cir:2:11: error: function 'sqrt' takes 1 argument, not 2: 'sqrt'"},
        {"B1 a 0 V={nosuch + 1}",
         "deck.cir:2:11: error: unknown name in the expression (not a parameter, time or temper): 'nosuch'"},
        {"B1 a 0 V={1e999}", "deck.cir:2:11: error: invalid number (out of the range of numbers): '1e999'"},
        {"B1 a 0 V={3 $ 4}", "deck.cir:2:10: error: missing '}' at the end of the expression: '{3'"},
        {"B1 a 0 V={table(V(a), 0, 1, V(a), 2)}",
         "deck.cir:2:11: error: the points of table() must be constants: 'table'"},
        {"B1 a 0 V={table(V(a), 0, 1, 2)}",
         "deck.cir:2:11: error: table() takes an argument and pairs of points: 'table'"},
        {"B1 a 0 V={undefined_p*2}",
         "deck.cir:2:11: error: unknown name in the expression (not a parameter, time or temper): 'undefined_p'"},
        {"E1 a 0 TABLE {V(a)} = (0,0) (1)", "deck.cir:2:30: error: a TABLE point has an x but no y: '1'"},
        {"E1 a 0 TABLE {V(a)} = (1,0) (0,1)",
         "deck.cir:2:8: error: table x values must increase: point 2 is not past point 1: 'TABLE'"},
        {"E1 a 0 TABLE {V(a)} =", "deck.cir:2:8: error: a TABLE needs at least one (x,y) point: 'TABLE'"},
        {"E1 a 0 TABLE V(a) = (0,0)", "deck.cir:2:14: error: expected the expression in {braces} or 'quotes'; E<name> "
                                      "n+ n- VALUE={expr}, vol={expr} or TABLE {expr} = (x,y) ...: 'V(a) = (0,0)'"},
        {"E1 a 0 TABLE {V(a)} = (0,x)", "deck.cir:2:26: error: invalid table point (not a number): 'x'"},
        {"G1 a 0 vol={1}",
         "deck.cir:2:8: error: expected G<name> n+ n- VALUE={expr}, cur={expr} or TABLE {expr} = (x,y) ...: 'vol'"},
        {"E1 a 0 VALUE={1}\nE1 b 0 VALUE={2}", "deck.cir:3:1: error: duplicate element name: 'E1'"},
    });
}

} // namespace
