// Studies through ams-host end to end: a stepped deck against separate runs
// of the same deck with the values written in, a tolerance study the same
// for any number of jobs and as merged shards, failing and crashing points,
// a study stopped half-way, and the mistakes a user can make.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run_process.h"
#include "crash_ending.h"
#include "temp_dir.h"

namespace {

using ams_test::kCrashEnding;

using ams_test::ProcessResult;
using ams_test::read_file;
using ams_test::run_process;

// Both paths are macros the build has to supply as string literals. kHost is put in front of the
// arguments by host(), and the stopped-study test hands it to execl directly.
const std::string kHost = AMS_HOST_PATH;
const std::string kBrokenPlugins = AMS_BROKEN_PLUGIN_DIR;

// Splits at newlines and drops them. A final newline adds no empty line, so "a\nb\n" gives two
// entries and an empty text gives none; the row counts in the tests below rely on that.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

// The plots of a raw file, each from its "Title:" line on.
std::vector<std::string> raw_plots(const std::string &text)
{
    std::vector<std::string> plots;
    // The search for the next plot wants a newline before "Title: ", so the same words inside a
    // line do not cut a plot in two. In "Title: a\nTitle: b\n" the next match is at 8: the first
    // plot is the 9 characters up to and including the newline, and the second starts at 9.
    for (size_t at = text.find("Title: "); at != std::string::npos;) {
        const size_t next = text.find("\nTitle: ", at);
        plots.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next + 1 - at));
        // After the last plot at becomes npos, which is what ends the loop.
        at = next == std::string::npos ? next : next + 1;
    }
    return plots;
}

// A Cauer ladder from a junction to ambient, the text of which each test
// completes with its own parameters and commands.
const char *const kLadder = "Cauer ladder\n"
                            "Vpw pw 0 DC 10 AC 1 PWL(0 0 0.1 0 0.12 10 3 10)\n"
                            "Vamb amb 0 DC 25\n"
                            "N1 amb j IDEAL-Q_TO_HEAT_FLOW K={k} q=V(pw)\n"
                            "Rjc j c {rjc}\nCj j 0 0.1\nRcs c hs 1\nCc c 0 1\nRsa hs amb {rsa}\nChs hs 0 5\n"
                            ".print V(j) V(hs) N1.through\n";

// Gives each test its own temporary directory. The program runs in it, so relative names on a
// command line, such as "s.csv", are the files that file("s.csv") finds, and no test sees the
// output of another.
class StudyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test framework skip the test's body, so no test runs
        // without its directory.
        ASSERT_TRUE(tmp_.ok());
        dir_ = tmp_.path();
        // Raw files dated alike, so that they compare byte for byte.
        ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    }
    // The variable belongs to the whole test process and is inherited by the programs it starts,
    // so it is taken away again before tests of other fixtures run.
    void TearDown() override { ::unsetenv("SOURCE_DATE_EPOCH"); }

    std::string write(const std::string &name, const std::string &text) { return tmp_.write(name, text); }
    std::string file(const std::string &name) const { return tmp_.file(name); }
    ProcessResult host(std::vector<std::string> args)
    {
        // args is taken by value, so the program's path can go in front without touching the
        // caller's list.
        args.insert(args.begin(), kHost);
        return run_process(args, dir_);
    }

    ams_test::TempDir tmp_{"study_cli_test"};
    std::string dir_;
};

TEST_F(StudyTest, NestedStepMatchesSeparateRunsPointByPoint)
{
    // The ladder refers to {rsa}, but body leaves it without a value: the study and each single
    // run add their own .param line. Everything else is shared text, so a difference in the
    // results can only come from how the points are stepped.
    const std::string body = std::string(kLadder) + ".param k=0.8 rjc=0.5\n.op\n.ac dec 5 0.01 10\n.tran 0.05 2\n";
    // Three values of rsa times two of Vamb make six points, with Vamb, the last step, varying
    // fastest. The rsa=2 and the 25 of Vamb in the deck are only starting values, which the steps
    // replace.
    const std::string study = write("study.cir", body + ".param rsa=2\n.step param rsa 1 3 1\n.step Vamb list 20 45\n");
    ProcessResult r = host({"-q", "-o", "s.csv", "-r", "s.raw", study});
    ASSERT_EQ(r.exit_code, 0) << r.err;

    const char *const tags[] = {"op", "ac", "tran"};
    std::map<std::string, std::vector<std::string>> study_rows, study_plots;
    for (const char *tag : tags) {
        // With several analyses in a deck, the analysis name goes in before the extension: "s.csv"
        // becomes s.op.csv, s.ac.csv and s.tran.csv, and the raw file likewise.
        study_rows[tag] = lines_of(read_file(file(std::string("s.") + tag + ".csv")));
        study_plots[tag] = raw_plots(read_file(file(std::string("s.") + tag + ".raw")));
        ASSERT_EQ(study_plots[tag].size(), 6u) << tag;
        ASSERT_FALSE(study_rows[tag].empty());
        // rfind with position 0 can match only at the very start, so this is a test for a prefix.
        // The same form is used throughout these tests.
        EXPECT_EQ(study_rows[tag][0].rfind("rsa,Vamb,", 0), 0u) << study_rows[tag][0];
    }
    // Counts along with the two loops, which are nested as the .step lines are, so it is also the
    // index of the point's plot in the study's raw file. Swapping the loops would compare the
    // wrong plots.
    size_t point = 0;
    for (const char *rsa : {"1", "2", "3"}) {
        for (const char *vamb : {"20", "45"}) {
            SCOPED_TRACE(std::string("rsa=") + rsa + " Vamb=" + vamb);
            std::string single = body + ".param rsa=" + rsa + "\n";
            // 16 is the length of "Vamb amb 0 DC 25". The value is written into the source's own
            // line, so the single run involves no stepping at all.
            single.replace(single.find("Vamb amb 0 DC 25"), 16, std::string("Vamb amb 0 DC ") + vamb);
            r = host({"-q", "-o", "p.csv", "-r", "p.raw", write("single.cir", single)});
            ASSERT_EQ(r.exit_code, 0) << r.err;
            // The leading columns of this point's rows, for example "1,20,". The closing comma
            // keeps a value from matching a longer one that begins with the same digits.
            const std::string lead = std::string(rsa) + "," + vamb + ",";
            for (const char *tag : tags) {
                const std::vector<std::string> rows = lines_of(read_file(file(std::string("p.") + tag + ".csv")));
                std::vector<std::string> mine;
                for (const std::string &row : study_rows[tag])
                    if (row.rfind(lead, 0) == 0)
                        mine.push_back(row.substr(lead.size()));
                // The single run has a header row besides its data. Checking the count first also
                // keeps rows[i + 1] below within range.
                ASSERT_EQ(mine.size() + 1, rows.size()) << tag;
                // 9 is the length of "rsa,Vamb,": without the step columns the header has to be
                // that of a plain run.
                EXPECT_EQ(study_rows[tag][0].substr(9), rows[0]) << tag;
                for (size_t i = 0; i < mine.size(); ++i)
                    ASSERT_EQ(mine[i], rows[i + 1]) << tag << " row " << i;
                // The plot is the single run's, named with the point's values.
                std::string plot = read_file(file(std::string("p.") + tag + ".raw"));
                // Finds the end of the "Plotname: " line, so that " (rsa=1 Vamb=20)" is added to
                // the name and the rest of the plot is compared byte for byte.
                const size_t name_end = plot.find('\n', plot.find("Plotname: "));
                plot.insert(name_end, std::string(" (rsa=") + rsa + " Vamb=" + vamb + ")");
                EXPECT_EQ(study_plots[tag][point], plot) << tag;
            }
            ++point;
        }
    }
}

const char *const kTolerance = ".options seed=2024\n"
                               ".param k=limit(0.8, 0.05) rjc=gauss(0.5, 0.1, 3) rsa=unif(2, 0.05)\n"
                               ".op\n.tran 0.1 1\n"
                               ".meas tran tjmax MAX V(j)\n.meas tran hot WHEN V(j)=1e6\n";

TEST_F(StudyTest, ToleranceStudyIsTheSameForAnyJobsAndAsMergedShards)
{
    const std::string deck = write("mc.cir", std::string(kLadder) + kTolerance + ".step param run 1 30 1\n");
    // Run without -q, because the notes on its standard error are examined below. Its files are
    // the reference for the eight-job run and for the merged shards.
    ProcessResult one = host({"-j", "1", "-o", "j1.csv", "-r", "j1.raw", deck});
    ASSERT_EQ(one.exit_code, 0) << one.err;
    ProcessResult eight = host({"-q", "-j", "8", "-o", "j8.csv", "-r", "j8.raw", deck});
    ASSERT_EQ(eight.exit_code, 0) << eight.err;
    const char *const files[] = {".op.csv", ".tran.csv", ".tran.meas.csv", ".op.raw", ".tran.raw"};
    for (const char *f : files)
        EXPECT_EQ(read_file(file(std::string("j1") + f)), read_file(file(std::string("j8") + f))) << f;
    EXPECT_EQ(one.out, eight.out);
    const std::vector<std::string> op = lines_of(read_file(file("j1.op.csv")));
    // A header and 30 runs, which makes op[n] the row of run n.
    ASSERT_EQ(op.size(), 31u);
    // substr(2) takes off "1," and "2,". With the run numbers left in, the rows would differ even
    // if both runs had drawn the same values.
    EXPECT_NE(op[1].substr(2), op[2].substr(2)) << "the runs draw different values";
    // A row of measurements per run; one that is never made stays empty.
    const std::vector<std::string> meas = lines_of(read_file(file("j1.tran.meas.csv")));
    ASSERT_EQ(meas.size(), 31u);
    EXPECT_EQ(meas[0], "run,tjmax,hot");
    EXPECT_EQ(meas[5].rfind("5,", 0), 0u);
    // hot is the last column, so a row that ends in a comma has that cell empty.
    EXPECT_EQ(meas[5].back(), ',');
    // Its note comes once, at the first point, then once more with a count.
    EXPECT_NE(one.err.find("note: point 1 of 30 (run=1): measurement hot not made: "), std::string::npos) << one.err;
    EXPECT_EQ(one.err.find("point 5 of 30"), std::string::npos) << one.err;
    // The first point's note was printed in full, which leaves 30 - 1 = 29 for the count.
    EXPECT_NE(one.err.find(": note: measurement hot not made: V(j) never crosses 1e+06 (the same at 29 more points)\n"),
              std::string::npos)
        << one.err;

    // The same study as three shards run by GNU parallel, then merged.
    if (!ams_test::program_on_path("parallel"))
        GTEST_SKIP() << "GNU parallel is not installed (scripts/install-deps.sh installs it)";
    // GNU parallel puts 1, 2 and 3 in place of {}, giving one process per shard, and "now,fail=1"
    // ends them all as soon as one fails. Without --part each shard names its own file after the
    // deck, as in mc.part-1-of-3.
    ProcessResult shards = run_process(
        {"parallel", "--halt", "now,fail=1", kHost, "-q", "-j", "2", "--shard", "{}/3", deck, ":::", "1", "2", "3"},
        dir_);
    ASSERT_EQ(shards.exit_code, 0) << shards.err;
    // The parts are named out of order on purpose: the merge has to put the points back in study
    // order for its files to equal those of the one-job run.
    ProcessResult merged =
        host({"merge", "-q", "-o", "m.csv", "-r", "m.raw", "mc.part-3-of-3", "mc.part-1-of-3", "mc.part-2-of-3"});
    ASSERT_EQ(merged.exit_code, 0) << merged.err;
    for (const char *f : files)
        EXPECT_EQ(read_file(file(std::string("j1") + f)), read_file(file(std::string("m") + f))) << f;
    EXPECT_EQ(merged.out, one.out);
    // Without files, the merge prints the tables the study prints.
    ProcessResult table = host({"merge", "mc.part-1-of-3", "mc.part-2-of-3", "mc.part-3-of-3"});
    ProcessResult study_table = host({"-q", deck});
    EXPECT_EQ(table.exit_code, 0) << table.err;
    EXPECT_EQ(table.out, study_table.out);

    // Run 17 alone draws what it drew among the others.
    const std::string alone = write("alone.cir", std::string(kLadder) + kTolerance + ".step param run 17 17 1\n");
    ProcessResult r = host({"-q", "-o", "alone.csv", alone});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The whole row is compared, run number included, so a draw may depend on the seed and the
    // run's number but not on how many runs came before it. at(1) throws if the file has no data
    // row, where [1] would read past the end.
    EXPECT_EQ(lines_of(read_file(file("alone.op.csv"))).at(1), op[17]);
}

TEST_F(StudyTest, FailingPointsAreReportedAndTheStudyGoesOn)
{
    // r=1 makes R1 -1 ohm against R2's 1: a singular matrix; r=2 divides by zero.
    const std::string deck = write("fail.cir", "failing points\n.param r=1\nV1 in 0 DC 10\nR1 in a {1/(r-2)}\n"
                                               "R2 a 0 {r}\n.step param r list 1 2 3 4\n.op\n.dc V1 0 1 1\n");
    // With r=3 the resistors are 1 and 3 ohm and with r=4 they are 0.5 and 4, so the last two
    // points work. They come after the two that fail, which shows that the study does not end at
    // the first error.
    ProcessResult r = host({"-o", "f.csv", "-r", "f.raw", deck});
    EXPECT_EQ(r.exit_code, 1);
    const std::vector<std::string> err = lines_of(r.err);
    // Compares whole lines, so extra text before or after a message counts as a difference. The
    // order of the lines is left open, as points may finish in any order.
    auto said = [&](const std::string &line) { return std::find(err.begin(), err.end(), line) != err.end(); };
    EXPECT_TRUE(said(deck + ":7:1: error: point 1 of 4 (r=1): operating point: singular matrix at node a")) << r.err;
    EXPECT_TRUE(said(deck + ":4:10: error: point 2 of 4 (r=2): the expression's value is not finite (division by "
                            "zero or overflow): '1/(r-2)'"))
        << r.err;
    EXPECT_TRUE(said("ams-host: error: 2 of 4 points failed: 1, 2")) << r.err;
    // The points that ran are all there.
    const std::vector<std::string> op = lines_of(read_file(file("f.op.csv")));
    // The header and the rows of points 3 and 4. Failed points leave no row, not even an empty
    // one, so a row has to be recognised by its step value and not by its position.
    ASSERT_EQ(op.size(), 3u) << read_file(file("f.op.csv"));
    EXPECT_EQ(op[1].rfind("3,", 0), 0u);
    EXPECT_EQ(op[2].rfind("4,", 0), 0u);
    EXPECT_EQ(raw_plots(read_file(file("f.dc.raw"))).size(), 2u);
    EXPECT_EQ(lines_of(r.out).size(), 4u) << r.out; // the operating points' table: title, header, two rows
}

TEST_F(StudyTest, ACrashingPlugInCostsItsPointOnly)
{
    // Points 1 and 3 are the same healthy deck on either side of the one with m=21. The third
    // shows that points are still run after a process has been lost.
    const std::string deck = write("crash.cir", "crash\nV1 a 0 1\nR1 a 0 1\nR2 t 0 1\n"
                                                "N1 t 0 FAULTY_PROBE mode={m} k=1 q=V(a)\n.param m=0\n"
                                                ".step param m list 0 21 0\n.op\n");
    ProcessResult r = host({"--models", kBrokenPlugins, "-o", "c.csv", deck});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(
        r.err.find(std::string("ams-host: error: point 2 of 3 (m=21): the process running it ") + kCrashEnding + "\n"),
        std::string::npos)
        << r.err;
    // This deck has a single analysis, so the file keeps the name given with -o. Its three lines
    // are the header, point 1 and point 3.
    EXPECT_EQ(lines_of(read_file(file("c.csv"))).size(), 3u);
}

// The CSV of a study cut into its points' blocks of rows, by the leading value.
std::vector<std::string> csv_blocks(const std::string &text)
{
    // A new block starts where the first column changes, so the header, whose first column is a
    // name, is a block of its own. Rows led by ts, 0.001, 0.001 and 0.002 give three blocks.
    // Neighbouring points with an equal first value would run together, so use this on studies
    // whose first step differs from point to point.
    std::vector<std::string> blocks;
    std::string key;
    for (const std::string &row : lines_of(text)) {
        const std::string lead = row.substr(0, row.find(','));
        if (blocks.empty() || lead != key)
            blocks.emplace_back();
        key = lead;
        blocks.back() += row + "\n";
    }
    return blocks;
}

// A tstep of 1 ns makes point 2 a billion steps long: it fails when its
// time is up, and the points on either side are written whole.
TEST_F(StudyTest, APointPastTheTimeoutFailsAndTheStudyGoesOn)
{
    const std::string deck = write("slow.cir", "slow point\nV1 in 0 PULSE(0 1 0 1u 1u 1m 2m)\nR1 in out 1k\n"
                                               "C1 out 0 1u\n.param ts=1m\n.step param ts list 1m 1n 2m\n"
                                               ".tran {ts} 1\n");
    // The limit of half a second is per point. It has to leave room for points 1 and 3, which are
    // expected to finish, on a slow machine too.
    ProcessResult r = host({"-j", "2", "--point-timeout", "0.5", "-o", "s.csv", deck});
    EXPECT_EQ(r.exit_code, 1);
    // The whole of standard error is compared. Without -q it includes the line about the file
    // written, which stands between the failed point and the closing count.
    EXPECT_EQ(r.err, "ams-host: error: point 2 of 3 (ts=1e-09): it ran longer than the point timeout (0.5 s) and was "
                     "stopped\nams-host: wrote s.csv\nams-host: error: 1 of 3 points failed: 2\n");
    const std::vector<std::string> blocks = csv_blocks(read_file(file("s.csv")));
    ASSERT_EQ(blocks.size(), 3u); // the header, then points 1 and 3
    EXPECT_EQ(blocks[1].rfind("0.001,", 0), 0u);
    EXPECT_EQ(blocks[2].rfind("0.002,", 0), 0u);
    // A block cut short would have fewer rows than the other.
    EXPECT_EQ(lines_of(blocks[1]).size(), lines_of(blocks[2]).size());
}

TEST_F(StudyTest, AStoppedStudyLeavesValidFilesOfThePointsThatFinished)
{
    // The deck has to be slow enough to be caught half-way: a ladder of 300 nodes, run for the 101
    // values of rs from 1 to 2 in steps of 0.01. If it ever gets too quick, the check that cut has
    // fewer blocks than full fails.
    std::string deck =
        "ladder\n.param rs=1\nVpw pw 0 PULSE(0 10 1m 1u 1u 5m 20m)\nN1 0 n1 IDEAL-Q_TO_HEAT_FLOW K=1 q=V(pw)\n";
    for (int i = 1; i < 300; ++i)
        deck += "R" + std::to_string(i) + " n" + std::to_string(i) + " n" + std::to_string(i + 1) + " {rs}\nC" +
                std::to_string(i) + " n" + std::to_string(i) + " 0 1m\n";
    // R300 ties the last node to ground and so ends the chain, as the loop stops at the resistor
    // between n299 and n300.
    deck += "R300 n300 0 1\n.print V(n1) V(n2)\n.step param rs 1 2 0.01\n.tran 0.1m 40m 0 0.1m\n";
    const std::string path = write("long.cir", deck);
    // The uninterrupted run supplies the blocks and plots that every stopped run is compared with.
    ProcessResult whole = host({"-q", "-o", "whole.csv", "-r", "whole.raw", path});
    ASSERT_EQ(whole.exit_code, 0) << whole.err;

    // Ctrl-C reaches the whole terminal's process group; a scheduler may
    // signal the study alone.
    struct Case {
        int signal;
        bool group;
    } cases[] = {{SIGINT, true}, {SIGTERM, true}, {SIGTERM, false}};
    for (const Case &c : cases) {
        // The old cut.csv is removed before the fork. Otherwise the wait below would find the
        // blocks of the case before and send the signal before this study had written anything.
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.group ? " to the group" : " to the study"));
        ::unlink(file("cut.csv").c_str());
        // host() returns only when the program has ended, so this test forks for itself to have a
        // process id to signal meanwhile.
        const pid_t pid = ::fork();
        // The child becomes leader of a group of its own, so that a signal to -pid reaches the
        // study and its workers but not the test program. It leaves this block only through execl
        // or _exit and never goes on as a second copy of the tests.
        if (pid == 0) {
            ::setpgid(0, 0);
            // The directory is changed first, so that err.txt and the relative output names land
            // in the test's directory.
            if (::chdir(dir_.c_str()) != 0 || !std::freopen("err.txt", "w", stderr))
                ::_exit(126);
            ::execl(kHost.c_str(), kHost.c_str(), "-q", "-j", "2", "-o", "cut.csv", "-r", "cut.raw", path.c_str(),
                    static_cast<char *>(nullptr));
            ::_exit(127);
        }
        // A failed fork has to stop here: with pid at -1, the kill below would go to process 1 or
        // to every process that may be signalled.
        ASSERT_GT(pid, 0);
        // Stop it once a few points are in.
        for (int waited = 0; waited < 3000 && csv_blocks(read_file(file("cut.csv"))).size() < 4; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::kill(c.group ? -pid : pid, c.signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The study has to catch the signal and exit by itself. Had the signal killed it,
        // WIFEXITED would be false and there would be no exit status to read.
        ASSERT_TRUE(WIFEXITED(status));
        // The shell's convention: 130 for SIGINT, which is 2, and 143 for SIGTERM, which is 15.
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
        const std::string err = read_file(file("err.txt"));
        EXPECT_NE(err.find("ams-host: error: stopped by signal " + std::to_string(c.signal)), std::string::npos) << err;
        EXPECT_EQ(err.find("failed"), std::string::npos) << "a point stopped with the study is not a failure:\n" << err;

        // Every point it wrote is whole and as the full study has it, in order.
        const std::vector<std::string> full = csv_blocks(read_file(file("whole.csv")));
        const std::vector<std::string> cut = csv_blocks(read_file(file("cut.csv")));
        // The header and at least three points. The wait above went on until these were there, or
        // gave up after about three seconds.
        ASSERT_GE(cut.size(), 4u);
        ASSERT_LT(cut.size(), full.size()) << "the study finished before it was stopped";
        // One pass through both lists: at only moves forward, so each block has to be found at or
        // after the place of the one before. Blocks of full may be passed over, because with two
        // jobs a later point can finish while an earlier one is cut off.
        size_t at = 0;
        for (const std::string &block : cut) {
            while (at < full.size() && full[at] != block)
                ++at;
            ASSERT_LT(at, full.size()) << "a block of the stopped study is not the full study's:\n" << block;
        }
        const std::vector<std::string> full_plots = raw_plots(read_file(file("whole.raw")));
        const std::vector<std::string> cut_plots = raw_plots(read_file(file("cut.raw")));
        ASSERT_EQ(cut_plots.size(), cut.size() - 1); // the CSV's header is a block of its own
        at = 0;
        for (const std::string &plot : cut_plots) {
            while (at < full_plots.size() && full_plots[at] != plot)
                ++at;
            ASSERT_LT(at, full_plots.size()) << "a plot of the stopped study is not the full study's";
        }
    }
}

TEST_F(StudyTest, MergeChecksItsParts)
{
    // Seven points in three shards: the first holds 1, 4 and 7, the second 2 and 5, the third 3
    // and 6. That is why leaving out the second part leaves points 2 and 5 missing.
    const std::string deck = write("mc.cir", std::string(kLadder) + kTolerance + ".step param run 1 7 1\n");
    // Differs from deck only in having an eighth run, which is enough to make it another study.
    const std::string other = write("other.cir", std::string(kLadder) + kTolerance + ".step param run 1 8 1\n");
    for (const char *k : {"1", "2", "3"})
        ASSERT_EQ(host({"-q", "--shard", std::string(k) + "/3", deck}).exit_code, 0);
    // The same deck cut into two shards instead of three. Such a part cannot be merged with the
    // others, since its points are shared out differently.
    ASSERT_EQ(host({"-q", "--shard", "1/2", "--part", "two.part", deck}).exit_code, 0);
    ASSERT_EQ(host({"-q", "--shard", "2/3", "--part", "other.part", other}).exit_code, 0);
    const std::string junk = write("junk.part", "not a part\n");

    ProcessResult r = host({"merge", "-o", "m.csv", "mc.part-1-of-3", "mc.part-3-of-3"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("ams-host: error: shard 2 of 3 of '" + deck + "' is not among the parts\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("ams-host: error: 2 of 7 points are missing: 2, 5\n"), std::string::npos) << r.err;
    // The header and five points: an incomplete merge exits with 1 but still writes what it has.
    EXPECT_EQ(lines_of(read_file(file("m.op.csv"))).size(), 6u) << "the points that are there are written";

    struct Case {
        std::vector<std::string> parts;
        std::string error;
    } cases[] = {
        {{"mc.part-1-of-3", "other.part"},
         "'other.part' is a part of another study than 'mc.part-1-of-3' (another deck, other steps, or another "
         "number of shards)"},
        {{"mc.part-1-of-3", "two.part"},
         "'two.part' is a part of another study than 'mc.part-1-of-3' (another deck, other steps, or another number "
         "of shards)"},
        {{"mc.part-1-of-3", "mc.part-1-of-3"}, "'mc.part-1-of-3' and 'mc.part-1-of-3' are both shard 1 of 3"},
        {{"junk.part"}, "'junk.part' is not a part file of an ams-host study"},
        {{"absent.part"}, "cannot read 'absent.part': No such file or directory"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args{"merge"};
        args.insert(args.end(), c.parts.begin(), c.parts.end());
        r = host(args);
        EXPECT_EQ(r.exit_code, 1) << c.error;
        // An exact match, so a refused merge prints its one error and nothing about missing shards
        // or points.
        EXPECT_EQ(r.err, "ams-host: error: " + c.error + "\n");
    }
}

// A stepped parameter that changes nothing is a note: one no expression
// uses, one a subcircuit's default hides; none when the instance passes it
// on, for the run number of tolerance draws, or when a behavioural
// expression reads it.
TEST_F(StudyTest, StepsThatChangeNothingAreNoted)
{
    const std::string pkg = ".subckt pkg a params: r=5\nR1 a 0 {r}\n.ends\nI1 0 a 1\n";
    const struct {
        const char *name;
        // note starts after the deck's path, which is known only once the file is written. DECK
        // marks where the path appears a second time, and an empty note means that standard error
        // has to be empty.
        std::string body, note;
    } cases[] = {
        {"unused.cir", "I1 0 a 1\nR1 a 0 2\n.step param r list 1 2 3\n",
         ":5:13: note: stepped parameter r is used by no expression, so every point is the same\n"},
        {"hidden.cir", pkg + "X1 a pkg\n.step param r list 1 2\n",
         ":8:13: note: stepped parameter r is hidden by a subcircuit default of the same name at DECK:3:23 (pass it "
         "on the instance, r={r})\n"},
        {"passed.cir", pkg + "X1 a pkg r={r}\n.step param r list 1 2\n", ""},
        {"draws.cir", "I1 0 a 1\nR1 a 0 {gauss(2, 0.1, 3)}\n.step param run 1 3 1\n", ""},
        {"behavioural.cir", "I1 0 a 1\nR1 a 0 2\nB1 b 0 V={r*V(a)}\nR2 b 0 1\n.step param r list 1 2\n", ""},
    };
    for (const auto &c : cases) {
        const std::string deck = write(c.name, "t\n.param r=1\n" + c.body + ".op\n");
        const ProcessResult r = host({"-j", "1", deck});
        ASSERT_EQ(r.exit_code, 0) << c.name << ": " << r.err;
        std::string note = c.note.empty() ? "" : deck + c.note;
        if (const size_t at = note.find("DECK"); at != std::string::npos)
            note.replace(at, 4, deck);
        EXPECT_EQ(r.err, note) << c.name;
    }
}

// Without files, a study too long for a terminal prints each point's
// summary, as a single long run does; a short one prints its rows.
TEST_F(StudyTest, ALongStudyWithoutFilesPrintsASummary)
{
    const std::string body = "V1 in 0 PULSE(0 1 0 1u 1u 1m 2m)\nR1 in out {r}\nC1 out 0 1u\n.param r=1k\n"
                             ".step param r list 1k 2k\n.print V(out)\n";
    // Output every 1 us over 20 ms makes thousands of rows for each of the two points.
    const ProcessResult r = host({"-q", write("long.cir", "t\n" + body + ".tran 1u 20m 0 1u\n")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 5u) << r.out;
    // The first word is the row count, which is left open. The check is that the rest of the
    // message starts at the first space, directly after it.
    EXPECT_EQ(lines[0].rfind(" rows in 2 points, too many to print;"), lines[0].find(' ')) << lines[0];
    // 14 characters cover the indent, the value of r, the gap and the signal's name. The figures
    // that follow are not compared.
    EXPECT_EQ(lines[2].substr(0, 14), "  1000  V(out)");
    EXPECT_EQ(lines[3].substr(0, 14), "  2000  V(out)");
    EXPECT_EQ(lines[4], "(-o FILE.csv or -r FILE.raw writes every point)");

    const ProcessResult s = host({"-q", write("short.cir", "t\n" + body + ".tran 1m 20m\n")});
    ASSERT_EQ(s.exit_code, 0) << s.err;
    EXPECT_EQ(s.out.find("too many"), std::string::npos);
    // Two points of 20 ms printed every 1 ms give at least 20 rows each, plus headings.
    EXPECT_GT(lines_of(s.out).size(), 40u);
}

TEST_F(StudyTest, MistakesAreReportedOnce)
{
    const std::string deck = write("mc.cir", std::string(kLadder) + kTolerance + ".step param run 1 4 1\n");
    // A mistake in the deck fails every point alike: it is the deck's, told once.
    const std::string typo = write("typo.cir", std::string(kLadder) + kTolerance + "Q1 a b c\n.step param run 1 4 1\n");
    const std::string no_source = write("nosrc.cir", std::string(kLadder) + kTolerance + ".step Vnone list 1 2\n");
    const std::string swept =
        write("swept.cir", std::string(kLadder) + kTolerance + ".dc Vamb 0 1 1\n.step Vamb list 1 2\n");
    // Exit code 2 stands for a mistake on the command line and 1 for one in the deck. No a.part
    // exists, so the merge cases that name it also show that options are checked before part files
    // are opened.
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string err;
    } cases[] = {
        {{"--shard", "0/3", deck},
         2,
         "ams-host: error: --shard wants K/N with 1 <= K <= N, e.g. --shard 2/8; got '0/3'\n"},
        {{"--shard", "1/3", "-o", "x.csv", deck},
         2,
         "ams-host: error: --shard writes a part file; give -o, -r and --plot to 'ams-host merge'\n"},
        {{"--part", "x.part", deck}, 2, "ams-host: error: --part goes with --shard\n"},
        {{"-j", "0", deck}, 2, "ams-host: error: -j wants a whole number of jobs from 1 to 999999; got '0'\n"},
        {{"--jobs=x", deck}, 2, "ams-host: error: -j wants a whole number of jobs from 1 to 999999; got 'x'\n"},
        {{"merge"}, 2, "ams-host: error: no part files given (see ams-host merge --help)\n"},
        {{"merge", "--plot", "x.jpg", "a.part"}, 2, "ams-host: error: --plot file 'x.jpg' must end in .png or .svg\n"},
        {{"merge", "--frob", "a.part"}, 2, "ams-host: error: unknown option '--frob' (see ams-host merge --help)\n"},
        {{typo}, 1, typo + ":18:1: error: unsupported element type: 'Q1'\n"},
        {{no_source}, 1, no_source + ":18:7: error: unknown V or I source in .step: 'Vnone'\n"},
        {{swept}, 1, swept + ":19:7: error: swept by .dc, so it cannot be stepped too: 'Vamb'\n"},
    };
    for (const Case &c : cases) {
        const ProcessResult r = host(c.args);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.err;
        // Comparing all of standard error is what proves "once": the same message repeated for
        // each of the four runs would not match.
        EXPECT_EQ(r.err, c.err);
    }
}

} // namespace
