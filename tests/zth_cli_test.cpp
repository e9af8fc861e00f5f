// ams-host zth end to end: a datasheet's Foster table through the Cauer
// ladder and its subcircuit into a deck and back, every command's CSV and
// picture, and the command line's mistakes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "run_process.h"
#include "temp_dir.h"
#include "thermal/network_files.h"

namespace {

using ams_test::ProcessResult;
using ams_test::read_file;

const std::string kHost = AMS_HOST_PATH;

// An empty file counts as absent, so a picture that was opened but never drawn fails the check.
bool exists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

class ZthCli : public ::testing::Test {
protected:
    // A failed ASSERT here is fatal, so the test body is skipped rather than run without a
    // directory to write in.
    void SetUp() override { ASSERT_TRUE(tmp_.ok()); }
    // Takes the arguments by value because it puts the program and "zth" in front of them. The run
    // happens in the temporary directory, which is why the tests can pass bare names such as
    // terms.csv.
    ProcessResult zth(std::vector<std::string> args)
    {
        args.insert(args.begin(), {kHost, "zth"});
        return ams_test::run_process(args, tmp_.path());
    }
    std::string first_line(const std::string &name)
    {
        const std::string text = read_file(tmp_.file(name));
        return text.substr(0, text.find('\n'));
    }
    ams_test::TempDir tmp_{"zth_cli_test"};
};

TEST_F(ZthCli, DatasheetTableToCauerSubcircuitAndBack)
{
    tmp_.write("terms.csv", "R,tau\n0.2,1e-4\n0.5,1e-2\n1.0,0.3\n2.0,10\n");
    const bool plots = ams_test::program_on_path("gnuplot");
    // Adds --plot only where gnuplot is on the path; elsewhere the same commands still run and
    // their CSV is still checked.
    auto with_plot = [&](std::vector<std::string> args, const std::string &png) {
        if (plots)
            args.insert(args.end(), {"--plot", png});
        return args;
    };
    ProcessResult r = zth(
        with_plot({"cauer", "terms.csv", "--out", "stages.csv", "--subckt", "pkg.lib", "--name", "pkg"}, "cauer.png"));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(first_line("stages.csv"), "R,C");
    EXPECT_NE(read_file(tmp_.file("pkg.lib")).find(".subckt pkg in ref"), std::string::npos);

    r = zth({"foster", "stages.csv", "--out", "back.csv"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto back = ams::thermal::read_foster(tmp_.file("back.csv"));
    ASSERT_TRUE(back) << back.error().message;
    const double want[4][2] = {{0.2, 1e-4}, {0.5, 1e-2}, {1.0, 0.3}, {2.0, 10}};
    ASSERT_EQ(back->size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        // The bounds are relative, so the small terms are held as tightly as the large: 1e-4 may
        // be off by 1e-16, 10 by 1e-11.
        EXPECT_NEAR((*back)[i].r, want[i][0], 1e-12 * want[i][0]);
        EXPECT_NEAR((*back)[i].tau, want[i][1], 1e-12 * want[i][1]);
    }

    // The subcircuit on a heatsink in a deck; its Zth seen at the junction.
    tmp_.write("board.cir", "package on a heatsink\n.include pkg.lib\nX1 j hs pkg\nRhs hs 0 0.8\nChs hs 0 200\n");
    r = zth(with_plot({"step", "board.cir", "--power", "j=10", "--out", "zth.csv"}, "zth.png"));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(first_line("zth.csv"), "time,zth");
    auto curve = ams::thermal::read_curve(tmp_.file("zth.csv"));
    ASSERT_TRUE(curve) << curve.error().message;
    // The Foster resistances add up to 0.2 + 0.5 + 1.0 + 2.0 = 3.7. The heatsink's time constant
    // is 0.8 * 200 = 160, so the curve has to run well past that to come within 1e-6 of 4.5.
    EXPECT_NEAR(curve->zth.back(), 3.7 + 0.8, 1e-6); // package and heatsink in series at the end

    r = zth(with_plot({"fit", "zth.csv", "--out", "fit.csv"}, "fit.png"));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("5 terms"), std::string::npos) << r.out; // the package's four and the heatsink's
    EXPECT_EQ(first_line("fit.csv"), "R,tau");

    r = zth(with_plot({"structure", "zth.csv", "--out", "sf.csv"}, "sf.png"));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(first_line("sf.csv"), "R,C,K");
    // stages.csv holds a ladder, not a curve, and --kind says so; this run checks the exit status
    // alone.
    r = zth({"structure", "--kind", "cauer", "stages.csv"});
    ASSERT_EQ(r.exit_code, 0) << r.err;

    r = zth(with_plot({"pulse", "terms.csv", "--duty", "0.5,0.1", "--out", "pulse.csv"}, "pulse.png"));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(first_line("pulse.csv"), "tp,single,D=0.5,D=0.1");
    if (plots) {
        for (const char *png : {"cauer.png", "zth.png", "fit.png", "sf.png", "pulse.png"})
            EXPECT_TRUE(exists(tmp_.file(png))) << png;
    }
}

TEST_F(ZthCli, MistakesGiveOneLineAndTheirExitStatus)
{
    // One data row is enough for the runs that fail on their options, and too few for the last
    // case, where fit must reject the contents.
    tmp_.write("terms.csv", "R,tau\n1,1\n");
    // Status 2 marks a bad command line, 1 an input that can't be read or used. deck.cir is never
    // written, so its cases also show that the options are checked before the file is opened.
    const struct {
        std::vector<std::string> args;
        int status;
        const char *says;
    } cases[] = {
        {{}, 2, "no zth command"},
        {{"bake", "terms.csv"}, 2, "unknown zth command 'bake'"},
        {{"fit"}, 2, "takes one input file"},
        {{"step", "deck.cir"}, 2, "--power NODE=P"},
        {{"step", "deck.cir", "--power", "j=hot"}, 2, "not a number of watts"},
        {{"step", "deck.cir", "--power", "j=1", "--from", "1e-3"}, 2, "--from and --to together"},
        {{"fit", "terms.csv", "--subckt", "x.lib"}, 2, "--subckt belongs to"},
        {{"pulse", "terms.csv", "--plot", "p.pdf"}, 2, "must end in .png or .svg"},
        {{"fit", "terms.csv", "--bogus"}, 2, "unknown option '--bogus'"},
        {{"cauer", "missing.csv"}, 1, "cannot read 'missing.csv'"},
        {{"fit", "terms.csv"}, 1, "at least 3 points"},
    };
    for (const auto &c : cases) {
        ProcessResult r = zth(c.args);
        EXPECT_EQ(r.exit_code, c.status) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // Counting newlines catches a usage text or a second message printed along with the
        // expected one.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

} // namespace
