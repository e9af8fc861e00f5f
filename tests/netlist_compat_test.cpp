// Decks as ngspice users write them (.control blocks, switch options),
// PWL FILE=, and the reader's answers to what users got wrong: decimal
// commas, paths as model names, empty node names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netlist_parse.h"
#include "temp_dir.h"

namespace {

using ams::Netlist;
using ams::Waveform;
using ams_test::element;
using ams_test::parse_error;
using ams_test::parse_ok;

TEST(NgspiceDecks, ControlBlocksAreSkippedWithOneNote)
{
    // The blocks differ on purpose: one is indented, so its note points to column 3, and the other
    // is empty and in capitals. The unbalanced quote would fail the whole deck if the lines inside
    // a block were split into tokens.
    Netlist n = parse_ok("ngspice style\n"
                         "V1 a 0 1\n"
                         "R1 a 0 1k\n"
                         ".tran 1u 1m\n"
                         "  .control\n"
                         "run\n"
                         "let x = \"unbalanced\n" // not netlist syntax: never lexed
                         "plot v(a)\n"
                         ".endc\n"
                         ".op\n"
                         ".CONTROL\n"
                         ".ENDC\n");
    // The .op stands after the first .endc, so a count of 2 shows that skipping stops there and
    // the rest of the deck is still read.
    EXPECT_EQ(n.analyses.size(), 2u);
    EXPECT_EQ(n.notes,
              (std::vector<std::string>{
                  "deck.cir:5:3: note: .control block skipped; ams-host runs the analyses written in the deck",
                  "deck.cir:11:1: note: .control block skipped; ams-host runs the analyses written in the deck"}));
    // With no .endc the skipping would swallow the deck to its end. The error points to the line
    // that opened the block, as the end of the file says nothing about where the mistake is.
    EXPECT_EQ(parse_error("t\nR1 a 0 1\n.control\nrun\n"),
              "deck.cir:3:1: error: missing .endc for this .control block: '.control'");
}

TEST(NgspiceDecks, OptionsAndReportsThatDoNotApplyAreNotedOnce)
{
    Netlist n = parse_ok("t\n"
                         ".options noinit klu acct\n"
                         ".option norefvalue NOINIT itl2=50 reltol=1e-4 sparse\n"
                         ".title a better title\n"
                         ".save all\n"
                         ".meas tran low MIN_AT v(a)\n"
                         ".plot tran v(a)\n"
                         ".MEAS tran low2 min_at v(a)\n"
                         ".meas sp s11 MAX v(a)\n");
    // .title replaces the first line of the deck, here "t", as the title.
    EXPECT_EQ(n.title, "a better title");
    // reltol stands among ignored options on the same line, so its value shows that an ignored
    // name does not end the reading of that line.
    EXPECT_EQ(n.options.reltol, 1e-4);
    EXPECT_EQ(n.notes, (std::vector<std::string>{
                           "deck.cir:2:10: note: option noinit does not apply to ams-host; ignored",
                           "deck.cir:2:21: note: option acct does not apply to ams-host; ignored",
                           "deck.cir:3:9: note: option norefvalue does not apply to ams-host; ignored",
                           "deck.cir:3:27: note: option itl2 does not apply to ams-host; ignored",
                           "deck.cir:3:47: note: option sparse does not apply to ams-host; ignored",
                           "deck.cir:6:16: note: measurement function MIN_AT is not supported by ams-host; skipped",
                           "deck.cir:7:1: note: .plot is not supported by ams-host; skipped",
                           "deck.cir:9:7: note: measurements of sp analyses are not supported by ams-host; skipped"}));
    // An option that is known but not used gives a note, while an unknown one is an error. Even an
    // ignored option such as itl2 must come with a valid number. The value 1e10 for itl1 is whole
    // but over the limit of 2147483647, and 2e9 points are over the limit of 1000000000.
    ams_test::expect_errors({
        {".options frobnicate", "deck.cir:2:10: error: unknown option: 'frobnicate'"},
        {".options reltol", "deck.cir:2:10: error: expected name=value: 'reltol'"},
        {".options itl2", "deck.cir:2:10: error: expected name=value: 'itl2'"},
        {".options itl2=x", "deck.cir:2:15: error: invalid value for option itl2: 'x'"},
        {".options itl1=1e10", "deck.cir:2:15: error: option itl1 must be a whole number from 1 to 2147483647: '1e10'"},
        {".ac dec 2e9 1 10",
         "deck.cir:2:9: error: number of points must be a whole number from 1 to 1000000000: '2e9'"},
    });
}

TEST(UserMistakes, AreNamedWithAHint)
{
    // The hint repeats the number as it should be written, unit included: 1,5k gives 1.5k. For a
    // name=value field the column is that of the value, so K=0,8 is reported at the 0 and not at
    // the K.
    ams_test::expect_errors({
        {"N1 a b IDEAL-Q_TO_HEAT_FLOW K=0,8 q=V(a)",
         "deck.cir:2:31: error: a decimal comma is not a number (write 0.8): '0,8'"},
        {"R1 a b 1,5k", "deck.cir:2:8: error: a decimal comma is not a number (write 1.5k): '1,5k'"},
        {"V1 a 0 0,5", "deck.cir:2:8: error: a decimal comma is not a number (write 0.5): '0,5'"},
        {"C1 a 0 1u IC=0,5", "deck.cir:2:14: error: a decimal comma is not a number (write 0.5): '0,5'"},
        {"N1 a b ../models/IDEAL-Q_TO_HEAT_FLOW K=1",
         "deck.cir:2:8: error: a model name is a name, not a path (point --models at a folder instead): "
         "'../models/IDEAL-Q_TO_HEAT_FLOW'"},
        {"N1 a b /usr/lib/libc K=1", "deck.cir:2:8: error: a model name is a name, not a path (point --models at a "
                                     "folder instead): '/usr/lib/libc'"},
        {"N1 a b sub\\\\M K=1",
         "deck.cir:2:8: error: a model name is a name, not a path (point --models at a folder instead): 'sub\\\\M'"},
        {"N1 a b .. K=1",
         "deck.cir:2:8: error: a model name is a name, not a path (point --models at a folder instead): '..'"},
        {"N1 a b \"\" K=1", "deck.cir:2:8: error: a model name must not be empty: ''"},
        {"R1 a \"\" 1", "deck.cir:2:6: error: a node name must not be empty: ''"},
        {"N1 a \"\" M K=1", "deck.cir:2:6: error: a node name must not be empty: ''"},
        {"N1 a b M q=V(\"\")", "deck.cir:2:14: error: a node name must not be empty: ''"},
        {"R1 a 0 1\n.print V(\"\")", "deck.cir:3:10: error: a node name must not be empty: ''"},
        {"R1 a 0 1\n.ic V(\"\")=1", "deck.cir:3:7: error: a node name must not be empty: ''"},
        // The one rule for letters after a number.
        {"R1 a b 2.5e3.7",
         "deck.cir:2:8: error: invalid resistance (only unit letters may follow a number): '2.5e3.7'"},
        {"R1 a b 1k2", "deck.cir:2:8: error: invalid resistance (only unit letters may follow a number): '1k2'"},
        {"R1 a b 1e999", "deck.cir:2:8: error: invalid resistance (out of the range of numbers): '1e999'"},
    });
    // Commas between the fields of a list are separators, not decimal commas.
    Netlist n = parse_ok("t\nV1 a 0 PULSE(0,1,1u,1u,1u,10u,20u)\nR1 a 0 0.1ERcs\n");
    // Seven parameters show that each comma in PULSE(0,1,1u,...) separated two fields; read as a
    // decimal comma, 0,1 would have been refused as in the cases above.
    EXPECT_EQ(n.elements[0].wave->params.size(), 7u);
    // The E in 0.1ERcs has no digits after it, so it starts no exponent and counts with the rest
    // as unit letters, leaving 0.1.
    EXPECT_EQ(n.elements[1].value, 0.1);
}

// gtest builds a new fixture object for every test, so each test has its own temporary directory
// and files written by one are not seen by another.
class PwlFileTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // directory.
    void SetUp() override { ASSERT_TRUE(tmp_.ok()); }

    ams::Expected<Netlist> read(const std::string &deck)
    {
        return ams::read_netlist_file(tmp_.write("deck.cir", "pwl from a file\n" + deck));
    }

    ams_test::TempDir tmp_{"netlist_pwl"};
};

TEST_F(PwlFileTest, ReadsTheSameWaveformAsWrittenInline)
{
    // One file mixes all that the reader has to accept: a header, commas, a semicolon, a tab and a
    // space between fields, a blank line and both kinds of comment. It holds the same four points
    // as steps.txt.
    tmp_.write("steps.csv", "time,power\n0,0\n1m;2.5\n\n* a comment\n# another\n2e-3\t2.5\n3m 0\n");
    tmp_.write("steps.txt", "0 0\n1m 2.5\n2m 2.5\n3m 0\n");
    ams::Expected<Netlist> n = read("V1 a 0 PWL FILE=steps.csv\n"
                                    "V2 b 0 PWL(FILE=\"steps.txt\")\n"
                                    "V3 c 0 PWL(0 0 1m 2.5 2m 2.5 3m 0)\n"
                                    "I1 0 a DC 1 PWL file=steps.txt\n");
    // The result holds either a netlist or an error, so this check must stop the test before *n is
    // used.
    ASSERT_TRUE(n) << n.error().message;
    // V3, written inline, is the reference. The vectors are compared exactly, so 2e-3 in the file
    // and 2m in the deck must become the same double.
    const Waveform &inline_wave = *element(*n, "V3").wave;
    for (const char *name : {"V1", "V2", "I1"}) {
        const Waveform &w = *element(*n, name).wave;
        EXPECT_EQ(w.kind, Waveform::Kind::Pwl) << name;
        EXPECT_EQ(w.params, inline_wave.params) << name;
    }
    // I1 gives a DC value as well as a waveform, and reading the waveform must not lose the fact
    // that DC was written.
    EXPECT_TRUE(element(*n, "I1").dc_given);
}

// COLUMN= picks the value from a file of several columns, by number or by
// the header's name; r= and td= follow the pairs or the file, inside the
// parentheses or after them.
TEST_F(PwlFileTest, ColumnsRepeatAndDelay)
{
    // The columns idle and full differ at 1m and 2m (1 against 4), so picking the wrong one
    // changes the parameters.
    tmp_.write("loads.csv", "time,idle,full\n0,0,0\n1m,1,4\n2m,1,4\n3m,0,0\n");
    ams::Expected<Netlist> n = read("V1 a 0 PWL FILE=loads.csv COLUMN=3\n"
                                    "V2 b 0 PWL(FILE=loads.csv column=FULL r=1m)\n"
                                    "V3 c 0 PWL(0 0 1m 4 2m 4 3m 0) td=5m r=1m\n"
                                    "V4 d 0 PWL(0 0 1m 4 2m 4 3m 0 r=0 td=2)\n"
                                    "V5 e 0 PWL 0 0 1m 4 2m 4 3m 0 R=2m\n");
    ASSERT_TRUE(n) << n.error().message;
    // Times and values alternate in params: 0, 0, then 1e-3, 4 and so on. Column 3 and the name
    // FULL both lead here, since the times count as column 1 and the header is matched without
    // regard to case.
    const std::vector<double> full = {0, 0, 1e-3, 4, 2e-3, 4, 3e-3, 0};
    const struct {
        const char *name;
        // -1 stands for no repeat, because 0 is a real setting: V4 with r=0 repeats from the
        // start.
        double repeat_from, delay;
    } expect[] = {{"V1", -1, 0}, {"V2", 1e-3, 0}, {"V3", 1e-3, 5e-3}, {"V4", 0, 2}, {"V5", 2e-3, 0}};
    for (const auto &e : expect) {
        const Waveform &w = *element(*n, e.name).wave;
        EXPECT_EQ(w.params, full) << e.name;
        EXPECT_EQ(w.repeat_from, e.repeat_from) << e.name;
        EXPECT_EQ(w.delay, e.delay) << e.name;
    }
}

TEST_F(PwlFileTest, ErrorsNameTheFileAndLine)
{
    // Each file carries one mistake, or is sound and used with a faulty line in the deck. All are
    // written once, before the loop, and only the deck changes from case to case.
    tmp_.write("bad.txt", "0 0\n1m x\n");
    tmp_.write("back.txt", "0 0\n2m 1\n1m 2\n");
    tmp_.write("three.txt", "0 0 0\n");
    tmp_.write("empty.txt", "* nothing\n");
    tmp_.write("comma.txt", "0 0\n1m 2,5\n");
    tmp_.write("ok.txt", "0 0\n1m 1\n");
    tmp_.write("semicolon.csv", "0;0\n1;10,5\n");
    tmp_.write("cut.txt", "0 0\n1e 3\n");
    tmp_.write("plain.txt", "0 0 0\n1 1 1\n");
    tmp_.write("named.csv", "t,a,b\n0,0,0\n1,1,1\n");
    // Messages begin with the full path of the file at fault, and the directory is known only at
    // run time, so the expected texts are put together here.
    const std::string dir = tmp_.path() + "/";
    // Mistakes in the data are located in the data file, while a missing file or a bad COLUMN= is
    // located in the deck. A comma also separates fields, so "1m 2,5" arrives as three fields; the
    // hint joins the last two again and suggests 2.5.
    struct Case {
        const char *line;
        std::string message;
    } cases[] = {
        {"V1 a 0 PWL FILE=missing.txt",
         dir + "deck.cir:2:17: error: cannot read PWL file (No such file or directory): 'missing.txt'"},
        {"V1 a 0 PWL FILE=bad.txt", dir + "bad.txt:2:4: error: invalid PWL value: 'x'"},
        {"V1 a 0 PWL FILE=back.txt", dir + "back.txt:3:1: error: PWL times must not decrease: '1m'"},
        {"V1 a 0 PWL FILE=three.txt", dir + "three.txt:1:1: error: expected a time and a value, got 3 fields; COLUMN= "
                                            "picks the value from a file of more columns: '0 0 0'"},
        {"V1 a 0 PWL FILE=comma.txt", dir + "comma.txt:2:1: error: expected a time and a value, got 3 fields; a "
                                            "decimal comma is not a number (write 2.5): '1m 2,5'"},
        {"V1 a 0 PWL FILE=semicolon.csv", dir + "semicolon.csv:2:1: error: expected a time and a value, got 3 "
                                                "fields; a decimal comma is not a number (write 10.5): '1;10,5'"},
        {"V1 a 0 PWL FILE=cut.txt", dir + "cut.txt:2:1: error: invalid PWL time (the exponent is missing): '1e'"},
        {"V1 a 0 PWL FILE=named.csv COLUMN=c",
         dir + "deck.cir:2:34: error: no such column in the header of the PWL file (t, a, b): 'c'"},
        {"V1 a 0 PWL FILE=plain.txt COLUMN=a",
         dir + "deck.cir:2:34: error: PWL file 'plain.txt' has no header line to name its columns: 'a'"},
        {"V1 a 0 PWL FILE=plain.txt COLUMN=1",
         dir + "deck.cir:2:34: error: COLUMN= counts from 1, the times; the values are column 2 or later: '1'"},
        {"V1 a 0 PWL FILE=plain.txt COLUMN=4",
         dir + "plain.txt:1:1: error: expected at least 4 fields (COLUMN=4), got 3: '0 0 0'"},
        {"V1 a 0 PWL(0 0 1 1) r=-1", dir + "deck.cir:2:23: error: PWL r= must not be negative: '-1'"},
        {"V1 a 0 PWL(0 0 1 1) td=", dir + "deck.cir:2:21: error: expected a value after td=: 'td'"},
        {"V1 a 0 PWL FILE=empty.txt", dir + "deck.cir:2:17: error: PWL file holds no time-value pair: 'empty.txt'"},
        {"V1 a 0 PWL FILE", dir + "deck.cir:2:12: error: expected FILE=name: 'FILE'"},
        {"V1 a 0 PWL(FILE=ok.txt", dir + "deck.cir:2:8: error: missing ')' after pwl parameters: 'PWL'"},
    };
    for (const Case &c : cases) {
        ams::Expected<Netlist> n = read(std::string(c.line) + "\n");
        // Stops the test if a faulty deck was accepted, since error() on the next line needs a
        // failed result.
        ASSERT_FALSE(n) << c.line;
        EXPECT_EQ(n.error().message, c.message);
    }
}

} // namespace
