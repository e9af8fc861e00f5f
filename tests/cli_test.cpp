// ams-host end to end: bad input of every kind gives one error line and a
// non-zero exit; the examples print their operating point and write CSV,
// raw and plot files under the documented names.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "run_process.h"
#include "temp_dir.h"

namespace {

using ams_test::ProcessResult;
using ams_test::read_file;
using ams_test::run_process;

// The paths come from macros the build defines, so a test run drives the host binary it was built
// with and not one found on the PATH.
const std::string kHost = AMS_HOST_PATH;
const std::string kExamples = AMS_EXAMPLES_DIR;
const std::string kModels = AMS_MODELS_DIR;

// True for folders as well as files, since stat only has to succeed; whatever makes it fail reads
// as absent.
bool exists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Counts newline characters, not pieces of text: "a\nb" gives 1, and a message without its final
// newline gives 0. A check for 1 therefore also asks that the error line is ended.
size_t count_lines(const std::string &s)
{
    size_t n = 0;
    for (char c : s)
        n += c == '\n';
    return n;
}

// gtest builds a new fixture object for each test, so every test starts with its own TempDir and
// no deck or output is carried over. Decks go in through write(), host() runs the program with
// dir_, and tests name outputs relatively and then look for them under dir_.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs with an empty dir_,
        // where dir_ + "/x" would point at the root folder.
        ASSERT_TRUE(tmp_.ok());
        dir_ = tmp_.path();
    }

    std::string write(const std::string &name, const std::string &text) { return tmp_.write(name, text); }

    // The arguments are taken by value because the program's own path is inserted in front of
    // them; a caller's list, such as a row of a case table, stays as it was for its failure
    // message.
    ProcessResult host(std::vector<std::string> args)
    {
        args.insert(args.begin(), kHost);
        return run_process(args, dir_);
    }

    ams_test::TempDir tmp_{"cli_test"};
    std::string dir_;
};

// ---- bad input ------------------------------------------------------------

TEST_F(HostTest, BadInputGivesOneErrorLineAndFailure)
{
    const std::string syntax = write("syntax.cir", "title\nV1 a 0 1\nR1 a 0 1x2\n.op\n");
    const std::string no_analysis = write("idle.cir", "title\nV1 a 0 1\nR1 a 0 1\n");
    // pwr appears in the binding only: no element has it.
    const std::string sensed = write("sensed.cir", "title\nV1 a 0 1\nR1 t 0 1\n"
                                                   "N1 t 0 IDEAL-Q_TO_HEAT_FLOW K=1 q=V(a, pwr)\n.op\n");
    // Exit code 2 is for a command line that cannot be used, 1 for a netlist that cannot be read
    // or run. Most command-line rows also name the syntax.cir deck, whose own fault would give 1
    // and another message, so they show as well that the options are judged first.
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string stderr_text;
    } cases[] = {
        {{syntax}, 1, syntax + ":3:8: error: invalid resistance (only unit letters may follow a number): '1x2'\n"},
        {{dir_ + "/absent.cir"},
         1,
         "ams-host: error: cannot read netlist '" + dir_ + "/absent.cir': No such file or directory\n"},
        {{"--frobnicate", syntax}, 2, "ams-host: error: unknown option '--frobnicate' (see --help)\n"},
        {{"-x", syntax}, 2, "ams-host: error: unknown option '-x' (see --help)\n"},
        {{syntax, "-o"}, 2, "ams-host: error: option '-o' needs a value\n"},
        {{"--models="}, 2, "ams-host: error: option '--models' needs a non-empty value\n"},
        {{}, 2, "ams-host: error: no netlist given (see --help)\n"},
        {{syntax, "other.cir"}, 2, "ams-host: error: more than one netlist given: '" + syntax + "' and 'other.cir'\n"},
        {{"--plot", "x.jpg", syntax}, 2, "ams-host: error: --plot file 'x.jpg' must end in .png or .svg\n"},
        {{"--point-timeout", "0", syntax},
         2,
         "ams-host: error: --point-timeout wants a number of seconds above 0 and up to 1e9; got '0'\n"},
        {{"--point-timeout", "1x", syntax},
         2,
         "ams-host: error: --point-timeout wants a number of seconds above 0 and up to 1e9; got '1x'\n"},
        {{no_analysis}, 1, "ams-host: error: netlist '" + no_analysis + "' has no analysis (.op, .dc, .ac or .tran)\n"},
        {{sensed}, 1, sensed + ":4:40: error: N1: unknown node 'pwr'\n"},
    };
    for (const Case &c : cases) {
        const ProcessResult r = host(c.args);
        // The arguments label a failing row. For the row with no arguments the label is empty.
        std::string joined;
        for (const std::string &a : c.args)
            joined += a + " ";
        // EXPECT and not ASSERT, so one wrong row does not hide the results of the rows after it.
        EXPECT_EQ(r.exit_code, c.exit_code) << joined;
        EXPECT_EQ(r.err, c.stderr_text) << joined;
        // Errors belong on stderr; stdout must stay empty so that a script reading results from it
        // gets nothing from a failed run.
        EXPECT_EQ(r.out, "") << joined;
    }
}

TEST_F(HostTest, UnknownModelNamesTheSearchPath)
{
    const std::string deck = write("unknown.cir", "title\nV1 a 0 1\nR1 a 0 1\nN1 a 0 NO_SUCH_MODEL K=1 q=V(a)\n.op\n");
    const std::string models = dir_ + "/my_models";
    // The folder has to exist and be empty: the search then has a real place to look in and finds
    // no model there. A missing folder could bring up a different error.
    ASSERT_EQ(::mkdir(models.c_str(), 0700), 0);
    const ProcessResult r = host({"--models", models, deck});
    EXPECT_NE(r.exit_code, 0);
    EXPECT_EQ(count_lines(r.err), 1u) << r.err;
    // Located at the instance, with the error marker after the location.
    EXPECT_EQ(r.err.rfind(deck + ":4:1: error: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("NO_SUCH_MODEL"), std::string::npos) << r.err;
    // The message has to name the folder given with --models, so a user can see where the model
    // was looked for.
    EXPECT_NE(r.err.find(models), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("did you mean"), std::string::npos) << r.err; // nothing near it

    // A letter off a model in the path: the message names the one meant.
    const std::string typo =
        write("typo.cir", "title\nV1 a 0 1\nR1 a 0 1\nN1 a 0 IDEAL-Q_TO_HEAT_FLW K=1 q=V(a)\n.op\n");
    // Run without --models, so the near match comes from the host's default search path. The
    // deck's name lacks the second-last letter of IDEAL-Q_TO_HEAT_FLOW.
    const ProcessResult t = host({typo});
    EXPECT_NE(t.exit_code, 0);
    EXPECT_NE(t.err.find("; did you mean IDEAL-Q_TO_HEAT_FLOW?\n"), std::string::npos) << t.err;
}

TEST_F(HostTest, EngineErrorsAreOneLine)
{
    // A node with no DC path to ground: the engine's message, located.
    const std::string deck = write("float.cir", "title\nV1 a 0 1\nR1 a 0 1\nC1 a b 1u\nC2 b 0 1u\n.op\n");
    // Node b touches just C1 and C2, and a capacitor is open at DC, so nothing fixes its voltage
    // when .op is solved. The deck parses without error; the failure comes from the simulation.
    const ProcessResult r = host({deck});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(count_lines(r.err), 1u) << r.err;
    // rfind(text, 0) can match at position 0 alone, so a result of 0 means "starts with text". The
    // other rfind checks in these tests work the same way.
    EXPECT_EQ(r.err.rfind(deck + ":", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(": error: "), std::string::npos) << r.err;
}

// ---- help and version ---------------------------------------------------------

// A mistake inside a library's definition is located at its line there,
// and names the deck's instance that brought it in.
TEST_F(HostTest, ErrorsInsideADefinitionNameTheInstance)
{
    write("pkg.lib", "* package\n.subckt pkg hs pwr\nN1 0 jn IDEAL-Q_TO_HEAT_FLOW K=1 q=V(pwx)\nCj jn 0 1m\n"
                     "Rjc jn hs 1\nRz jn hs {r}\n.ends\n");
    const std::string deck =
        write("sub.cir", "t\n.include pkg.lib\n.param r=1\nVp p 0 1\nX1 hs p pkg\nRs hs 0 1\n.op\n");
    const ProcessResult r = host({deck});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err,
              dir_ + "/pkg.lib:3:38: error: n.x1.n1: unknown node 'x1.pwx' (in the instance at " + deck + ":5)\n");

    const std::string zero =
        write("zero.cir", "t\n.include pkg.lib\n.param r=0\nVp pwx 0 1\nX1 hs pwx pkg\nRs hs 0 1\n.op\n");
    // This replaces the pkg.lib of the first half, so it has to come after that run and before the
    // next one. Both decks include the file by the same name.
    write("pkg.lib", "* package\n.subckt pkg hs pwr\nRjc pwr hs 1\nRz pwr hs {r}\n.ends\n");
    const ProcessResult z = host({zero});
    EXPECT_EQ(z.exit_code, 1);
    EXPECT_EQ(z.err,
              dir_ + "/pkg.lib:4:11: error: resistance must not be zero: '{r}' (in the instance at " + zero + ":5)\n");
}

TEST_F(HostTest, HelpAndVersion)
{
    // No netlist is given, which on its own is an error with exit code 2; --help has to be acted
    // on before that check.
    ProcessResult r = host({"--help"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.rfind("Usage: ams-host [options] NETLIST\n", 0), 0u);
    EXPECT_NE(r.out.find("Examples:"), std::string::npos);
    EXPECT_NE(r.out.find("--models DIR"), std::string::npos);
    EXPECT_EQ(r.err, "");
    r = host({"--version"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.rfind("ams-host ", 0), 0u);
}

// ---- the examples ---------------------------------------------------------------

// Value of a row "  NAME  VALUE [UNIT]" of the operating-point table.
double table_value(const std::string &out, const std::string &name)
{
    // A row counts if its first field is the name and its second reads as a number, so titles and
    // headings are passed over and a unit after the value is ignored. The first match is returned.
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string n;
        double v;
        if (fields >> n >> v && n == name)
            return v;
    }
    // ADD_FAILURE marks the test as failed but lets it go on. Without it the 0.0 returned here
    // would satisfy a check that expects zero, such as the one on I(Vamb), although the row is
    // missing.
    ADD_FAILURE() << "no row " << name << " in\n" << out;
    return 0.0;
}

TEST_F(HostTest, ThermalExamplePrintsItsOperatingPoint)
{
    const ProcessResult r = host({"-o", "out.csv", kExamples + "/thermal_network.cir"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Operating point: Thermal network", 0), 0u) << r.out;
    // 10 W at K = 0.8 through 0.5 + 1 + 2 K/W above 25 degC; every watt
    // delivered into the junction returns to ambient through Vamb.
    EXPECT_NEAR(table_value(r.out, "V(j)"), 25.0 + 8.0 * 3.5, 1e-9);
    // The 8 W flow through the resistances left between a node and ambient: 3 K/W from c give 49
    // degC, 2 K/W from hs give 41 degC, and the full 3.5 K/W from j give 53 degC.
    EXPECT_NEAR(table_value(r.out, "V(c)"), 25.0 + 8.0 * 3.0, 1e-9);
    EXPECT_NEAR(table_value(r.out, "V(hs)"), 25.0 + 8.0 * 2.0, 1e-9);
    EXPECT_NEAR(table_value(r.out, "N1.through"), 8.0, 1e-12);
    // The sign shows the direction in which across is taken: ambient minus junction, 25 - 53 =
    // -28.
    EXPECT_NEAR(table_value(r.out, "N1.across"), -28.0, 1e-9);
    EXPECT_NEAR(std::abs(table_value(r.out, "I(Vamb)")), 0.0, 1e-9);
}

// Rows of a CSV file that has no quoted fields.
std::vector<std::vector<std::string>> csv(const std::string &path)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(read_file(path));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> row;
        std::istringstream cells(line);
        // getline yields no cell after a last comma, so "never," becomes a row of one cell and not
        // two. A test for an empty last value has to look at the file's text.
        for (std::string cell; std::getline(cells, cell, ',');)
            row.push_back(cell);
        rows.push_back(row);
    }
    return rows;
}

TEST_F(HostTest, ThermalExampleWritesEveryFileKind)
{
    // One run asks for the three kinds of output together, and each base name is expanded
    // separately, so the tags must come out alike for CSV, raw and plot.
    const ProcessResult r =
        host({"-o", "out.csv", "-r", "out.raw", "--plot", "out.png", kExamples + "/thermal_network.cir"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Three analyses: each file name carries its analysis; the op is not plotted.
    for (const char *name : {"out.op.csv", "out.ac.csv", "out.tran.csv", "out.op.raw", "out.ac.raw", "out.tran.raw",
                             "out.ac.png", "out.tran.png"}) {
        EXPECT_TRUE(exists(dir_ + "/" + name)) << name;
        EXPECT_NE(r.err.find(std::string("ams-host: wrote ") + name + "\n"), std::string::npos) << name << "\n"
                                                                                                << r.err;
    }
    EXPECT_FALSE(exists(dir_ + "/out.op.png"));
    // With several analyses the name as given is not used, not even for the first of them.
    EXPECT_FALSE(exists(dir_ + "/out.csv"));
    // Tables go to stdout only for the operating point when files are asked for.
    EXPECT_EQ(r.out.find("time"), std::string::npos);

    const auto tran = csv(dir_ + "/out.tran.csv");
    // The lines below read row 1 and the last row, so a header with fewer than two points has to
    // stop the test here.
    ASSERT_GT(tran.size(), 2u);
    ASSERT_EQ(tran[0].size(), 7u);
    EXPECT_EQ(tran[0],
              (std::vector<std::string>{"time", "V(j)", "V(c)", "V(hs)", "I(Vamb)", "N1.through", "N1.across"}));
    EXPECT_EQ(std::stod(tran[1][0]), 0.0);
    EXPECT_NEAR(std::stod(tran.back()[0]), 20.0, 1e-9);
    double hottest = 0.0;
    // Row 0 is the header, whose text std::stod would throw on; column 1 is V(j).
    for (size_t i = 1; i < tran.size(); ++i) {
        ASSERT_EQ(tran[i].size(), 7u) << i;
        hottest = std::max(hottest, std::stod(tran[i][1]));
    }
    // Heated above ambient, never above the 10 W steady state.
    EXPECT_GT(hottest, 30.0);
    // 53 is the steady state for constant 10 W: 25 + 0.8 * 10 * 3.5. A warming junction approaches
    // it from below.
    EXPECT_LT(hottest, 53.0);

    const auto ac = csv(dir_ + "/out.ac.csv");
    ASSERT_EQ(ac.size(), 1u + 51u); // 10 per decade over five decades, both ends
    // A complex quantity takes two columns, its real part and then its imaginary part, so V(j)
    // fills columns 1 and 2 after the frequency.
    EXPECT_EQ(ac[0][0], "frequency");
    EXPECT_EQ(ac[0][1], "re(V(j))");
    EXPECT_EQ(ac[0][2], "im(V(j))");
    // At 1 mHz the junction sees nearly the DC thermal resistance times K.
    EXPECT_NEAR(std::stod(ac[1][1]), 0.8 * 3.5, 0.05);

    const std::string raw = read_file(dir_ + "/out.tran.raw");
    EXPECT_EQ(raw.rfind("Title: Thermal network", 0), 0u);
    // Written as the points come, so the count fills room left for it.
    const std::string head = "Plotname: Transient Analysis\nFlags: real\nNo. Variables: 7\nNo. Points: ";
    const size_t count_at = raw.find(head);
    // This must stop the test on a miss: npos + head.size() would wrap round to a small number,
    // and the count would be cut from the wrong place in the file.
    ASSERT_NE(count_at, std::string::npos);
    std::istringstream count_line(
        raw.substr(count_at + head.size(), raw.find('\n', count_at + head.size()) - count_at - head.size()));
    size_t count = 0;
    std::string rest;
    EXPECT_TRUE(count_line >> count);
    // The CSV has one header row above its points, so both writers agree when the raw file's count
    // is one less than the CSV's rows.
    EXPECT_EQ(count, tran.size() - 1);
    // After the number just blanks may follow up to the end of the line. Any other text would be
    // read into rest and fail the check.
    EXPECT_FALSE(count_line >> rest) << rest;
    // The junction is a thermal node: a temperature.
    EXPECT_NE(raw.find("\t0\ttime\ttime\n\t1\tV(j)\ttemperature\n"), std::string::npos);
    EXPECT_NE(read_file(dir_ + "/out.ac.raw").find("Flags: complex\n"), std::string::npos);

    // The first eight bytes of a PNG file are a fixed signature, so comparing them shows the
    // format without decoding the picture.
    for (const char *png : {"out.ac.png", "out.tran.png"})
        EXPECT_EQ(read_file(dir_ + "/" + png).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << png;
}

TEST_F(HostTest, OneSweepKeepsTheGivenNamesAndQuietSilencesNotes)
{
    const std::string deck = write("rc.cir", "RC\nV1 a 0 DC 0 PULSE(0 1 0 1u 1u 1 2)\nR1 a b 1k\nC1 b 0 1u\n"
                                             ".print V(b)\n.tran 10u 1m\n.op\n");
    // Whether a name gets a tag is decided for each kind of output: the CSV serves .tran and .op
    // and is tagged, while the plot serves .tran alone and keeps rc.svg.
    const ProcessResult r = host({"-q", "-o", "rc.csv", "--plot", "rc.svg", deck});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // An empty stderr means that -q also silences the "wrote" lines, not just notes about the
    // deck.
    EXPECT_EQ(r.err, "");
    // Two analyses share the CSV; only the transient is plotted, under the given name.
    EXPECT_TRUE(exists(dir_ + "/rc.tran.csv"));
    EXPECT_TRUE(exists(dir_ + "/rc.op.csv"));
    EXPECT_NE(read_file(dir_ + "/rc.svg").find("<svg"), std::string::npos);
    // An operating point has no sweep variable, so its CSV has no leading column and V(b) comes
    // first.
    EXPECT_EQ(csv(dir_ + "/rc.op.csv")[0], (std::vector<std::string>{"V(b)"}));
}

TEST_F(HostTest, SweepWithoutFilesGoesToStdout)
{
    // The divider gives 3k / (1k + 3k) = 0.75 of V1, and the sweep from 0 to 4 in steps of 1 has
    // five rows, both ends included.
    const std::string deck = write("dc.cir", "divider\nV1 a 0 1\nR1 a b 1k\nR2 b 0 3k\n.print V(b)\n.dc V1 0 4 1\n");
    const ProcessResult r = host({deck});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::istringstream lines(r.out);
    std::string header;
    std::getline(lines, header);
    EXPECT_NE(header.find("V(b)"), std::string::npos) << r.out;
    for (int k = 0; k <= 4; ++k) {
        // The start values are no result of this sweep. If the rows end early, reading leaves them
        // at -1 and the check fails, even for k = 0, where a start value of 0 would pass.
        double v1 = -1, vb = -1;
        lines >> v1 >> vb;
        EXPECT_EQ(v1, k);
        EXPECT_NEAR(vb, 0.75 * k, 1e-12);
    }
}

// Too long for a terminal: a summary and how to get the table; the
// measurements follow as ngspice prints them.
TEST_F(HostTest, LongTransientWithoutFilesPrintsASummary)
{
    // 20 ms in steps of 1 us make 20000 steps and so at least 20001 points, which is why the count
    // is checked to be above 20000.
    const std::string deck = write("long.cir", "RC\nV1 a 0 PULSE(0 1 1m 1u 1u 1 2)\nR1 a b 1k\nC1 b 0 1u\n"
                                               ".tran 1u 20m\n.meas tran peak MAX V(b)\n");
    const ProcessResult r = host({"-q", deck});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_LT(count_lines(r.out), 12u) << r.out;
    // The first blank of the output must be the one that starts " points", so the point count is
    // the very first thing printed. That also lets std::stol read it from the start of the text.
    EXPECT_EQ(r.out.find(" points, too many to print;"), r.out.find(' ')) << r.out;
    EXPECT_GT(std::stol(r.out), 20000L);
    EXPECT_NE(r.out.find("\n  V(b)  "), std::string::npos) << r.out;
    // The RC has a time constant of 1 ms and sees 1 V for the last 19 ms, so V(b) falls short of 1
    // by about e^-19, far below the six decimals printed.
    EXPECT_NE(r.out.find("(-o FILE.csv or -r FILE.raw writes every point)\n\npeak                =  1.000000e+00 at="),
              std::string::npos)
        << r.out;
}

// par() columns of .print, in dc and tran: each value the expression of the
// plain columns beside it and the deck's parameters, bit for bit, the columns in the deck's order in
// every writer, and an input that is not printed not written.
TEST_F(HostTest, PrintParColumnsAreTheExpressionOfThePlainColumns)
{
    // At DC the two resistors add up to 1, so V(j) equals Ip. The nine steps of 12.5 up to 100 put
    // four values (0 to 37.5) below Tlim = 40 and five (50 to 100) above it.
    const std::string deck =
        write("par.cir", "RC\nIp 0 j PULSE(0 150 1m 1u 1u 5m 20m)\nRj j c 0.8\nCj j 0 10m\n"
                         "Rc c 0 0.2\nCc c 0 50m\n.dc Ip 0 100 12.5\n.tran 0.1m 10m\n.param Tlim=40\n"
                         ".print V(j) par('V(j) - V(c)') par(\"V(j)*V(c)\") par('V(j)>tlim') V(c)\n");
    const ProcessResult r = host({"-q", "-o", "out.csv", "-r", "out.raw", deck});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const char *kind : {"dc", "tran"}) {
        const auto rows = csv(dir_ + "/out." + std::string(kind) + ".csv");
        ASSERT_GT(rows.size(), 8u) << kind;
        // The first column is the sweep variable or the time and is left out. The names come out
        // in one form: blanks inside the expression are dropped and double quotes become single
        // ones.
        EXPECT_EQ(
            std::vector<std::string>(rows[0].begin() + 1, rows[0].end()),
            (std::vector<std::string>{"V(j)", "par('V(j)-V(c)')", "par('V(j)*V(c)')", "par('V(j)>tlim')", "V(c)"}))
            << kind;
        size_t above = 0;
        for (size_t p = 1; p < rows.size(); ++p) {
            ASSERT_EQ(rows[p].size(), 6u) << kind << " row " << p;
            // Columns 1 and 5 are the plain V(j) and V(c), the operands of the expressions between
            // them. The exact comparisons below hold only if the CSV writes enough digits to give
            // back the same double.
            const double j = std::stod(rows[p][1]), c = std::stod(rows[p][5]);
            EXPECT_EQ(std::stod(rows[p][2]), j - c) << kind << " row " << p;
            EXPECT_EQ(std::stod(rows[p][3]), j * c) << kind << " row " << p;
            EXPECT_EQ(std::stod(rows[p][4]), j > 40 ? 1.0 : 0.0) << kind << " row " << p;
            above += j > 40;
        }
        EXPECT_GT(above, 0u) << kind; // the comparison is seen both ways
        EXPECT_LT(above, rows.size() - 1) << kind;
        const std::string raw = read_file(dir_ + "/out." + std::string(kind) + ".raw");
        EXPECT_NE(raw.find("\t2\tpar('V(j)-V(c)')\tnotype\n\t3\tpar('V(j)*V(c)')\tnotype\n"), std::string::npos) << raw;
    }
    // 10 A through 0.8 + 0.2 gives V(j) = 10 and V(c) = 2, so the expression is 8. With a single
    // analysis the file keeps the name only.csv.
    const std::string only = write("only.cir", "RC\nIp 0 j 10\nRj j c 0.8\nRc c 0 0.2\n.op\n.print par('V(j)-V(c)')\n");
    const ProcessResult table = host({"-q", "-o", "only.csv", only});
    ASSERT_EQ(table.exit_code, 0) << table.err;
    EXPECT_EQ(csv(dir_ + "/only.csv"), (std::vector<std::vector<std::string>>{{"par('V(j)-V(c)')"}, {"8"}}));
    const ProcessResult shown = host({"-q", only});
    EXPECT_NE(shown.out.find("par('V(j)-V(c)')"), std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.find("\n  V(c)"), std::string::npos) << shown.out; // an input only
}

TEST_F(HostTest, MeasurementsPrintedAndWrittenBesideTheCsv)
{
    // V1 steps up by 1 V at 1 ms, so V(b) crosses 0.5 but cannot reach 5: one measurement succeeds
    // and one cannot be made, yet the run still exits with 0.
    const std::string deck = write("meas.cir", "RC\nV1 a 0 PULSE(0 1 1m 1u 1u 5m 20m)\nR1 a b 1k\nC1 b 0 1u\n"
                                               ".param vth=0.5\n.print V(a)\n.op\n.tran 10u 10m\n"
                                               ".meas tran rise WHEN V(b)={vth} RISE=1\n"
                                               ".meas tran never WHEN V(b)=5\n"
                                               ".meas tran avg AVG V(b) FROM=2m TO=4m\n");
    const ProcessResult r = host({"-o", "out.csv", deck});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // 1 ms + tau ln 2, where V(b) of the RC crosses 0.5.
    std::istringstream lines(r.out.substr(r.out.find("rise")));
    std::string name, eq;
    double rise = 0.0;
    lines >> name >> eq >> rise;
    EXPECT_EQ(eq, "=");
    // The expected time is 1 ms + 1 ms * 0.693 = 1.693 ms. The 2 us allowed cover the pulse's 1 us
    // rise, which delays the crossing by about half of that, and the finite time steps.
    EXPECT_NEAR(rise, 1e-3 + 1e-3 * std::log(2.0), 2e-6) << r.out;
    EXPECT_EQ(r.out.find("never"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(deck + ":10:1: note: measurement never not made: V(b) never crosses 5\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("ams-host: wrote out.tran.meas.csv\n"), std::string::npos) << r.err;
    EXPECT_FALSE(exists(dir_ + "/out.op.meas.csv")); // no measurement of an operating point
    const auto meas = csv(dir_ + "/out.tran.meas.csv");
    // The header and the three .meas lines; a measurement that was not made keeps its row.
    ASSERT_EQ(meas.size(), 4u);
    EXPECT_EQ(meas[0], (std::vector<std::string>{"name", "value"}));
    EXPECT_EQ(meas[1][0], "rise");
    EXPECT_NEAR(std::stod(meas[1][1]), rise, 1e-9); // printed to seven digits, written to all
    // Looked for in the text because csv() drops the empty cell after the comma.
    EXPECT_NE(read_file(dir_ + "/out.tran.meas.csv").find("\nnever,\n"), std::string::npos); // no value
    // V(b) is measured though only V(a) is written.
    EXPECT_EQ(csv(dir_ + "/out.tran.csv")[0], (std::vector<std::string>{"time", "V(a)"}));

    const ProcessResult quiet = host({"-q", deck});
    ASSERT_EQ(quiet.exit_code, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
}

TEST_F(HostTest, MultiInstanceExampleHeatsBothJunctions)
{
    // The options stand after the netlist here, an order the command line has to accept too.
    const ProcessResult r = host({kExamples + "/multi_instance.cir", "-o", "m.csv"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Heatsink: 40 + 0.7 * (5 + 0.9 * 3); each junction adds its own heat times its resistance.
    const double hs = 40.0 + 0.7 * (5.0 + 2.7);
    // In numbers: the heatsink is at 40 + 0.7 * 7.7 = 45.39, so j1 is at 45.39 + 6 = 51.39 and j2
    // at 45.39 + 2.16 = 47.55.
    EXPECT_NEAR(table_value(r.out, "V(hs)"), hs, 1e-9);
    EXPECT_NEAR(table_value(r.out, "V(j1)"), hs + 1.2 * 5.0, 1e-9);
    EXPECT_NEAR(table_value(r.out, "V(j2)"), hs + 0.8 * 2.7, 1e-9);
    EXPECT_TRUE(exists(dir_ + "/m.tran.csv"));
}

// ---- outputs and notes ---------------------------------------------------------

TEST_F(HostTest, UnwritableOutputsFailBeforeTheSimulation)
{
    const std::string deck = write("rc.cir", "RC\nV1 a 0 1\nR1 a b 1k\nC1 b 0 1u\n.op\n.tran 10u 1m\n");
    const std::string one = write("op.cir", "divider\nV1 a 0 1\nR1 a b 1k\nR2 b 0 1k\n.op\n");
    // With two analyses the transient's file is out.tran.csv: a folder here.
    ASSERT_EQ(::mkdir((dir_ + "/out.tran.csv").c_str(), 0700), 0);
    // Three ways for an output to be unwritable: its folder is missing, a folder stands under the
    // tagged name, or the path itself is a folder. The second is found only if the check uses the
    // names made for each analysis and not the one given.
    struct Case {
        std::vector<std::string> args;
        std::string stderr_text;
    } cases[] = {
        {{"-o", dir_ + "/missing/x.csv", one},
         "ams-host: error: cannot write '" + dir_ + "/missing/x.csv': folder '" + dir_ +
             "/missing': No such file or directory\n"},
        {{"-o", "out.csv", deck}, "ams-host: error: cannot write 'out.tran.csv': it is a folder\n"},
        {{"-r", dir_, one}, "ams-host: error: cannot write '" + dir_ + "': it is a folder\n"},
    };
    for (const Case &c : cases) {
        const ProcessResult r = host(c.args);
        EXPECT_EQ(r.exit_code, 1) << c.args[1];
        EXPECT_EQ(r.err, c.stderr_text) << c.args[1];
        // Not even the operating point ran: its table would be on stdout.
        EXPECT_EQ(r.out, "") << c.args[1];
    }
    // out.op.csv could have been written, but one bad output stops the run before any file of the
    // set appears.
    EXPECT_FALSE(exists(dir_ + "/out.op.csv"));
}

TEST_F(HostTest, NotesGoToStderrOnceEachUnlessQuiet)
{
    // The negative resistor makes the divider 10 / (-5 + 10) = 2. Both .op and .dc use R1, so a
    // note given per analysis would show up twice and break the exact comparison of stderr.
    const std::string deck = write("neg.cir", "negative\nV1 a 0 1\nR1 a b -5\nR2 b 0 10\n.op\n.dc V1 0 1 1\n");
    const ProcessResult r = host({deck});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, deck + ":3:1: note: R1: negative resistance -5; simulated as written\n");
    EXPECT_NEAR(table_value(r.out, "V(b)"), 2.0, 1e-12);
    const ProcessResult quiet = host({"-q", deck});
    ASSERT_EQ(quiet.exit_code, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
}

// A temperature set, or stepped, where nothing depends on it is a note;
// with a resistor's TC1= it changes the result and needs none.
TEST_F(HostTest, ATemperatureNothingUsesIsANote)
{
    const std::string why = "no element depends on the temperature, so it changes nothing (resistors take TC1= and "
                            "TC2=)\n";
    const struct {
        const char *name, *body;
        std::string note;
    } cases[] = {
        {"set.cir", ".temp 80\nI1 0 a 1\nR1 a 0 1\n.op\n", ":2:7: note: temperature 80 degC: " + why},
        {"option.cir", ".options temp=60\nI1 0 a 1\nR1 a 0 1\n.op\n", ":2:15: note: temperature 60 degC: " + why},
        {"stepped.cir", "I1 0 a 1\nR1 a 0 1\n.step temp list 0 50\n.op\n", ":4:7: note: .step temp: " + why},
        {"used.cir", "I1 0 a 1\nR1 a 0 1 tc1=0.01\n.step temp list 0 50\n.op\n", ""},
    };
    for (const auto &c : cases) {
        const std::string deck = write(c.name, std::string("t\n") + c.body);
        const ProcessResult r = host({deck});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, c.note.empty() ? "" : deck + c.note) << c.name;
    }
}

// ---- output naming ----------------------------------------------------------------

TEST(OutputNaming, AnalysisNameGoesBeforeTheExtension)
{
    // The tag goes before the last dot of the file name itself: a dot in a folder name does not
    // count, nor does one that begins the name, so "dir.v2/out" and ".hidden" get the tag at the
    // end.
    struct Case {
        const char *path, *tag, *expected;
    } cases[] = {
        {"out.csv", "tran", "out.tran.csv"},       {"dir.v2/out", "ac", "dir.v2/out.ac"},
        {"a/b/res.raw", "op", "a/b/res.op.raw"},   {".hidden", "dc", ".hidden.dc"},
        {"x.tar.csv", "tran2", "x.tar.tran2.csv"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ams::path_for_analysis(c.path, c.tag), c.expected) << c.path;

    // Element 0 keeps the kind it is constructed with, which has to give the tag "op".
    std::vector<ams::Analysis> analyses(5);
    analyses[1].kind = ams::Analysis::Kind::Tran;
    analyses[2].kind = ams::Analysis::Kind::Ac;
    analyses[3].kind = ams::Analysis::Kind::Tran;
    analyses[4].kind = ams::Analysis::Kind::Dc;
    // The first analysis of a kind has the plain tag and a second one gets the number 2, so two
    // transients do not write to the same file.
    EXPECT_EQ(ams::analysis_tags(analyses), (std::vector<std::string>{"op", "tran", "ac", "tran2", "dc"}));
}

TEST(CliOptions, ValuesInEitherFormAndRepeatedModelFolders)
{
    // parse_cli gets the arguments without the program name. --models adds a folder at each use,
    // in order, and the upper-case .SVG shows that the case of a plot's extension does not matter.
    ams::Expected<ams::CliOptions> o =
        ams::parse_cli({"--models", "a", "--models=b", "-o", "x.csv", "--plot=p.SVG", "-r", "y.raw", "-q", "n.cir"});
    // Fatal, because the checks below reach into the value, which is there only if parsing
    // succeeded.
    ASSERT_TRUE(o) << o.error().message;
    EXPECT_EQ(o->model_dirs, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(o->csv_path, "x.csv");
    EXPECT_EQ(o->raw_path, "y.raw");
    EXPECT_EQ(o->plot_path, "p.SVG");
    EXPECT_TRUE(o->quiet);
    EXPECT_EQ(o->netlist, "n.cir");
    // After "--" a name that starts with '-' is the netlist.
    o = ams::parse_cli({"--", "-odd.cir"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->netlist, "-odd.cir");
}

} // namespace
