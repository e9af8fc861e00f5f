// Netlist reader: numbers, the deck's line structure, every element and
// command, includes, and the exact text and position of each error.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "netlist/netlist_reader.h"
#include "netlist/spice_number.h"
#include "netlist_parse.h"
#include "temp_dir.h"

namespace {

using ams::Analysis;
using ams::Element;
using ams::Netlist;
using ams::Waveform;

using ams_test::parse_ok;

// ---- numbers --------------------------------------------------------------

TEST(SpiceNumber, ReadsSuffixesAndIgnoresUnits)
{
    // M means milli in either case, so 1M is 1e-3 and mega needs MEG. F is the femto suffix, not
    // farad, so 1F is 1e-15. In 1e no digit follows, so the e counts as a unit letter and the
    // value stays 1. mil must win over m: 1mil is 25.4e-6, not 1e-3.
    struct Case {
        const char *token;
        double value;
    } cases[] = {
        {"1", 1.0},         {"-2.5", -2.5},     {"+3", 3.0},      {".5", 0.5},   {"5.", 5.0},   {"1e3", 1e3},
        {"1.5E-3", 1.5e-3}, {"2e+2", 200.0},    {"4f", 4e-15},    {"5p", 5e-12}, {"6n", 6e-9},  {"10u", 1e-5},
        {"3m", 3e-3},       {"2k", 2e3},        {"2MEG", 2e6},    {"7g", 7e9},   {"8T", 8e12},  {"1mil", 25.4e-6},
        {"10uF", 1e-5},     {"1kohm", 1e3},     {"2megohm", 2e6}, {"5V", 5.0},   {"3ms", 3e-3}, {"1Hz", 1.0},
        {"1e-3s", 1e-3},    {"2.2kOhm", 2.2e3}, {"1F", 1e-15},    {"1mA", 1e-3}, {"1e", 1.0},   {"1M", 1e-3},
    };
    // The tolerance of EXPECT_DOUBLE_EQ, four units in the last place, is needed because a scaled
    // token such as 10u need not equal the literal 1e-5 bit for bit.
    for (const Case &c : cases) {
        std::optional<double> v = ams::parse_spice_number(c.token);
        // The assertion must come before *v, since reading an empty optional is undefined. It ends
        // the whole test, so later tokens are not tried.
        ASSERT_TRUE(v.has_value()) << c.token;
        EXPECT_DOUBLE_EQ(*v, c.value) << c.token;
    }
}

// Whole numbers skip strtod; the value must be strtod's to the bit, on both
// sides of the digit count where the shortcut ends.
TEST(SpiceNumber, WholeNumbersAreStrtodExactly)
{
    // The list steps from 15 digits to 16 and then beyond. 9007199254740993 is 2^53 + 1, which a
    // double cannot hold, so it must round as strtod rounds it. -18446744073709551617 is one past
    // what 64 unsigned bits hold and would wrap to 1 in integer arithmetic. -0 checks that the
    // sign survives, and 000123 that leading zeros do no harm.
    const char *const mantissas[] = {"0",
                                     "-0",
                                     "+7",
                                     "000123",
                                     "999999999999999",
                                     "-999999999999999",
                                     "1000000000000000",
                                     "9007199254740993",
                                     "12345678901234567890123",
                                     "-18446744073709551617"};
    // Each mantissa is tried with each suffix, because the bits must still match after scaling.
    const struct {
        const char *suffix;
        double scale;
    } suffixes[] = {{"", 1.0}, {"n", 1e-9}, {"k", 1e3}, {"meg", 1e6}};
    for (const char *m : mantissas)
        for (const auto &s : suffixes) {
            const std::string token = std::string(m) + s.suffix;
            std::optional<double> v = ams::parse_spice_number(token);
            ASSERT_TRUE(v.has_value()) << token;
            // The wanted value is the rounded mantissa times the scale. A reader that divided by
            // 1e9 for n, instead of multiplying by 1e-9, could round differently and fail here.
            const double want = std::strtod(m, nullptr) * s.scale;
            // The bytes are compared because == calls 0.0 and -0.0 equal, which would hide a lost
            // sign in "-0".
            EXPECT_EQ(std::memcmp(&*v, &want, sizeof want), 0) << token << ": " << *v << " vs " << want;
        }
}

TEST(SpiceNumber, RejectsNonNumbers)
{
    // strtod would take nan, inf and 0x10, and turn 1e400 into infinity; the reader must refuse
    // all four. 1k2 fails because a digit follows the suffix, and 1_k because of a character that
    // is no letter. e3 has no mantissa, unlike 1e, which reads as 1.
    for (const char *token :
         {"", "abc", "-", ".", "e3", "--1", "1k2", "1.2.3", "1e400", "k", "1+", "1_k", "nan", "inf", "0x10"})
        EXPECT_FALSE(ams::parse_spice_number(token).has_value()) << token;
}

// ---- a deck with every element and command --------------------------------

TEST(NetlistReader, ReadsEveryElementKind)
{
    // Elements are checked below by position, so a new line belongs at the end of this deck, or
    // the indices must move with it. The deck mixes upper and lower case on purpose, and I2 writes
    // its sine parameters with commas and without parentheses.
    Netlist n = parse_ok("Thermal test deck\n"
                         "R1 A b 1k\n"
                         "C1 b 0 10uF IC=0.5\n"
                         "L1 b GND 1mH ic=2m\n"
                         "V1 pw 0 DC 2 AC 1 45 PWL(0 0 1m 2 5m 2)\n"
                         "V2 x 0 5\n"
                         "V3 y 0 AC\n"
                         "I1 0 b PULSE(0 1 1u 2u 3u 4u 10u)\n"
                         "I2 0 b sin 0, 1, 1k\n"
                         "G1 amb j pw 0 0.8\n"
                         "N1 Amb J IDEAL-Q_TO_HEAT_FLOW K=0.8 q=V(PW)\n"
                         "N2 a b IDEAL-Q_TO_HEAT_FLOW k=2 q=V(pw,x)\n"
                         "N3 a b IDEAL-Q_TO_HEAT_FLOW K=1 q=3m\n");
    // This has to be fatal: the checks below index up to element 11.
    ASSERT_EQ(n.elements.size(), 12u);
    EXPECT_EQ(n.title, "Thermal test deck");
    EXPECT_EQ(n.path, "deck.cir");

    const Element &r = n.elements[0];
    EXPECT_EQ(r.type, 'R');
    EXPECT_EQ(r.name, "R1");
    // Node names are folded to lower case, A to a, while the element keeps its own spelling, R1.
    EXPECT_EQ(r.nodes, (std::vector<std::string>{"a", "b"}));
    EXPECT_DOUBLE_EQ(r.value, 1e3);
    EXPECT_EQ(r.where.line, 2);
    EXPECT_EQ(r.where.column, 1);
    EXPECT_EQ(r.where.file, "deck.cir");

    const Element &c = n.elements[1];
    EXPECT_EQ(c.type, 'C');
    EXPECT_DOUBLE_EQ(c.value, 1e-5);
    // has_ic separates a given start value from none at all, so that IC=0 can be told from an
    // element without IC.
    EXPECT_TRUE(c.has_ic);
    EXPECT_EQ(c.ic, 0.5);

    const Element &l = n.elements[2];
    EXPECT_EQ(l.type, 'L');
    // GND is stored as 0, so later stages have a single ground name to compare with.
    EXPECT_EQ(l.nodes, (std::vector<std::string>{"b", "0"}));
    EXPECT_DOUBLE_EQ(l.value, 1e-3);
    EXPECT_TRUE(l.has_ic);
    EXPECT_DOUBLE_EQ(l.ic, 2e-3);

    const Element &v1 = n.elements[3];
    EXPECT_EQ(v1.type, 'V');
    // One source carries a DC value, an AC magnitude with phase and a transient function side by
    // side; none of them replaces another.
    EXPECT_EQ(v1.value, 2.0);
    EXPECT_TRUE(v1.has_ac);
    EXPECT_EQ(v1.ac_mag, 1.0);
    EXPECT_EQ(v1.ac_phase_deg, 45.0);
    EXPECT_EQ(v1.wave->kind, Waveform::Kind::Pwl);
    // The three time-value pairs are stored flat as t, v, t, v, t, v, so index 4 is the third
    // time, 5m.
    ASSERT_EQ(v1.wave->params.size(), 6u);
    EXPECT_DOUBLE_EQ(v1.wave->params[4], 5e-3);

    EXPECT_TRUE(v1.dc_given);
    // V2 gives its value without the word DC; a bare number straight after the nodes is the DC
    // value.
    EXPECT_EQ(n.elements[4].value, 5.0);
    EXPECT_FALSE(n.elements[4].has_ac);
    // A source without a transient function still has a wave object, of kind None, so the kind can
    // be read without a null check.
    EXPECT_EQ(n.elements[4].wave->kind, Waveform::Kind::None);
    // AC without a magnitude means unit magnitude.
    EXPECT_TRUE(n.elements[5].has_ac);
    EXPECT_EQ(n.elements[5].ac_mag, 1.0);
    // V3 gives only AC, so its DC value stays 0.
    EXPECT_EQ(n.elements[5].value, 0.0);

    const Element &i1 = n.elements[6];
    EXPECT_EQ(i1.type, 'I');
    EXPECT_EQ(i1.wave->kind, Waveform::Kind::Pulse);
    EXPECT_EQ(i1.wave->params.size(), 7u);
    // I1 has a pulse but no DC field. dc_given records that, since a value of 0 alone would look
    // the same as a written DC 0.
    EXPECT_FALSE(i1.dc_given);
    const Element &i2 = n.elements[7];
    EXPECT_EQ(i2.wave->kind, Waveform::Kind::Sin);
    // Commas separate just as blanks do, and the parentheses can be left out: "sin 0, 1, 1k" gives
    // three numbers.
    ASSERT_EQ(i2.wave->params.size(), 3u);
    EXPECT_EQ(i2.wave->params[2], 1e3);

    const Element &g = n.elements[8];
    EXPECT_EQ(g.type, 'G');
    // The output pair comes first and the controlling pair second, in the order written.
    EXPECT_EQ(g.nodes, (std::vector<std::string>{"amb", "j", "pw", "0"}));
    EXPECT_EQ(g.value, 0.8);

    const Element &n1 = n.elements[9];
    EXPECT_EQ(n1.type, 'N');
    EXPECT_EQ(n1.name, "N1");
    EXPECT_EQ(n1.nodes, (std::vector<std::string>{"amb", "j"}));
    EXPECT_EQ(n1.plugin->model, "IDEAL-Q_TO_HEAT_FLOW");
    // Of the two name=value fields, only K=0.8 is a number and goes to generics. q=V(PW) names a
    // node and becomes an input.
    ASSERT_EQ(n1.plugin->generics.size(), 1u);
    // The field name is stored in lower case, although the deck writes K; the model name above
    // keeps its capitals.
    EXPECT_EQ(n1.plugin->generics[0].first, "k");
    EXPECT_EQ(n1.plugin->generics[0].second, 0.8);
    ASSERT_EQ(n1.plugin->inputs.size(), 1u);
    EXPECT_EQ(n1.plugin->inputs[0].quantity, "q");
    EXPECT_FALSE(n1.plugin->inputs[0].constant);
    EXPECT_EQ(n1.plugin->inputs[0].node_plus, "pw");
    // With a single node the second name stays empty and is not filled in with ground, so code
    // that uses an input must handle the empty name.
    EXPECT_EQ(n1.plugin->inputs[0].node_minus, "");

    // N2 writes V(pw,x), so here the second node is present.
    EXPECT_EQ(n.elements[10].plugin->inputs[0].node_minus, "x");
    // A constant input reads like a generic; the interface file tells them apart later.
    const Element &n3 = n.elements[11];
    // N3 gives q as 3m, and a plain number makes no entry in inputs.
    EXPECT_TRUE(n3.plugin->inputs.empty());
    ASSERT_EQ(n3.plugin->generics.size(), 2u);
    EXPECT_EQ(n3.plugin->generics[1].first, "q");
    EXPECT_DOUBLE_EQ(n3.plugin->generics[1].second, 3e-3);
}

TEST(NetlistReader, ReadsAnalysesOptionsAndOutputs)
{
    // The .print lines below add up to one list. The word tran after .print is no output, the
    // second V(a) and the repeated n1.through are dropped, and .save all adds nothing. N1.flow(P)
    // keeps the instance's capitals while the quantity and pin go to lower case.
    Netlist n = parse_ok("title\n"
                         "V1 a 0 1\n"
                         "R1 a b 1\n"
                         "N1 a b M K=1 q=V(a)\n"
                         ".op\n"
                         ".dc v1 0 5 0.5\n"
                         ".ac oct 7 10 1meg\n"
                         ".tran 1u 1m\n"
                         ".tran 1u 1m 0.1m 2u uic\n"
                         ".options reltol=1e-4 abstol=1p vntol=1u gmin=1e-15 itl1=200 itl4=20 method=euler\n"
                         ".print tran V(A) v(a,B) I(v1) N1.THROUGH N1.flow(P) V(a)\n"
                         ".print n1.through\n"
                         ".save all\n");
    // Analyses keep the order of their lines, and the two .tran lines make two separate entries.
    ASSERT_EQ(n.analyses.size(), 5u);
    EXPECT_EQ(n.analyses[0].kind, Analysis::Kind::Op);
    EXPECT_EQ(n.analyses[0].where.line, 5);

    const Analysis &dc = n.analyses[1];
    EXPECT_EQ(dc.kind, Analysis::Kind::Dc);
    EXPECT_EQ(dc.dc_source, "V1"); // spelled as the element is
    EXPECT_EQ(dc.dc_start, 0.0);
    EXPECT_EQ(dc.dc_stop, 5.0);
    EXPECT_EQ(dc.dc_step, 0.5);

    const Analysis &ac = n.analyses[2];
    EXPECT_EQ(ac.kind, Analysis::Kind::Ac);
    // The sweep type is stored apart from the count: 7 is the number of points that goes with oct,
    // not a total for the sweep.
    EXPECT_EQ(ac.ac_sweep, Analysis::AcSweep::Oct);
    EXPECT_EQ(ac.ac_points, 7);
    EXPECT_EQ(ac.ac_fstart, 10.0);
    EXPECT_EQ(ac.ac_fstop, 1e6);

    const Analysis &t1 = n.analyses[3];
    EXPECT_EQ(t1.kind, Analysis::Kind::Tran);
    EXPECT_DOUBLE_EQ(t1.tstep, 1e-6);
    EXPECT_DOUBLE_EQ(t1.tstop, 1e-3);
    EXPECT_EQ(t1.tstart, 0.0);
    // Zero means that no maximum step was given. It cannot clash with a written value, because the
    // reader refuses an explicit 0 for this field.
    EXPECT_EQ(t1.tmax, 0.0);
    EXPECT_FALSE(t1.uic);
    const Analysis &t2 = n.analyses[4];
    // The four numbers are tstep, tstop, tstart and tmax, and uic comes after them. The numbers
    // are positional, so tmax can be given only together with tstart.
    EXPECT_DOUBLE_EQ(t2.tstart, 1e-4);
    EXPECT_DOUBLE_EQ(t2.tmax, 2e-6);
    EXPECT_TRUE(t2.uic);

    EXPECT_EQ(n.options.reltol, 1e-4);
    // Values with a scale suffix are compared within a few last-place units, since scaling can
    // round; 1e-4 above has no suffix and must match exactly.
    EXPECT_DOUBLE_EQ(n.options.abstol, 1e-12);
    EXPECT_DOUBLE_EQ(n.options.vntol, 1e-6);
    EXPECT_EQ(n.options.gmin, 1e-15);
    EXPECT_EQ(n.options.itl1, 200);
    EXPECT_EQ(n.options.itl4, 20);
    EXPECT_EQ(n.options.method, ams::Options::Method::Euler);
    // trap and trapezoidal mean the same method, and .option works like .options.
    EXPECT_EQ(parse_ok("t\n.options method=trapezoidal\n").options.method, ams::Options::Method::Trapezoidal);
    EXPECT_EQ(parse_ok("t\n.option method=trap\n").options.method, ams::Options::Method::Trapezoidal);

    // Element names take the element's spelling; repeats are dropped.
    EXPECT_EQ(n.outputs, (std::vector<std::string>{"V(a)", "V(a,b)", "I(V1)", "N1.through", "N1.flow(p)"}));
}

// par() in .print: a column in its place among the outputs, named as
// written without blanks, its V() and I() inputs named as the analyses name
// them and numbered _s<k> in the expression; '' and "" quote alike.
TEST(NetlistReader, PrintParIsAComputedColumnInItsPlace)
{
    // The deck covers both quote styles, mixed case and blanks. The two par() columns stand
    // between plain outputs, so a reader that appended computed columns at the end would fail the
    // order check.
    const ams::Netlist n = parse_ok("t\nV1 a 0 1\nR1 a b 1\nR2 b 0 1\n.tran 1u 1m\n"
                                    ".print V(b) par('V(A) - v(a,B)*2') par(\"i(v1)/(V(b)-1)\") V(a)\n");
    // The blanks are gone and double quotes have become single ones, but the letters keep their
    // case: V(A) and v(a,B) stay as typed. Only the inputs are normalized.
    EXPECT_EQ(n.outputs, (std::vector<std::string>{"V(b)", "par('V(A)-v(a,B)*2')", "par('i(v1)/(V(b)-1)')", "V(a)"}));
    ASSERT_EQ(n.computed_outputs.size(), 2u);
    EXPECT_EQ(n.computed_outputs[0].name, "par('V(A)-v(a,B)*2')");
    // The signals are numbered in order of appearance, so V(A) is _s0 and v(a,B) is _s1. Each
    // index is the signal's position in inputs.
    EXPECT_EQ(n.computed_outputs[0].expression, "_s0 - _s1*2");
    EXPECT_EQ(n.computed_outputs[0].inputs, (std::vector<std::string>{"V(a)", "V(a,b)"}));
    EXPECT_EQ(n.computed_outputs[1].expression, "_s0/(_s1-1)"); // infinite at V(b)=1: no error when read
    // Numbering starts again at _s0 for each column: here _s0 is I(V1) and _s1 is V(b).
    EXPECT_EQ(n.computed_outputs[1].inputs, (std::vector<std::string>{"I(V1)", "V(b)"}));
    // The location is that of the .print line, the sixth, so that a fault found after reading can
    // still be traced to the deck.
    EXPECT_EQ(n.computed_outputs[1].where.line, 6);
}

TEST(NetlistReader, ReadsDependentSourcesNestedSweepsAndStartValues)
{
    // F1 and H1 name their controlling source before Vsense is defined, in two spellings. Control
    // names therefore cannot be resolved until the elements have all been read.
    Netlist n = parse_ok("title\n"
                         "E1 o 0 a b 10\n"
                         "F1 0 f vsense 2.5\n"
                         "H1 h 0 VSENSE 1k\n"
                         "Vsense a s 0\n"
                         "V2 b 0 1\n"
                         "L1 s 0 1m\n"
                         ".dc vsense 0 1 0.25 v2 5 -5 -1\n"
                         ".ic V(o)=1.5 v(F)=-2\n"
                         ".nodeset V(h)=3\n"
                         ".temp 85\n"
                         ".print I(e1) I(h1) I(L1)\n");
    // The commands, .ic and .nodeset among them, add no elements, so the count covers just the six
    // element lines.
    ASSERT_EQ(n.elements.size(), 6u);
    const Element &e = n.elements[0];
    EXPECT_EQ(e.type, 'E');
    EXPECT_EQ(e.nodes, (std::vector<std::string>{"o", "0", "a", "b"}));
    EXPECT_EQ(e.value, 10.0);
    const Element &f = n.elements[1];
    EXPECT_EQ(f.type, 'F');
    // F has only its output pair as nodes. The controlling side is a source name, kept in control,
    // unlike E above with its four nodes.
    EXPECT_EQ(f.nodes, (std::vector<std::string>{"0", "f"}));
    EXPECT_EQ(f.value, 2.5);
    EXPECT_EQ(*f.control, "Vsense"); // spelled as the source is, though written before it
    const Element &h = n.elements[2];
    EXPECT_EQ(h.type, 'H');
    EXPECT_EQ(*h.control, "Vsense");
    EXPECT_EQ(h.value, 1e3);

    ASSERT_EQ(n.analyses.size(), 1u);
    const Analysis &dc = n.analyses[0];
    // The first and the second sweep source both take the element's spelling, so vsense becomes
    // Vsense and v2 becomes V2.
    EXPECT_EQ(dc.dc_source, "Vsense");
    EXPECT_EQ(dc.dc_step, 0.25);
    EXPECT_EQ(dc.dc_source2, "V2");
    EXPECT_EQ(dc.dc_start2, 5.0);
    EXPECT_EQ(dc.dc_stop2, -5.0);
    // The second sweep runs down from 5 to -5, so its step must be negative; a positive one would
    // point away from the stop value and be refused.
    EXPECT_EQ(dc.dc_step2, -1.0);
    // An empty second source name is the mark of a single sweep.
    EXPECT_TRUE(parse_ok("t\nV1 a 0 1\n.dc V1 0 1 1\n").analyses[0].dc_source2.empty());

    // Two assignments on one .ic line become two entries, each with its own location.
    ASSERT_EQ(n.initial_conditions.size(), 2u);
    EXPECT_EQ(n.initial_conditions[0].node, "o");
    EXPECT_EQ(n.initial_conditions[0].value, 1.5);
    EXPECT_EQ(n.initial_conditions[1].node, "f");
    EXPECT_EQ(n.initial_conditions[1].value, -2.0);
    EXPECT_EQ(n.initial_conditions[1].where.line, 9);
    // The column is that of the node name, not of the v before it: in ".ic V(o)=1.5 v(F)=-2" the F
    // is at 16. An error about the node can then point straight at it.
    EXPECT_EQ(n.initial_conditions[1].where.column, 16);
    ASSERT_EQ(n.nodesets.size(), 1u);
    EXPECT_EQ(n.nodesets[0].node, "h");
    EXPECT_EQ(n.nodesets[0].value, 3.0);

    EXPECT_EQ(n.options.temp, 85.0);
    // .temp and .options temp= set the same field, and a deck with neither gets 27 degrees.
    EXPECT_EQ(parse_ok("t\n.options temp=-40 reltol=1e-4\n").options.temp, -40.0);
    EXPECT_EQ(parse_ok("t\n").options.temp, 27.0);
    // Besides voltage sources, I() accepts E and H sources and inductors.
    EXPECT_EQ(n.outputs, (std::vector<std::string>{"I(E1)", "I(H1)", "I(L1)"}));
}

// ---- line structure ---------------------------------------------------------

TEST(NetlistReader, LineStructure)
{
    // The title line looks like a resistor and must still not become one. The deck also holds a
    // line with a carriage return, a comment between V2 and its continuation, and an indented '+'.
    Netlist n = parse_ok("R1 a b 1k is the title, not a resistor\n"
                         "* a comment line\n"
                         "   * an indented comment\n"
                         "\n"
                         "R2 a 0 2k ; inline comment\n"
                         "R3 a 0 3k $ another inline comment\n"
                         "V1 a$b 0 1\r\n"
                         "V2 c 0\n"
                         "* comments may sit between continued lines\n"
                         "+ DC 4\n"
                         "  + AC 2\n"
                         ".end\n"
                         "R9 this is ignored\n");
    EXPECT_EQ(n.title, "R1 a b 1k is the title, not a resistor");
    // R2, R3, V1 and V2 remain: the title and everything after .end are left out.
    ASSERT_EQ(n.elements.size(), 4u);
    // Had the text after ';' or '$' been read as fields, R2 and R3 would have failed with an
    // unexpected field. A '$' starts a comment only when it stands apart from a name.
    EXPECT_EQ(n.elements[0].value, 2e3);
    EXPECT_EQ(n.elements[1].value, 3e3);
    EXPECT_EQ(n.elements[2].nodes[0], "a$b"); // '$' inside a name is no comment
    // V2 is joined from three lines, skipping the comment in between: DC 4 comes from the first
    // continuation and AC 2 from the second.
    EXPECT_EQ(n.elements[3].value, 4.0);
    EXPECT_EQ(n.elements[3].ac_mag, 2.0);

    // An empty text is a valid deck without elements, and a title needs no newline at its end.
    EXPECT_EQ(parse_ok("").elements.size(), 0u);
    EXPECT_EQ(parse_ok("only a title").title, "only a title");
}

// ---- errors -----------------------------------------------------------------

TEST(NetlistReader, ErrorsNameFileLineColumnAndToken)
{
    ams_test::expect_errors({
        // elements
        {"Q1 a b c model", "deck.cir:2:1: error: unsupported element type: 'Q1'"},
        {"R1 a b", "deck.cir:2:1: error: too few fields; expected R<name> n+ n- value [TC1=a] [TC2=b]: 'R1'"},
        {"R1 a b 1k tc1=x", "deck.cir:2:15: error: invalid temperature coefficient: 'x'"},
        {"R1 a b 1k tc1=", "deck.cir:2:11: error: expected a value after TC1=: 'tc1'"},
        {"R1 a b 1k tc3=1", "deck.cir:2:11: error: unexpected field: 'tc3'"},
        {"R1 a b 1x2", "deck.cir:2:8: error: invalid resistance (only unit letters may follow a number): '1x2'"},
        {"R1 a b 0", "deck.cir:2:8: error: resistance must not be zero: '0'"},
        {"R1 a b 1k 2k", "deck.cir:2:11: error: unexpected field: '2k'"},
        {"R1 a ( 1k", "deck.cir:2:6: error: expected a node name: '('"},
        {"C1 a b 1u IC 3", "deck.cir:2:11: error: expected IC=value: 'IC'"},
        {"C1 a b 1u IC=x", "deck.cir:2:14: error: invalid initial condition: 'x'"},
        {"C1 a b 1u foo=1", "deck.cir:2:11: error: unexpected field: 'foo'"},
        {"R1 a b 1\nr1 c d 2", "deck.cir:3:1: error: duplicate element name: 'r1'"},
        {"G1 a b c 1m", "deck.cir:2:1: error: too few fields; expected G<name> n+ n- nc+ nc- gm: 'G1'"},
        {"G1 a b c d 1m 2", "deck.cir:2:15: error: unexpected field: '2'"},
        // sources
        {"V1 a 0 DC", "deck.cir:2:8: error: expected a value after DC: 'DC'"},
        {"V1 a 0 DC x", "deck.cir:2:11: error: invalid DC value: 'x'"},
        {"V1 a 0 1 2", "deck.cir:2:10: error: DC value given twice: '2'"},
        {"V1 a 0 AC 1 DC 1 DC 2", "deck.cir:2:18: error: DC value given twice: 'DC'"},
        {"V1 a 0 AC 1 AC 2", "deck.cir:2:13: error: AC given twice: 'AC'"},
        {"V1 a 0 AC 1 0 3", "deck.cir:2:15: error: unexpected number; write DC before the value: '3'"},
        {"V1 a 0 FOO", "deck.cir:2:8: error: unexpected field: 'FOO'"},
        {"V1 a 0 PULSE(0 1 2 3 4 5 6 7)",
         "deck.cir:2:8: error: PULSE takes 2 to 7 parameters (v1 v2 td tr tf pw per), got 8: 'PULSE'"},
        {"V1 a 0 SIN(0)", "deck.cir:2:8: error: SIN takes 2 to 6 parameters (vo va freq td theta phase), got 1: 'SIN'"},
        {"V1 a 0 PWL(0 1 2)", "deck.cir:2:8: error: PWL takes time-value pairs, got 3 numbers: 'PWL'"},
        {"V1 a 0 PWL(0 1 2 3 1 4)", "deck.cir:2:20: error: PWL times must not decrease: '1'"},
        {"V1 a 0 PWL(0 1 x 3)", "deck.cir:2:16: error: invalid pwl parameter: 'x'"},
        {"V1 a 0 PULSE(0 1", "deck.cir:2:8: error: missing ')' after pulse parameters: 'PULSE'"},
        {"V1 a 0 SIN 0 1 1k PWL 0 0", "deck.cir:2:19: error: more than one transient function: 'PWL'"},
        // plug-in instances
        {"N1 a", "deck.cir:2:1: error: too few fields; expected N<name> node... model [name=value ...]: 'N1'"},
        {"N1 a b M K=1 c", "deck.cir:2:14: error: expected name=value after the model name: 'c'"},
        {"N1 a b M K=1 k=2", "deck.cir:2:14: error: parameter given twice: 'k'"},
        {"N1 a b M K=", "deck.cir:2:10: error: missing value after '=': 'K'"},
        {"N1 a b M K=abc", "deck.cir:2:12: error: expected a number or V(node[,node]): 'abc'"},
        {"N1 a b M q=V(a b c)", "deck.cir:2:12: error: V() takes one or two nodes: 'V'"},
        {"N1 a b M q=V(a", "deck.cir:2:12: error: expected V(node) or V(node,node): 'V'"},
        {"N1 a ( M", "deck.cir:2:6: error: expected a node, the model name or name=value: '('"},
        // commands
        {".model d D", "deck.cir:2:1: error: unsupported command: '.model'"},
        {".op now", "deck.cir:2:5: error: unexpected field: 'now'"},
        {".dc V1 0 1", "deck.cir:2:1: error: too few fields; expected .dc source start stop step [source2 start2 stop2 "
                       "step2]: '.dc'"},
        {"V1 a 0 1\nV2 b 0 1\n.dc V1 0 1 0.1 V2 0 1",
         "deck.cir:4:16: error: too few fields for a second sweep; expected source2 start2 stop2 step2: 'V2'"},
        {"V1 a 0 1\n.dc V1 0 1 0.1 v1 0 1 0.5",
         "deck.cir:3:16: error: the second sweep repeats the first source: 'v1'"},
        {"V1 a 0 1\nV2 b 0 1\n.dc V1 0 1 0.1 V2 1 0 0.5",
         "deck.cir:4:23: error: sweep step points away from the stop value: '0.5'"},
        {"V1 a 0 1\n.dc V1 0 1 0.1 V9 0 1 0.5", "deck.cir:3:16: error: unknown source in .dc: 'V9'"},
        {"V1 a 0 1\nV2 b 0 1\n.dc V1 0 1 0.1 V2 0 1 0.5 x", "deck.cir:4:27: error: unexpected field: 'x'"},
        {".ic", "deck.cir:2:1: error: too few fields; expected V(node)=value: '.ic'"},
        {"R1 a 0 1\n.ic V(a)", "deck.cir:3:5: error: expected V(node)=value: 'V'"},
        {"R1 a 0 1\n.ic I(a)=1", "deck.cir:3:5: error: expected V(node)=value: 'I'"},
        {"R1 a 0 1\n.ic V(a)=x", "deck.cir:3:10: error: invalid initial condition: 'x'"},
        {"R1 a 0 1\n.nodeset V(a)=1 V(b)=2", "deck.cir:3:19: error: unknown node: 'b'"},
        {"R1 a 0 1\n.nodeset v(gnd)=1", "deck.cir:3:12: error: ground cannot be given a value: 'gnd'"},
        {"R1 a 0 1\n.nodeset V(a)=1 2", "deck.cir:3:17: error: expected V(node)=value: '2'"},
        {".temp", "deck.cir:2:1: error: too few fields; expected .temp value: '.temp'"},
        {".temp -300",
         "deck.cir:2:7: error: temperature must be above absolute zero (-273.15 degrees Celsius): '-300'"},
        {".temp 27 50", "deck.cir:2:10: error: unexpected field: '50'"},
        {".options temp=hot", "deck.cir:2:15: error: invalid value for option temp: 'hot'"},
        {"V1 a 0 1\n.dc V1 0 1 0", "deck.cir:3:12: error: sweep step must not be zero: '0'"},
        {"V1 a 0 1\n.dc V1 0 1 -0.1", "deck.cir:3:12: error: sweep step points away from the stop value: '-0.1'"},
        {".dc V9 0 1 0.1", "deck.cir:2:5: error: unknown source in .dc: 'V9'"},
        {"R1 a 0 1\n.dc R1 0 1 0.1", "deck.cir:3:5: error: .dc sweeps a V or I source: 'R1'"},
        {".ac log 10 1 1k", "deck.cir:2:5: error: expected dec, oct or lin: 'log'"},
        {".ac dec 2.5 1 1k",
         "deck.cir:2:9: error: number of points must be a whole number from 1 to 1000000000: '2.5'"},
        {".ac dec 0 1 1k", "deck.cir:2:9: error: number of points must be a whole number from 1 to 1000000000: '0'"},
        {".ac dec 10 0 1k", "deck.cir:2:12: error: start frequency must be positive: '0'"},
        {".ac lin 10 -1 1k", "deck.cir:2:12: error: start frequency must not be negative: '-1'"},
        {".ac dec 10 1k 1", "deck.cir:2:15: error: stop frequency is below the start frequency: '1'"},
        {".ac dec 10 1", "deck.cir:2:1: error: too few fields; expected .ac dec|oct|lin points fstart fstop: '.ac'"},
        {".tran 1u", "deck.cir:2:1: error: too few fields; expected .tran tstep tstop [tstart [tmax]] [uic]: '.tran'"},
        {".tran 0 1m", "deck.cir:2:7: error: time step must be positive: '0'"},
        {".tran 1u 0", "deck.cir:2:10: error: stop time must be positive: '0'"},
        {".tran 1u 1m 1m", "deck.cir:2:13: error: start time must lie in [0, stop time): '1m'"},
        {".tran 1u 1m 0 0", "deck.cir:2:15: error: maximum step must be positive: '0'"},
        {".tran 1u 1m 0 1u 5", "deck.cir:2:18: error: unexpected field: '5'"},
        {".tran 1u 1m 0 x", "deck.cir:2:15: error: invalid maximum step: 'x'"},
        {".options method=bdf",
         "deck.cir:2:17: error: unsupported integration method (use trap, gear or euler): 'bdf'"},
        {".options foo=1", "deck.cir:2:10: error: unknown option: 'foo'"},
        {".options reltol", "deck.cir:2:10: error: expected name=value: 'reltol'"},
        {".options reltol=-1", "deck.cir:2:17: error: option reltol must be positive: '-1'"},
        {".options itl1=2.5", "deck.cir:2:15: error: option itl1 must be a whole number from 1 to 2147483647: '2.5'"},
        {".options gmin=abc", "deck.cir:2:15: error: invalid value for option gmin: 'abc'"},
        {".print tran x",
         "deck.cir:2:13: error: expected V(node), I(source), instance.quantity or instance.flow(pin): 'x'"},
        {".print V(a", "deck.cir:2:8: error: missing ')': 'V'"},
        {".print V()", "deck.cir:2:8: error: V() takes one or two nodes: 'V'"},
        {".print W(a)",
         "deck.cir:2:8: error: expected V(node), I(source), instance.quantity or instance.flow(pin): 'W'"},
        {".print V(nowhere)", "deck.cir:2:10: error: unknown node: 'nowhere'"},
        {"R1 a 0 1\n.print I(R1)", "deck.cir:3:10: error: I() takes a V, E, H or B V= source or an inductor: 'R1'"},
        // par(): each mistake at its place in the expression
        {"R1 a 0 1\n.print par('V(a)+tamb')",
         "deck.cir:3:18: error: unknown name (par() takes V(), I(), parameters, numbers and functions): 'tamb'"},
        {"R1 a 0 1\n.print par('V(a) +* 2')", "deck.cir:3:19: error: syntax error in the expression: 'V(a) +* 2'"},
        {"R1 a 0 1\n.print par('sqr(V(a))')", "deck.cir:3:13: error: unknown function: 'sqr'"},
        {"R1 a 0 1\n.print par('2*V(a')", "deck.cir:3:15: error: missing ')': 'V(a'"},
        {"R1 a 0 1\n.print par('1+V(x)')", "deck.cir:3:17: error: unknown node: 'x'"},
        {"R1 a 0 1\n.print par('I(R1)')",
         "deck.cir:3:15: error: I() takes a V, E, H or B V= source or an inductor: 'R1'"},
        {"R1 a 0 1\n.op\n.ac dec 1 1 10\n.print V(a) par('V(a)*2')",
         "deck.cir:5:17: error: par('V(a)*2'): .print takes par() in op, dc and tran analyses; this deck has an .ac, "
         "whose signals are complex"},
        {"V1 a 0 1\nF1 a 0 R1 2\nR1 a 0 1",
         "deck.cir:3:8: error: the controlling source must be a V, E or H source: 'R1'"},
        {"F1 a 0 Vx 2", "deck.cir:2:8: error: unknown controlling source: 'Vx'"},
        {"F1 a 0 V1", "deck.cir:2:1: error: too few fields; expected F<name> n+ n- vcontrol gain: 'F1'"},
        {"H1 a 0 ( 2", "deck.cir:2:8: error: expected the name of the controlling voltage source: '('"},
        {"V1 a 0 1\nH1 a 0 V1 x", "deck.cir:3:11: error: invalid transresistance: 'x'"},
        {"V1 a 0 1\nF1 a 0 V1 2 3", "deck.cir:3:13: error: unexpected field: '3'"},
        {"E1 a 0 b 2", "deck.cir:2:1: error: too few fields; expected E<name> n+ n- nc+ nc- gain: 'E1'"},
        {"E1 a 0 b 0 k", "deck.cir:2:12: error: invalid voltage gain: 'k'"},
        {"R1 a 0 1\n.print X1.through", "deck.cir:3:8: error: no plug-in instance of that name: 'X1.through'"},
        {".include", "deck.cir:2:1: error: expected a file name after .include: '.include'"},
        {".include \"unterminated", "deck.cir:2:10: error: unterminated quoted name: '\"unterminated'"},
        {"= a b", "deck.cir:2:1: error: expected an element or a command: '='"},
        // continuation
        {"+ R1 a b 1", "deck.cir:2:1: error: continuation line without a line to continue: '+'"},
        {"R1 a b\n+ 1k\n+ 2k", "deck.cir:4:3: error: unexpected field: '2k'"},
        {"V1 a 0 PWL(0 0\n  +   1m 1\n  +   5m x)", "deck.cir:4:10: error: invalid pwl parameter: 'x'"},
        {"\tR1 a b\tbad", "deck.cir:2:9: error: invalid resistance: 'bad'"},
        // offending text stays printable and short
        {"R1 a b 1\x01", "deck.cir:2:8: error: invalid resistance (only unit letters may follow a number): '1\\x01'"},
        {"R1 a b x234567890123456789012345678901234567890123456789012345678901234567890",
         "deck.cir:2:8: error: invalid resistance: 'x23456789012345678901234567890123456789012345678901234567890...'"},
    });
}

// ---- node names ---------------------------------------------------------------

TEST(NetlistReader, NodeNamesAreCaseInsensitiveWithTwoGroundNames)
{
    // Out and OUT must meet in one node, and GND, gnd and 0 in another; otherwise the circuit
    // would fall apart into pieces that are not connected.
    Netlist n = parse_ok("t\nR1 Out GND 1\nR2 OUT 0 1\nN1 gnd Out M k=1 q=V(Gnd,OUT)\n");
    EXPECT_EQ(n.elements[0].nodes, (std::vector<std::string>{"out", "0"}));
    EXPECT_EQ(n.elements[1].nodes, (std::vector<std::string>{"out", "0"}));
    EXPECT_EQ(n.elements[2].nodes, (std::vector<std::string>{"0", "out"}));
    // Nodes inside V() pass through the same rules as element nodes, so Gnd turns into 0 here too.
    EXPECT_EQ(n.elements[2].plugin->inputs[0].node_plus, "0");
    EXPECT_EQ(n.elements[2].plugin->inputs[0].node_minus, "out");
}

// ---- includes -----------------------------------------------------------------

class IncludeTest : public ::testing::Test {
protected:
    // GoogleTest skips the test body after a fatal failure in SetUp, so the tests can rely on the
    // directory and its lib subdirectory.
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.ok());
        dir_ = tmp_.path();
        // The tests write into lib/ and need it to exist. With files on two levels, a path taken
        // relative to the wrong file does not resolve.
        ASSERT_EQ(::mkdir((dir_ + "/lib").c_str(), 0700), 0);
    }

    // The full path comes back, ready for read_netlist_file; most included files are written
    // without using it.
    std::string write(const std::string &name, const std::string &text) { return tmp_.write(name, text); }

    // GoogleTest builds a new fixture for each test, so files of one test do not show up in
    // another.
    ams_test::TempDir tmp_{"netlist_include"};
    std::string dir_;
};

TEST_F(IncludeTest, ReadsRelativeToTheIncludingFile)
{
    // The first line here is a comment, not a title, because included files have none: if it were
    // dropped as a title the count would still hold, but outer.cir would lose R1 in the same way.
    write("lib/inner.cir", "* no title line in an included file\nR2 b 0 2k\n.end\nR3 never read\n");
    write("lib/outer.cir", "R1 a b 1k\n.include inner.cir\n");
    // .INC is accepted for .include, in capitals and with a quoted name. outer.cir then asks for
    // plain inner.cir, which exists only next to it in lib/, not next to the top deck.
    const std::string top = write("top.cir", "Top\n.INC \"lib/outer.cir\"\nV1 a 0 1\n.op\n");
    ams::Expected<Netlist> n = ams::read_netlist_file(top);
    ASSERT_TRUE(n) << n.error().message;
    ASSERT_EQ(n->elements.size(), 3u);
    // Included elements take the place of their .include line, so R2 comes between R1 and the top
    // deck's V1.
    EXPECT_EQ(n->elements[0].name, "R1");
    EXPECT_EQ(n->elements[1].name, "R2");
    // .end inside the include ends that file only.
    EXPECT_EQ(n->elements[2].name, "V1");
    // The .op stands after the include in the top deck, so reading went on there after the inner
    // .end.
    EXPECT_EQ(n->analyses.size(), 1u);
    // An element records the file it was written in and the line within that file, while the
    // netlist's own path stays that of the top deck.
    EXPECT_EQ(n->elements[1].where.file, dir_ + "/lib/inner.cir");
    EXPECT_EQ(n->elements[1].where.line, 2);
    EXPECT_EQ(n->path, top);
}

TEST_F(IncludeTest, ErrorsInsideIncludesNameTheIncludedFile)
{
    // The fault is on a continuation line, so file, line and column all have to come from the
    // included text: oops is at 2:3, after the plus and a blank.
    write("lib/bad.cir", "R1 a b\n+ oops\n");
    const std::string top = write("top.cir", "Top\n.include lib/bad.cir\n");
    ams::Expected<Netlist> n = ams::read_netlist_file(top);
    ASSERT_FALSE(n);
    EXPECT_EQ(n.error().message, dir_ + "/lib/bad.cir:2:3: error: invalid resistance: 'oops'");
}

TEST_F(IncludeTest, RejectsCyclesAndMissingFiles)
{
    // The chain is top, a, b and back to a. b.cir spells it ./a.cir, so comparing the names as
    // written would miss the cycle.
    write("a.cir", "R1 a 0 1\n.include b.cir\n");
    write("b.cir", "R2 b 0 1\n.include ./a.cir\n");
    const std::string top = write("top.cir", "Top\n.include a.cir\n");
    ams::Expected<Netlist> n = ams::read_netlist_file(top);
    ASSERT_FALSE(n);
    // The error is placed at the file name in the .include that closes the cycle, in b.cir and not
    // in the top deck; ".include " takes nine columns, so the name starts at 10.
    EXPECT_EQ(n.error().message, dir_ + "/b.cir:2:10: error: include cycle: './a.cir'");

    // The top deck counts as an open file too, so including itself is a cycle at once.
    const std::string self = write("self.cir", "Self\n.include self.cir\n");
    n = ams::read_netlist_file(self);
    ASSERT_FALSE(n);
    EXPECT_EQ(n.error().message, self + ":2:10: error: include cycle: 'self.cir'");

    // The system's reason is part of the message, and the name is quoted as the deck writes it,
    // without the directory.
    const std::string missing = write("missing.cir", "T\n.include nothing.cir\n");
    n = ams::read_netlist_file(missing);
    ASSERT_FALSE(n);
    EXPECT_EQ(n.error().message,
              missing + ":2:10: error: cannot read include file (No such file or directory): 'nothing.cir'");

    // SetUp has created lib, so the name exists but is a directory; it must give an error of its
    // own instead of reading as an empty file.
    const std::string dir_include = write("dir.cir", "T\n.include lib\n");
    n = ams::read_netlist_file(dir_include);
    ASSERT_FALSE(n);
    EXPECT_EQ(n.error().message, dir_include + ":2:10: error: cannot read include file (is a directory): 'lib'");
}

// .lib FILE SECTION reads that section alone, at its own line numbers; a
// section may read another one of its file; names may be in single quotes.
TEST_F(IncludeTest, LibrarySectionsAndQuotedNames)
{
    // small and big both define Rpkg, so reading the whole file would fail on a duplicate name.
    // big also pulls in sink, which is defined further down in the same file.
    write("lib/parts.lib", "* parts\n.lib small\nRpkg j 0 2\n.endl small\n"
                           ".lib big\nRpkg j 0 0.5\n.lib 'parts.lib' sink\n.endl\n"
                           ".LIB sink\nRsink j 0 9\n.ENDL\n");
    write("lib/params.inc", ".param c=1m\n");
    // The deck asks for BIG while the file says big, so section names match in any case.
    const std::string top = write("top.cir", "Top\n.include 'lib/params.inc'\n.lib 'lib/parts.lib' BIG\n"
                                             "I1 0 j 1\nC1 j 0 {c}\n.op\n");
    ams::Expected<Netlist> n = ams::read_netlist_file(top);
    ASSERT_TRUE(n) << n.error().message;
    // Rpkg and Rsink come from the library, I1 and C1 from the deck. The included parameter file
    // adds none.
    ASSERT_EQ(n->elements.size(), 4u);
    EXPECT_EQ(n->elements[0].name, "Rpkg");
    EXPECT_EQ(n->elements[0].value, 0.5);
    EXPECT_EQ(n->elements[0].where.line, 6);
    EXPECT_EQ(n->elements[1].name, "Rsink");
    EXPECT_EQ(n->elements[1].where.line, 10);
    // C1 takes c=1m from params.inc, so a parameter defined in an included file is visible in the
    // deck.
    EXPECT_EQ(n->elements[3].value, 1e-3);

    write("lib/open.lib", "* parts\n.lib small\nRpkg j 0 2\n");
    // Section a reads itself. Above, big may read sink from the same file, so a cycle has to be
    // judged by file and section together, not by the file alone.
    write("lib/loop.lib", ".lib a\n.lib loop.lib a\n.endl\n");
    // Expected messages name the top deck without its directory, but library files with the full
    // path, as the loop below leaves them.
    const struct {
        std::string deck, message;
    } errors[] = {
        {".lib lib/parts.lib huge\n", "top2.cir:2:20: error: no such section in library file 'lib/parts.lib': 'huge'"},
        {".lib lib/open.lib small\n",
         dir_ + "/lib/open.lib:2:1: error: missing .endl for library section 'small': '.lib'"},
        {".lib lib/loop.lib a\n", dir_ + "/lib/loop.lib:2:6: error: include cycle: 'loop.lib'"},
        {".lib small\n", "top2.cir:2:1: error: .lib NAME opens a section of a library file; a deck reads one with .lib "
                         "FILE NAME: '.lib'"},
    };
    for (const auto &e : errors) {
        // Each round overwrites the same deck file, and the .op after the .lib line keeps the deck
        // from ending there.
        const std::string deck = write("top2.cir", "Top\n" + e.deck + ".op\n");
        n = ams::read_netlist_file(deck);
        ASSERT_FALSE(n) << e.deck;
        std::string message = n.error().message;
        // rfind from position 0 is a test for a prefix. Only messages that start with the top
        // deck's path are shortened, and the extra 1 removes the slash, leaving "top2.cir:2:20:
        // ...".
        if (message.rfind(dir_ + "/top2.cir", 0) == 0)
            message = message.substr(dir_.size() + 1);
        EXPECT_EQ(message, e.message);
    }
}

// A library whose definition lacks its .ends swallows the deck after the
// .include: the first command says which definition is still open, where.
TEST_F(IncludeTest, AnOpenDefinitionInALibraryIsNamed)
{
    write("lib/pkg.lib", "* package\n.subckt pkg a\nR1 a 0 1\n");
    const std::string top = write("top.cir", "Top\n.include lib/pkg.lib\nX1 n pkg\nR2 n 0 1\n.tran 1u 1m\n");
    ams::Expected<Netlist> n = ams::read_netlist_file(top);
    ASSERT_FALSE(n);
    // The message has two locations: the command in the top deck where reading stopped, and the
    // .subckt line in the library, where the repair is most likely needed.
    EXPECT_EQ(n.error().message, top + ":5:1: error: command not allowed inside .subckt pkg (opened at " + dir_ +
                                     "/lib/pkg.lib:2; write commands at the top level, or is its .ends missing?): "
                                     "'.tran'");
}

TEST_F(IncludeTest, MissingNetlistFile)
{
    ams::Expected<Netlist> n = ams::read_netlist_file(dir_ + "/absent.cir");
    ASSERT_FALSE(n);
    // No text was read, so there is no line or column to give; the message names the path and the
    // system's reason.
    EXPECT_EQ(n.error().message, "cannot read netlist '" + dir_ + "/absent.cir': No such file or directory");
}

} // namespace
