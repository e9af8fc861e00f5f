// Subcircuits: flattening with ngspice's names, pins, nesting, scoping of
// definitions, controls and globals, each error with its location, and the
// limits on nesting (of definitions, instances and parameters).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netlist_parse.h"

namespace {

using ams::Element;
using ams::Netlist;
using ams_test::element;
using ams_test::parse_ok;
using Nodes = std::vector<std::string>;

// A flattened element is named by its type letter, the path of instances and its own name, in
// lower case: R1 of X1 inside XA becomes r.xa.x1.r1. Inner nodes get the path alone, as in
// xa.x1.n3.
TEST(Subcircuits, FlattenWithScopedNames)
{
    // Used before its definition; one definition nested in another.
    Netlist n = parse_ok("two levels\n"
                         "V1 in 0 1\n"
                         "XA in OUT pkg\n"
                         ".subckt pkg p q\n"
                         ".subckt die a b\n"
                         "R1 a N3 1k\n"
                         "Vs n3 b 0\n"
                         "F1 a gnd Vs 2\n"
                         "H1 a 0 V1 10\n"
                         "N1 a b IDEAL-Q_TO_HEAT_FLOW K=1 q=V(N3,b)\n"
                         ".ends die\n"
                         "X1 p m die\n"
                         "Rm m q 1k\n"
                         "C1 m 0 1u\n"
                         ".ends\n"
                         "Rout out 0 1\n"
                         ".print V(xa.x1.n3) I(v.xa.x1.vs) n.xa.x1.n1.through n.xa.x1.n1.flow(p) V(xa.m)\n");
    // V1 and Rout from the top level, Rm and C1 from pkg, and five elements from die. The X lines
    // themselves leave no element behind.
    ASSERT_EQ(n.elements.size(), 9u);
    const Element &r1 = element(n, "r.xa.x1.r1");
    EXPECT_EQ(r1.nodes, (Nodes{"in", "xa.x1.n3"})); // pins take the instance's nodes
    EXPECT_EQ(r1.value, 1e3);
    EXPECT_EQ(r1.where.line, 6); // located where the definition writes it
    // R1 writes N3 and Vs writes n3, yet both land on one node. Pin b is tied to m by X1, and m is
    // an inner node of pkg, hence xa.m.
    EXPECT_EQ(element(n, "v.xa.x1.vs").nodes, (Nodes{"xa.x1.n3", "xa.m"}));
    // A control of the definition's own is scoped, one outside is not.
    EXPECT_EQ(*element(n, "f.xa.x1.f1").control, "v.xa.x1.vs");
    EXPECT_EQ(element(n, "f.xa.x1.f1").nodes, (Nodes{"in", "0"}));
    // Neither die nor pkg has a V1, so the name is found at the top level and keeps the deck's
    // spelling.
    EXPECT_EQ(*element(n, "h.xa.x1.h1").control, "V1");
    const Element &n1 = element(n, "n.xa.x1.n1");
    EXPECT_EQ(n1.nodes, (Nodes{"in", "xa.m"}));
    // Nodes inside a plugin's input expression are mapped like the element's own: N3 is local to
    // die, and b follows its pin to xa.m.
    EXPECT_EQ(n1.plugin->inputs[0].node_plus, "xa.x1.n3");
    EXPECT_EQ(n1.plugin->inputs[0].node_minus, "xa.m");
    EXPECT_EQ(element(n, "r.xa.rm").nodes, (Nodes{"xa.m", "out"}));
    EXPECT_EQ(element(n, "c.xa.c1").nodes, (Nodes{"xa.m", "0"}));
    EXPECT_EQ(n.outputs, (std::vector<std::string>{"V(xa.x1.n3)", "I(v.xa.x1.vs)", "n.xa.x1.n1.through",
                                                   "n.xa.x1.n1.flow(p)", "V(xa.m)"}));
}

TEST(Subcircuits, InstancesGlobalsAndSweptSourcesInside)
{
    Netlist n = parse_ok("twice\n"
                         ".global vdd\n"
                         ".subckt cell a\n"
                         "R1 a vdd 1\n"
                         "V1 a x 0\n"
                         "R2 x 0 2\n"
                         ".ends\n"
                         "Vdd vdd 0 5\n"
                         "X1 n1 cell\n"
                         "x2 n2 CELL\n"
                         ".dc v.x2.v1 0 1 0.5\n");
    // vdd is global, so it gets no instance prefix and both cells share it. The local node x does
    // get one, which keeps the two instances apart.
    EXPECT_EQ(element(n, "r.x1.r1").nodes, (Nodes{"n1", "vdd"}));
    EXPECT_EQ(element(n, "r.x2.r1").nodes, (Nodes{"n2", "vdd"}));
    EXPECT_EQ(element(n, "r.x2.r2").nodes, (Nodes{"x2.x", "0"}));
    // A sweep can reach a source inside one instance by its flattened name; X1's copy would be
    // v.x1.v1.
    EXPECT_EQ(n.analyses[0].dc_source, "v.x2.v1");
}

TEST(Subcircuits, ErrorsAreLocated)
{
    ams_test::expect_errors({
        {"X1 a b nowhere", "deck.cir:2:8: error: unknown subcircuit: 'nowhere'"},
        {".subckt s a b\nR1 a b 1\n.ends\nX1 a s",
         "deck.cir:5:1: error: subcircuit s has 2 pins, the instance connects 1: 'X1'"},
        {".subckt s a\nR1 a 0 1\n.ends\nX1 a b c s",
         "deck.cir:5:1: error: subcircuit s has 1 pins, the instance connects 3: 'X1'"},
        {".subckt s a\nX1 a s\n.ends\nX1 a s",
         "deck.cir:3:6: error: recursive subcircuit: it would contain itself: 's'"},
        {".subckt p a\nX1 a q\n.ends\n.subckt q a\nX1 a p\n.ends\nX1 n p",
         "deck.cir:6:6: error: recursive subcircuit: it would contain itself: 'p'"},
        {".subckt s a\nR1 a 0 1\n", "deck.cir:2:9: error: missing .ends for this subcircuit: 's'"},
        {".subckt outer a\n.subckt inner b\n.ends inner\n",
         "deck.cir:2:9: error: missing .ends for this subcircuit: 'outer'"},
        {".subckt s a\n.ends t", "deck.cir:3:7: error: .ends names another subcircuit than the open one, s: 't'"},
        {".ends", "deck.cir:2:1: error: .ends without .subckt: '.ends'"},
        {".subckt s a b param: r=1\n.ends\nX1 n m s",
         "deck.cir:2:15: error: unknown keyword (did you mean params:): 'param:'"},
        {".subckt s a params: r=1\n.ends\nX1 n s parms: r=2",
         "deck.cir:4:8: error: unknown keyword (did you mean params:): 'parms:'"},
        {".subckt s a\n.tran 1u 1m\n.ends",
         "deck.cir:3:1: error: command not allowed inside .subckt s (opened at "
         "deck.cir:2; write commands at the top level, or is its .ends missing?): '.tran'"},
        {".subckt s a\n.global g\n.ends",
         "deck.cir:3:1: error: command not allowed inside .subckt s (opened at "
         "deck.cir:2; write commands at the top level, or is its .ends missing?): '.global'"},
        {".subckt s a\n.ends\n.subckt S b\n.ends", "deck.cir:4:9: error: subcircuit defined twice: 'S'"},
        {".subckt s a A\n.ends", "deck.cir:2:13: error: pin given twice: 'A'"},
        {".subckt s a gnd\n.ends", "deck.cir:2:13: error: ground cannot be a subcircuit pin: 'gnd'"},
        {".subckt", "deck.cir:2:1: error: expected .subckt name pin... [params: name=value ...]: '.subckt'"},
        {".subckt s a params: r\n.ends", "deck.cir:2:21: error: expected name=value: 'r'"},
        {".subckt s a r=1\nR1 a 0 {r}\n.ends\nX1 b s q=2",
         "deck.cir:5:8: error: subcircuit s has no parameter of that name: 'q'"},
        {".subckt s a r=1\nR1 a 0 {r}\n.ends\nX1 b s r=2 r=3", "deck.cir:5:12: error: parameter given twice: 'r'"},
        {".subckt s a\nR1 a 0 1\n.ends\nX1 b s\nX1 c s", "deck.cir:6:1: error: duplicate element name: 'X1'"},
        {".subckt s a\nR1 a 0 1\nR1 a 0 2\n.ends\nX1 b s", "deck.cir:4:1: error: duplicate element name: 'R1'"},
        {"X1", "deck.cir:2:1: error: too few fields; expected X<name> node... subcircuit [name=value ...]: 'X1'"},
        {".subckt s a\n.ends\nX1 ( s", "deck.cir:4:4: error: expected a node, the subcircuit name or name=value: '('"},
        // A definition nested in another is not visible outside it.
        {".subckt outer a\n.subckt inner b\n.ends\n.ends\nX1 n inner",
         "deck.cir:6:6: error: unknown subcircuit: 'inner'"},
        // Errors inside a body are found when it is instantiated, at the line that has them.
        {".subckt s a\nR1 a 0 x\n.ends\nX1 b s", "deck.cir:3:8: error: invalid resistance: 'x'"},
        {".subckt s a\nF1 a 0 Vnone 1\n.ends\nX1 b s", "deck.cir:3:8: error: unknown controlling source: 'Vnone'"},
        {".subckt s a\nR1 a 0 1\n.ends\nX1 b s\n.print V(x1.q)", "deck.cir:6:10: error: unknown node: 'x1.q'"},
    });
}

// Nesting recurses in the reader: past a depth it is a located error, not a
// stack overflow.
TEST(NestingLimits, AreLocatedErrors)
{
    std::string definitions = "t\n", instances = "t\n", parameters = "t\n";
    // Runs for i = 0 to 1000, so each deck goes one level past the limit of 1000.
    for (int i = 0; i < 1001; ++i) {
        definitions += ".subckt s" + std::to_string(i) + " a\n";
        // The definitions stand side by side, three lines each, so only the instances nest: each
        // body holds one instance of the next subcircuit.
        instances += ".subckt s" + std::to_string(i) + " a\nX1 a s" + std::to_string(i + 1) + "\n.ends\n";
        parameters += ".param a" + std::to_string(i) + "={a" + std::to_string(i + 1) + "+1}\n";
    }
    // Closes the chain with a definition that instantiates nothing, so that depth is the only
    // thing wrong with the deck; a1001 below does the same for the parameters.
    instances += ".subckt s1001 a\nR1 a 0 1\n.ends\nX1 n s0\n";
    parameters += ".param a1001=0\n";
    EXPECT_EQ(ams_test::parse_error(definitions),
              "deck.cir:1002:1: error: subcircuit definitions nest deeper than 1000 levels: '.subckt'");
    EXPECT_EQ(ams_test::parse_error(instances),
              "deck.cir:3000:6: error: subcircuit instances nest deeper than 1000 levels: 's1000'");
    EXPECT_EQ(ams_test::parse_error(parameters),
              "deck.cir:1001:14: error: parameter definitions nest deeper than 1000 levels: 'a1000'");
}

} // namespace
