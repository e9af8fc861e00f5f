// Result writers: the raw file's header and value layout (and that ngspice
// loads it back), CSV quoting and precision, tables, and gnuplot plots.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/number_text.h"
#include "output/output.h"
#include "output/text_block.h"
#include "split_mix64.h"
#include "temp_dir.h"

namespace {

using ams::Results;
using ams_test::read_file;

Results transient()
{
    Results r;
    r.analysis = ams::Analysis::Kind::Tran;
    r.title = "rc step";
    r.scale_name = "time";
    r.signals = {{"V(out)", "V"}, {"I(v1)", "A"}, {"N1.through", ""}};
    r.scale = {0.0, 0.5e-3, 1e-3};
    r.real = {{0.0, -1e-3, 0.1}, {0.6321205588285577, -3.6787944117144233e-4, 1.0 / 3.0}, {1.0, 0.0, -2.5}};
    return r;
}

// The comma in the signal's name is deliberate input for the CSV tests, where it forces quoting.
// Only cplx is filled, in step with is_complex.
Results ac_sweep()
{
    Results r;
    r.analysis = ams::Analysis::Kind::Ac;
    r.title = "rc ac";
    r.scale_name = "frequency";
    r.is_complex = true;
    r.signals = {{"V(a,b)", "V"}};
    r.scale = {10.0, 100.0};
    r.cplx = {{{1.0, -0.5}}, {{0.1, -0.3}}};
    return r;
}

// A single point with no scale name. The scale still holds one value, and the tests below expect
// the writers to leave it out.
Results operating_point()
{
    Results r;
    r.analysis = ams::Analysis::Kind::Op;
    r.title = "divider";
    r.signals = {{"V(mid)", "V"}, {"I(v1)", "A"}};
    r.scale = {0.0};
    r.real = {{2.5, -0.00125}};
    return r;
}

// .dc V1 0 1 1 V2 0 1 1: V1 inside, V2 outside.
Results nested_sweep()
{
    Results r;
    r.analysis = ams::Analysis::Kind::Dc;
    r.title = "nested";
    r.scale_name = "V1";
    // A current source outside and a voltage source inside, so that the raw file has to give the
    // two sweep variables different types.
    r.outer_name = "I2";
    r.signals = {{"V(b)", "V"}};
    // The inner values start again for each outer value: point 2 is V1 = 0 with I2 = 1, and its
    // result is 0.25. Several tests look at that point because it is the first after the outer
    // source moves.
    r.scale = {0.0, 1.0, 0.0, 1.0};
    r.outer = {0.0, 0.0, 1.0, 1.0};
    r.real = {{0.0}, {0.5}, {0.25}, {0.75}};
    return r;
}

// GoogleTest builds a new fixture for each test, so each gets its own tmp_ and no test finds files
// left by another through dir_.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.ok());
        dir_ = tmp_.path();
    }
    // The namespace is needed: inside this class plain TempDir means the fixture itself.
    ams_test::TempDir tmp_{"writers_test"};
    std::string dir_;
};

// ---- raw --------------------------------------------------------------------

TEST(RawWriter, RealPlotLayout)
{
    std::ostringstream out;
    Results r = transient();
    // Scale and rows are cut together, since point p takes its values from both.
    r.scale.resize(2);
    r.real.resize(2);
    ams::write_raw(out, r, "Thu Jan 01 00:00:00  1970");
    // The scale counts as variable 0, which makes four variables of three signals. A point's
    // number stands before its first value, the others follow on lines of their own, and a blank
    // line ends the point. Numbers have 17 significant digits, enough to read the same double
    // back.
    EXPECT_EQ(out.str(), "Title: rc step\n"
                         "Date: Thu Jan 01 00:00:00  1970\n"
                         "Plotname: Transient Analysis\n"
                         "Flags: real\n"
                         "No. Variables: 4\n"
                         "No. Points: 2\n"
                         "Variables:\n"
                         "\t0\ttime\ttime\n"
                         "\t1\tV(out)\tvoltage\n"
                         "\t2\tI(v1)\tcurrent\n"
                         "\t3\tN1.through\tnotype\n"
                         "Values:\n"
                         " 0\t0.0000000000000000e+00\n"
                         "\t0.0000000000000000e+00\n"
                         "\t-1.0000000000000000e-03\n"
                         "\t1.0000000000000001e-01\n"
                         "\n"
                         " 1\t5.0000000000000001e-04\n"
                         "\t6.3212055882855767e-01\n"
                         "\t-3.6787944117144231e-04\n"
                         "\t3.3333333333333331e-01\n"
                         "\n");
}

TEST(RawWriter, ComplexPlotAndOperatingPoint)
{
    std::ostringstream ac;
    ams::write_raw(ac, ac_sweep(), "d");
    const std::string text = ac.str();
    EXPECT_NE(text.find("Plotname: AC Analysis\nFlags: complex\nNo. Variables: 2\nNo. Points: 2\n"), std::string::npos);
    EXPECT_NE(text.find("\t0\tfrequency\tfrequency\n\t1\tV(a,b)\tvoltage\n"), std::string::npos);
    // The scale of a complex plot is complex too, with a zero imaginary part.
    EXPECT_NE(text.find(" 1\t1.0000000000000000e+02,0.0000000000000000e+00\n"
                        "\t1.0000000000000001e-01,-2.9999999999999999e-01\n"),
              std::string::npos);

    // Without a scale the first signal moves up to index 0 and its value stands on the line with
    // the point number.
    std::ostringstream op;
    ams::write_raw(op, operating_point(), "d");
    EXPECT_NE(op.str().find("Plotname: Operating Point\nFlags: real\nNo. Variables: 2\nNo. Points: 1\n"
                            "Variables:\n\t0\tV(mid)\tvoltage\n\t1\tI(v1)\tcurrent\nValues:\n"
                            " 0\t2.5000000000000000e+00\n\t-1.2500000000000000e-03\n\n"),
              std::string::npos);

    // The same data as a DC sweep with a named scale. Nothing here states the scale's unit, yet I2
    // must be typed as a current, just as V1 is typed as a voltage in the nested sweep.
    Results sweep = operating_point();
    sweep.analysis = ams::Analysis::Kind::Dc;
    sweep.scale_name = "I2";
    std::ostringstream dc;
    ams::write_raw(dc, sweep, "d");
    EXPECT_NE(dc.str().find("Plotname: DC transfer characteristic\n"), std::string::npos);
    EXPECT_NE(dc.str().find("\t0\tI2\tcurrent\n"), std::string::npos);
}

TEST(RawWriter, NestedSweepAndThermalUnits)
{
    std::ostringstream dc;
    ams::write_raw(dc, nested_sweep(), "d");
    // The outer source is a variable of its own, typed by its kind.
    EXPECT_NE(dc.str().find("No. Variables: 3\nNo. Points: 4\nVariables:\n\t0\tV1\tvoltage\n\t1\tI2\tcurrent\n"
                            "\t2\tV(b)\tvoltage\nValues:\n"),
              std::string::npos)
        << dc.str();
    // Point 2 in the order of the variables: inner source 0, outer source 1, then V(b) at 0.25.
    EXPECT_NE(dc.str().find(" 2\t0.0000000000000000e+00\n\t1.0000000000000000e+00\n\t2.5000000000000000e-01\n"),
              std::string::npos)
        << dc.str();

    // The names still look like a voltage and a current, but the units K and W must decide the
    // types.
    Results thermal = operating_point();
    thermal.signals = {{"V(j)", "K"}, {"I(vamb)", "W"}};
    std::ostringstream op;
    ams::write_raw(op, thermal, "d");
    EXPECT_NE(op.str().find("\t0\tV(j)\ttemperature\n\t1\tI(vamb)\tpower\n"), std::string::npos) << op.str();
}

// The file must be something other tools read: ngspice loads it and prints
// the values it found.
TEST_F(TempDir, RawFileLoadsIntoNgspice)
{
    if (std::system("command -v ngspice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ngspice is not installed";
    const std::string tran = dir_ + "/tran.raw", ac = dir_ + "/ac.raw";
    ASSERT_TRUE(ams::write_raw_file(tran, transient()));
    Results sweep = ac_sweep();
    sweep.signals[0].name = "V(out)"; // ngspice reads v(a,b) as a difference, not a name
    ASSERT_TRUE(ams::write_raw_file(ac, sweep));
    const std::string deck = dir_ + "/load.cir";
    // Written as an analysis streams it: the count comes last, into room left for it.
    const std::string streamed = dir_ + "/streamed.raw";
    {
        // The inner braces end the sink's life before the file is read back below. The value is
        // tested first, then dereferenced twice: once for the result, once for the pointer it
        // holds.
        auto sink = ams::open_raw_file(streamed);
        ASSERT_TRUE(sink);
        ASSERT_TRUE(ams::replay(transient(), **sink));
    }
    // The blanks after the 3 are the unused part of the space reserved in the header. They are
    // compared exactly, as the count has to fit there without moving what follows.
    EXPECT_NE(read_file(streamed).find("\nNo. Points: 3                   \nVariables:\n"), std::string::npos)
        << read_file(streamed);
    // The stream is a temporary that closes at the end of this statement, so the deck is complete
    // on disk before ngspice starts. A load makes its plot the current one, so each print must
    // directly follow the load it belongs to. Indices count from 0: v(out)[2] is the third point.
    std::ofstream(deck) << "load test\n.control\nset numdgt=15\nload " << tran << "\nprint v(out)[2] i(v1)[1]\n"
                        << "load " << ac << "\nprint real(v(out))[1] imag(v(out))[1] frequency[1]\n"
                        << "load " << streamed << "\nlet streamed_points = length(time)\nprint streamed_points\n"
                        << ".endc\n.end\n";
    const std::string log = dir_ + "/log.txt";
    // ngspice's exit status says nothing here (no circuit to simulate); its printout does.
    std::system(("cd '" + dir_ + "' && ngspice -b load.cir >log.txt 2>&1").c_str());
    const std::string said = read_file(log);
    // Looks for "name = " in the printout. A missing name gives NaN, which fails any EXPECT_NEAR,
    // so a value that was not printed cannot pass.
    auto value_after = [&](const std::string &name) {
        const size_t at = said.find(name + " = ");
        if (at == std::string::npos)
            return std::nan("");
        // The 3 steps over " = " to the first character of the number.
        return std::strtod(said.c_str() + at + name.size() + 3, nullptr);
    };
    // ngspice prints 15 significant digits.
    EXPECT_NEAR(value_after("v(out)[2]"), 1.0, 1e-14) << said;
    // Each tolerance is one unit in the last of 15 printed digits: for 3.67879441171442e-4 that is
    // 1e-18, for 1.0 it is 1e-14.
    EXPECT_NEAR(value_after("i(v1)[1]"), -3.6787944117144233e-4, 1e-18) << said;
    EXPECT_NEAR(value_after("real(v(out))[1]"), 0.1, 1e-15) << said;
    EXPECT_NEAR(value_after("imag(v(out))[1]"), -0.3, 1e-15) << said;
    EXPECT_NEAR(value_after("frequency[1]"), 100.0, 1e-12) << said;
    EXPECT_EQ(value_after("streamed_points"), 3.0) << said;
}

TEST_F(TempDir, StudyRawFileLoadsAsOnePlotPerPoint)
{
    if (std::system("command -v ngspice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ngspice is not installed";
    const std::string raw = dir_ + "/study.raw";
    {
        // Both writers share this stream, so the second plot follows the first in one file. The
        // braces close it before ngspice reads it.
        std::ofstream out(raw, std::ios::binary);
        Results r = transient();
        ams::RawWriter first(out, "Thu Jan 01 00:00:00  1970", 3, "r=1 run=1");
        ASSERT_TRUE(ams::replay(r, first));
        // Changes the last V(out) from 1 to 7 after the first plot has been replayed, so that the
        // two plots can be told apart in the printout.
        r.real[2][0] = 7.0;
        ams::RawWriter second(out, "Thu Jan 01 00:00:00  1970", 3, "r=2 run=1");
        ASSERT_TRUE(ams::replay(r, second));
    }
    // A bare setplot lists the loaded plots with their titles, which is where the run labels are
    // looked for. ngspice numbers the plots in the order it loads them, hence tran1 and tran2.
    std::ofstream(dir_ + "/load.cir") << "load test\n.control\nload " << raw
                                      << "\nsetplot\nprint tran1.v(out)[2] tran2.v(out)[2]\n.endc\n.end\n";
    std::system(("cd '" + dir_ + "' && ngspice -b load.cir >log.txt 2>&1").c_str());
    const std::string said = read_file(dir_ + "/log.txt");
    EXPECT_NE(said.find("tran1\trc step (Transient Analysis (r=1 run=1))"), std::string::npos) << said;
    EXPECT_NE(said.find("tran2\trc step (Transient Analysis (r=2 run=1))"), std::string::npos) << said;
    EXPECT_NE(said.find("tran1.v(out)[2] = 1.000000e+00"), std::string::npos) << said;
    EXPECT_NE(said.find("tran2.v(out)[2] = 7.000000e+00"), std::string::npos) << said;
}

TEST(RawWriter, DateFromSourceDateEpoch)
{
    struct Case {
        const char *epoch; // null: unset
        // True where the text is a plain count of seconds that must give one known date; false
        // where the current time is expected instead.
        bool fixed;
    } cases[] = {{"1700000000", true}, {"0", true}, {"17e8", false}, {"-5", false}, {"", false}, {nullptr, false}};
    const char *saved = std::getenv("SOURCE_DATE_EPOCH");
    // Copied at once, because the setenv calls below may invalidate the text getenv points to. The
    // pointer is afterwards tested only for null, to tell an unset variable from an empty one.
    const std::string keep = saved ? saved : "";
    for (const Case &c : cases) {
        if (c.epoch)
            ::setenv("SOURCE_DATE_EPOCH", c.epoch, 1);
        else
            ::unsetenv("SOURCE_DATE_EPOCH");
        const std::string date = ams::raw_date();
        // 1700000000 seconds after the start of 1970 is 22:13:20 UTC on 14 November 2023. For the
        // current time only the length can be checked, which works because the layout has a fixed
        // width.
        if (c.fixed)
            EXPECT_EQ(date, std::string(c.epoch) == "0" ? "Thu Jan 01 00:00:00  1970" : "Tue Nov 14 22:13:20  2023");
        else
            EXPECT_EQ(date.size(), std::string("Thu Jan 01 00:00:00  1970").size()) << "now, for '" << c.epoch << "'";
    }
    if (saved)
        ::setenv("SOURCE_DATE_EPOCH", keep.c_str(), 1);
    else
        ::unsetenv("SOURCE_DATE_EPOCH");
}

// ---- numbers and blocks -------------------------------------------------------

std::string printf_text(const char *format, double v)
{
    // The two formats used here need at most 24 characters, as in -1.7976931348623157e+308.
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// Both forms against printf; the first few mismatches are told.
void expect_as_printf(double v, int &mismatches)
{
    char buf[ams::kNumberTextRoom];
    // The string copies the characters out, so the same buffer can serve for the second form.
    const std::string full(buf, ams::put_full_precision(buf, v));
    const std::string raw(buf, ams::put_raw_precision(buf, v));
    if (full != printf_text("%.17g", v) || raw != printf_text("%.16e", v)) {
        // Counts every mismatch but reports five: a systematic error would otherwise flood the log
        // with thousands of lines. The caller must check the count at the end.
        if (++mismatches <= 5)
            ADD_FAILURE() << std::hexfloat << v << ": " << full << " / " << raw << ", printf "
                          << printf_text("%.17g", v) << " / " << printf_text("%.16e", v);
    }
}

TEST(NumberText, WritesWhatPrintfWrites)
{
    // The forms' corners: %g's switch to exponents at 1e-5 and 1e17,
    // trailing zeros, rounding up into the next decade, the ends of the
    // range, zeros and non-finite values.
    const struct {
        double v;
        const char *full, *raw;
    } cases[] = {
        {0.1, "0.10000000000000001", "1.0000000000000001e-01"},
        {1e-5, "1.0000000000000001e-05", "1.0000000000000001e-05"},
        {1e-4, "0.0001", "1.0000000000000000e-04"},
        {1e16, "10000000000000000", "1.0000000000000000e+16"},
        {1e17, "1e+17", "1.0000000000000000e+17"},
        {123456789012345678.0, "1.2345678901234568e+17", "1.2345678901234568e+17"},
        {-2.5, "-2.5", "-2.5000000000000000e+00"},
        {99999999999999999.0, "1e+17", "1.0000000000000000e+17"},
        {5e-324, "4.9406564584124654e-324", "4.9406564584124654e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308", "1.7976931348623157e+308"},
        {0.0, "0", "0.0000000000000000e+00"},
        {-0.0, "-0", "-0.0000000000000000e+00"},
        {HUGE_VAL, "inf", "inf"},
        {-HUGE_VAL, "-inf", "-inf"},
    };
    // Expected texts are written out here instead of being taken from printf, so these corners are
    // pinned without relying on the C library.
    for (const auto &c : cases) {
        EXPECT_EQ(ams::full_precision(c.v), c.full);
        EXPECT_EQ(ams::raw_precision(c.v), c.raw);
    }
    EXPECT_EQ(ams::full_precision(std::nan("")), "nan");

    int mismatches = 0;
    // Any bit pattern: every exponent, subnormals among them.
    SplitMix64 bits{22};
    for (int i = 0; i < 200000; ++i) {
        // Copying random bits into a double spreads the values over the whole range of exponents;
        // scaling a random fraction would hardly ever reach the tiny ones. The seed is constant,
        // so a failure can be repeated.
        uint64_t b = bits.next();
        double v;
        std::memcpy(&v, &b, sizeof v);
        // Infinities and NaNs also turn up among the patterns. They are left to the fixed cases
        // above.
        if (std::isfinite(v))
            expect_as_printf(v, mismatches);
    }
    // Each power of ten and its neighbours, where the decade is guessed.
    for (int k = -323; k <= 308; ++k) {
        // Just below a power of ten the first guess at the exponent is easily one too high, and
        // just above it the digits start with a run of zeros. The neighbours are the closest
        // doubles on either side.
        const double p = std::pow(10.0, k);
        for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, HUGE_VAL)})
            expect_as_printf(v, mismatches);
    }
    // Exact ties at the 17th digit: 2^50 + n + 1/4 has 18 digits, the last a 5.
    for (int n = 0; n < 20000; ++n)
        for (double quarter : {0.25, 0.75})
            expect_as_printf(0x1p50 + n + quarter, mismatches);
    // The values a run writes: times on a grid, waveforms.
    for (int n = 1; n < 20000; ++n)
        for (double v : {n * 1e-6, n / 1024.0, std::sin(n * 1e-3), -std::exp(-n * 1e-3)})
            expect_as_printf(v, mismatches);
    // One check for all the loops above, including the mismatches that were counted without being
    // printed.
    EXPECT_EQ(mismatches, 0);
}

// Pieces as a writer sends them: single characters, and strings.
struct Piece {
    // True sends only text[0], as a character; false sends the whole text as a string. Single
    // pieces therefore hold exactly one character, so that the sizes add up.
    bool single;
    std::string text;
};

// Strings of 30 characters, and what is left, up to `bytes` in all.
void fill(std::vector<Piece> &pieces, size_t bytes)
{
    // For example 100 bytes become three pieces of 30 and one of 10, and 8190 bytes become 273
    // pieces with nothing left over.
    for (; bytes >= 30; bytes -= 30)
        pieces.push_back({false, std::string(30, 'x')});
    if (bytes)
        pieces.push_back({false, std::string(bytes, 'y')});
}

// The first piece after which the stream has failed; pieces.size() if none.
template <class Put>
size_t first_failure(std::ofstream &out, const std::vector<Piece> &pieces, Put put)
{
    // Works with either way of writing, as put decides how a piece is sent. The stream given must
    // be the one put ends up writing to, because its state is tested after each piece.
    for (size_t i = 0; i < pieces.size(); ++i) {
        put(pieces[i]);
        if (!out)
            return i;
    }
    return pieces.size();
}

// A file that may grow only so far fails its stream at the write that
// passes the limit: through a block, at the same piece as piece by piece,
// wherever the limit lies around the ends of the stream's buffer.
TEST_F(TempDir, BlocksGoWhereTheStreamWouldSendThem)
{
    const struct {
        const char *what;
        // With 8190 bytes in front, a one-character piece brings the total to 8191, the edge the
        // case names speak of.
        size_t before;             // bytes of strings first
        std::vector<Piece> pieces; // then these
    } cases[] = {
        {"a character fills the buffer's last byte", 8190, {{true, "c"}, {false, std::string(20, 's')}}},
        {"a string reaches the buffer's last byte", 8190, {{false, "s"}, {true, "c"}}},
        {"a character overflows a full buffer", 8190, {{true, "c"}, {true, "d"}, {true, "e"}}},
        {"a long string goes with what is buffered", 100, {{false, std::string(1500, 'l')}, {true, "c"}}},
        {"a string longer than a block", 5000, {{false, std::string(20000, 'l')}, {false, "s"}}},
    };
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default a write past the size limit raises SIGXFSZ, which ends the process. Ignored, it
    // lets the write fail with an error that the stream can record.
    void (*saved_signal)(int) = std::signal(SIGXFSZ, SIG_IGN);
    for (const auto &c : cases) {
        std::vector<Piece> pieces;
        // Offsets in bytes from the start of the file; the limits to try are placed around them.
        std::vector<size_t> offsets; // where the case's pieces start and end
        size_t size = 0;
        auto add = [&](const std::vector<Piece> &more) {
            for (const Piece &p : more)
                size += p.text.size();
            pieces.insert(pieces.end(), more.begin(), more.end());
        };
        fill(pieces, c.before);
        // fill() does not know about size, so its bytes are added by hand here and after the
        // padding below, while add() keeps its own count.
        size = c.before;
        for (int twice = 0; twice < 2; ++twice) { // in the first block and in another
            // In the first case the pieces are 21 bytes long, which gives the offsets 8190 and
            // 8211, and after 8190 bytes of padding 16401 and 16422.
            offsets.push_back(size);
            add(c.pieces);
            offsets.push_back(size);
            fill(pieces, 8190);
            size += 8190;
        }
        // The first limit is far beyond the data, for a run the limit does not disturb. Each
        // offset then adds 80 more, from 40 bytes before it to 39 after.
        std::vector<rlim_t> limits{rlim_t{1} << 40};
        for (size_t at : offsets)
            for (size_t limit = at > 40 ? at - 40 : 0; limit < at + 40; ++limit)
                limits.push_back(limit);
        for (rlim_t limit : limits) {
            struct rlimit capped = saved;
            // Only the soft limit is lowered. The hard limit stays as it was, since an
            // unprivileged process could not raise it again, and the soft one may not exceed it.
            capped.rlim_cur = std::min<rlim_t>(limit, saved.rlim_max);
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &capped), 0);
            std::ofstream direct(dir_ + "/direct", std::ios::binary);
            // The reference: the same pieces sent straight to a stream, to learn at which one it
            // fails under this limit.
            const size_t direct_fails = first_failure(direct, pieces, [&](const Piece &p) {
                if (p.single)
                    direct << p.text[0];
                else
                    direct << p.text;
            });
            std::ofstream blocked(dir_ + "/blocked", std::ios::binary);
            size_t blocked_fails;
            {
                // The block refers to the stream, so the braces end it before the stream is
                // closed.
                ams::TextBlock text(blocked);
                blocked_fails = first_failure(blocked, pieces, [&](const Piece &p) {
                    if (p.single)
                        text.put(p.text[0]);
                    else
                        text.put(p.text);
                });
            }
            // Both files are closed while the limit still holds, so the last buffered bytes meet
            // it too. It is lifted before the assertions, which may leave the test and need to
            // write their report.
            direct.close();
            blocked.close();
            ::setrlimit(RLIMIT_FSIZE, &saved);
            // Failing at the same piece is not enough: the bytes that reached the disk before the
            // failure must be the same as well.
            ASSERT_EQ(blocked_fails, direct_fails) << c.what << ", file size limit " << limit;
            ASSERT_EQ(read_file(dir_ + "/blocked"), read_file(dir_ + "/direct")) << c.what << ", limit " << limit;
        }
    }
    std::signal(SIGXFSZ, saved_signal);
}

TEST(CsvWriter, RowsOfARunThatStopsStayWritten)
{
    std::ostringstream out;
    {
        ams::CsvWriter writer(out);
        const Results r = transient();
        ASSERT_TRUE(writer.begin(r));
        ASSERT_TRUE(writer.add(r.scale[0], 0.0, r.real[0]));
    } // no end(): the analysis failed
    // The header and the one added row must be in the stream although nothing finished the table,
    // so a failed run still leaves its results to look at.
    EXPECT_EQ(out.str(), "time,V(out),I(v1),N1.through\n0,0,-0.001,0.10000000000000001\n");
}

// ---- csv --------------------------------------------------------------------

std::vector<std::string> split_csv_line(const std::string &line)
{
    // A small reader with one state, inside or outside quotes. Commas separate fields only outside
    // them, and the quotes themselves are dropped: a,"b,c" gives the two fields a and b,c.
    std::vector<std::string> fields;
    std::string f;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Must come before the test for a closing quote: two quotes in a row inside a quoted
            // field stand for one. The text "a""b" is read as a"b.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                f += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                f += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.push_back(f);
            f.clear();
        } else {
            f += c;
        }
    }
    // The last field has no comma after it. An empty line thus gives one empty field, and a comma
    // at the end gives an empty last one.
    fields.push_back(f);
    return fields;
}

std::vector<std::vector<std::string>> csv_rows(const Results &r)
{
    std::ostringstream out;
    ams::write_csv(out, r);
    std::istringstream in(out.str());
    std::vector<std::vector<std::string>> rows;
    // Lines are cut before quotes are looked at, so this serves only for names without line
    // breaks, as in the results built above.
    for (std::string line; std::getline(in, line);)
        rows.push_back(split_csv_line(line));
    return rows;
}

TEST(CsvWriter, RealSweepKeepsEveryBit)
{
    const Results r = transient();
    const auto rows = csv_rows(r);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"time", "V(out)", "I(v1)", "N1.through"}));
    for (size_t p = 0; p < r.scale.size(); ++p) {
        // Checked with ASSERT, because the lines below index into the row.
        ASSERT_EQ(rows[p + 1].size(), 4u);
        // Exact equality is intended: 17 significant digits are enough for strtod to give back the
        // same double.
        EXPECT_EQ(std::strtod(rows[p + 1][0].c_str(), nullptr), r.scale[p]);
        for (size_t s = 0; s < 3; ++s)
            EXPECT_EQ(std::strtod(rows[p + 1][s + 1].c_str(), nullptr), r.real[p][s]) << p << "," << s;
    }
}

TEST(CsvWriter, ComplexColumnsQuotedNamesAndOperatingPoint)
{
    const auto ac = csv_rows(ac_sweep());
    ASSERT_EQ(ac.size(), 3u);
    // A complex signal takes two columns. The comma of V(a,b) stays inside the field, so three
    // fields come back and not five.
    EXPECT_EQ(ac[0], (std::vector<std::string>{"frequency", "re(V(a,b))", "im(V(a,b))"}));
    EXPECT_EQ(ac[2], (std::vector<std::string>{"100", "0.10000000000000001", "-0.29999999999999999"}));

    std::ostringstream raw;
    ams::write_csv(raw, ac_sweep());
    // Checked on the text itself, because the reader above drops quotes: it could not show whether
    // frequency had been quoted without need.
    EXPECT_EQ(raw.str().substr(0, raw.str().find('\n')), "frequency,\"re(V(a,b))\",\"im(V(a,b))\"");

    const auto op = csv_rows(operating_point());
    ASSERT_EQ(op.size(), 2u);
    EXPECT_EQ(op[0], (std::vector<std::string>{"V(mid)", "I(v1)"})); // no scale column
    EXPECT_EQ(op[1], (std::vector<std::string>{"2.5", "-0.00125"}));
}

TEST(CsvWriter, NestedSweepCarriesBothSources)
{
    const auto rows = csv_rows(nested_sweep());
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"V1", "I2", "V(b)"}));
    // Row 0 holds the names, so row 3 is point 2, the first one with the outer source at 1.
    EXPECT_EQ(rows[3], (std::vector<std::string>{"0", "1", "0.25"}));
}

TEST(CsvWriter, StudyRowsLeadWithTheStepValues)
{
    std::ostringstream out;
    // The last argument asks for the header line. The step values lead every row, the fixed Vamb
    // included, so rows from different points can share one table.
    ams::CsvWriter first(out, {"r", "Vamb"}, {1000.0, 0.1}, true);
    ASSERT_TRUE(ams::replay(nested_sweep(), first));
    // No header this time: the rows continue the table of the first writer in the same stream.
    ams::CsvWriter later(out, {"r", "Vamb"}, {2000.0, 0.1}, false);
    Results one = nested_sweep();
    one.scale.resize(1);
    one.outer.resize(1);
    one.real.resize(1);
    ASSERT_TRUE(ams::replay(one, later));
    // Asks for a header again, so a second one appears in the middle of the output. The step value
    // -0.0 keeps its sign here, while the printed tables below drop it.
    ams::CsvWriter op(out, {"run"}, {-0.0}, true);
    ASSERT_TRUE(ams::replay(operating_point(), op));
    EXPECT_EQ(out.str(), "r,Vamb,V1,I2,V(b)\n"
                         "1000,0.10000000000000001,0,0,0\n"
                         "1000,0.10000000000000001,1,0,0.5\n"
                         "1000,0.10000000000000001,0,1,0.25\n"
                         "1000,0.10000000000000001,1,1,0.75\n"
                         "2000,0.10000000000000001,0,0,0\n"
                         "run,V(mid),I(v1)\n"
                         "-0,2.5,-0.00125\n");
}

TEST_F(TempDir, CsvFileErrorsAreValues)
{
    ams::Status s = ams::write_csv_file(dir_ + "/no/such/dir/out.csv", transient());
    ASSERT_FALSE(s);
    // The whole message is compared: it must name the path as given and end with the system's
    // reason.
    EXPECT_EQ(s.error().message, "cannot write '" + dir_ + "/no/such/dir/out.csv': No such file or directory");
}

// ---- tables -------------------------------------------------------------------

TEST(TableWriter, OperatingPointAlignsValues)
{
    std::ostringstream out;
    ams::write_op_table(out, operating_point());
    // Names are aligned on the left and values on the right, to the width of the longest, here
    // -0.00125, with the unit after them.
    EXPECT_EQ(out.str(), "Operating point: divider\n"
                         "  V(mid)       2.5 V\n"
                         "  I(v1)   -0.00125 A\n");
}

TEST(TableWriter, SweepColumns)
{
    std::ostringstream out;
    ams::write_sweep_table(out, ac_sweep());
    // Tables are for reading and round their numbers: 0.1 appears as such, where the CSV file has
    // 0.10000000000000001.
    EXPECT_EQ(out.str(), "frequency  re(V(a,b))  im(V(a,b))\n"
                         "       10           1        -0.5\n"
                         "      100         0.1        -0.3\n");
}

TEST(TableWriter, NestedSweepAndNoNegativeZero)
{
    Results r = nested_sweep();
    r.real[0][0] = -0.0;
    std::ostringstream sweep;
    ams::write_sweep_table(sweep, r);
    EXPECT_EQ(sweep.str(), "V1  I2  V(b)\n"
                           " 0   0     0\n"
                           " 1   0   0.5\n"
                           " 0   1  0.25\n"
                           " 1   1  0.75\n");

    Results op = operating_point();
    // Only a true zero loses its sign. The second value is tiny but not zero and must keep both
    // sign and size.
    op.real[0] = {-0.0, -1e-300};
    std::ostringstream table;
    ams::write_op_table(table, op);
    EXPECT_EQ(table.str(), "Operating point: divider\n"
                           "  V(mid)        0 V\n"
                           "  I(v1)   -1e-300 A\n");

    Results ac = ac_sweep();
    ac.cplx[0][0] = {-0.0, -0.0};
    std::ostringstream complex;
    ams::write_sweep_table(complex, ac);
    // The blank after the zero matters: -0 alone would also match the -0.5 or -0.3 of an ordinary
    // value.
    EXPECT_EQ(complex.str().find("-0 "), std::string::npos) << complex.str();
}

// Builds a study from copies of one result. Point k adds k to each real value, so the rows of
// different points differ, while complex values are copied unchanged. The steps are r = k + 1 and
// a constant Vamb.
ams::SteppedResults study_of(const Results &r, size_t points)
{
    ams::SteppedResults sr;
    sr.step_names = {"r", "Vamb"};
    for (size_t k = 0; k < points; ++k) {
        Results p = r;
        for (auto &row : p.real)
            for (double &v : row)
                v += static_cast<double>(k);
        // The step value is a negative zero but the label says Vamb=0, so the tables have to drop
        // the sign by themselves to agree with it.
        sr.points.push_back({{static_cast<double>(k + 1), -0.0}, "r=" + std::to_string(k + 1) + " Vamb=0", p});
    }
    return sr;
}

TEST(TableWriter, StudyTablesLeadWithTheStepValues)
{
    std::ostringstream op;
    ams::write_stepped_op_table(op, study_of(operating_point(), 2));
    // The second row is the first plus 1: 2.5 becomes 3.5 and -0.00125 becomes 0.99875. Units
    // stand in the header, since the values are now in columns.
    EXPECT_EQ(op.str(), "Operating points: divider\n"
                        "r  Vamb  V(mid) (V)  I(v1) (A)\n"
                        "1     0         2.5   -0.00125\n"
                        "2     0         3.5    0.99875\n");
    std::ostringstream sweep;
    ams::write_stepped_sweep_table(sweep, study_of(nested_sweep(), 2));
    // A blank line separates the points of the study, and the names are printed once at the top.
    EXPECT_EQ(sweep.str(), "r  Vamb  V1  I2  V(b)\n"
                           "1     0   0   0     0\n"
                           "1     0   1   0   0.5\n"
                           "1     0   0   1  0.25\n"
                           "1     0   1   1  0.75\n"
                           "\n"
                           "2     0   0   0     1\n"
                           "2     0   1   0   1.5\n"
                           "2     0   0   1  1.25\n"
                           "2     0   1   1  1.75\n");
}

// Short sweeps print whole; past the limit the terminal gets each signal's
// extremes and last value, and how to get every point.
TEST(TerminalWriter, TableOrSummary)
{
    std::ostringstream whole;
    // The limit is inclusive: three points with a limit of 3 still print as a table, identical to
    // the one write_sweep_table gives.
    ams::TerminalWriter table(whole, 3);
    ASSERT_TRUE(ams::replay(transient(), table));
    std::ostringstream expected;
    ams::write_sweep_table(expected, transient());
    EXPECT_EQ(whole.str(), expected.str());

    std::ostringstream summary;
    ams::TerminalWriter terminal(summary, 2);
    ASSERT_TRUE(ams::replay(transient(), terminal));
    // Each extreme comes with the time it was reached: N1.through is lowest at the last point,
    // -2.5 at 0.001, and highest at 0.0005, where 1/3 is cut to 12 digits.
    EXPECT_EQ(summary.str(),
              "3 points, too many to print; each signal's lowest and highest value, at which time, and its last:\n"
              "  signal      lowest     at         highest      at  last\n"
              "  V(out)           0      0               1   0.001     1\n"
              "  I(v1)       -0.001      0               0   0.001     0\n"
              "  N1.through    -2.5  0.001  0.333333333333  0.0005  -2.5\n"
              "(-o FILE.csv or -r FILE.raw writes every point)\n");

    std::ostringstream op, op_expected;
    // Even a limit of 0 does not turn an operating point into a summary, as one point has no
    // extremes to tell.
    ams::TerminalWriter op_table(op, 0);
    ASSERT_TRUE(ams::replay(operating_point(), op_table));
    ams::write_op_table(op_expected, operating_point());
    EXPECT_EQ(op.str(), op_expected.str());
}

TEST(MeasurementsCsv, MadeOrEmpty)
{
    ams::MeasureResult made, missed, odd;
    made.name = "tdelay";
    made.made = true;
    made.value = 1.0 / 3.0;
    // Leaves made at its default. The row must still appear, with an empty value, so that a reader
    // can tell a measurement that failed from one that was not asked for.
    missed.name = "never";
    odd.name = "a\"b";
    odd.made = true;
    odd.value = -0.0;
    std::ostringstream out;
    ams::write_measurements_csv(out, {made, missed, odd});
    // The quote in the name is doubled and the field quoted. Values have full precision, and the
    // negative zero keeps its sign.
    EXPECT_EQ(out.str(), "name,value\ntdelay,0.33333333333333331\nnever,\n\"a\"\"b\",-0\n");
}

// ---- output paths ---------------------------------------------------------------

TEST_F(TempDir, WritabilityIsKnownBeforeWriting)
{
    const std::string existing = dir_ + "/old.csv";
    // A temporary stream, closed by the end of the line, so the file exists with its content
    // before the cases run.
    std::ofstream(existing) << "x";
    const std::string read_only = dir_ + "/ro";
    // Mode 0500 lets the owner enter and list the folder but not create files in it.
    ASSERT_EQ(::mkdir(read_only.c_str(), 0500), 0);
    struct Case {
        std::string path;
        std::string error; // empty: writable
    } cases[] = {
        {existing, ""},
        {dir_ + "/new.csv", ""},
        {dir_, "cannot write '" + dir_ + "': it is a folder"},
        {dir_ + "/no/out.csv",
         "cannot write '" + dir_ + "/no/out.csv': folder '" + dir_ + "/no': No such file or directory"},
        {existing + "/x.csv", "cannot write '" + existing + "/x.csv': Not a directory"},
        // root may write anywhere: only an unprivileged run sees the refusal.
        {read_only + "/out.csv",
         ::geteuid() == 0 ? ""
                          : "cannot write '" + read_only + "/out.csv': folder '" + read_only + "': Permission denied"},
    };
    for (const Case &c : cases) {
        const ams::Status s = ams::check_writable(c.path);
        // Success counts as an empty text, so one comparison covers both outcomes.
        EXPECT_EQ(s ? std::string() : s.error().message, c.error) << c.path;
    }
    // Nothing was created on the way.
    struct stat st;
    // stat must fail: the check has to find out whether the file could be written without leaving
    // an empty one behind.
    EXPECT_NE(::stat((dir_ + "/new.csv").c_str(), &st), 0);
    ::chmod(read_only.c_str(), 0700);
}

// ---- plots --------------------------------------------------------------------

TEST(PlotScript, NestedSweepDrawsOneCurvePerOuterValue)
{
    ams::Expected<std::string> s = ams::plot_script(nested_sweep(), "x.svg");
    ASSERT_TRUE(s) << s.error().message;
    // A blank line between the outer values lifts gnuplot's pen.
    EXPECT_NE(s->find("\n1 0.5\n\n0 0.25\n"), std::string::npos) << *s;
    // One signal gives one legend entry for several curves, so the axis label has to say what
    // tells them apart.
    EXPECT_NE(s->find("set xlabel 'V1 (a curve for each value of I2)'"), std::string::npos) << *s;
}

TEST(PlotScript, AcDrawsDecibelsAndDegreesOnLogFrequency)
{
    ams::Expected<std::string> s = ams::plot_script(ac_sweep(), "x.svg");
    ASSERT_TRUE(s) << s.error().message;
    EXPECT_NE(s->find("set terminal svg"), std::string::npos);
    EXPECT_NE(s->find("set logscale x"), std::string::npos);
    EXPECT_NE(s->find("set multiplot layout 2,1"), std::string::npos);
    // The first point, 1-0.5j at 10 Hz, as 20 log10|z| and degrees.
    const size_t row = s->find("\n10 ");
    ASSERT_NE(row, std::string::npos) << *s;
    // row is the newline before the data line, so the text between starts one further on and ends
    // before the next newline.
    std::istringstream fields(s->substr(row + 1, s->find('\n', row + 1) - row - 1));
    double f = 0.0, db = 0.0, deg = 0.0;
    fields >> f >> db >> deg;
    EXPECT_EQ(f, 10.0);
    // The magnitude squared is 1 + 0.25, and 10 log10 of 1.25 is 0.969 dB; the angle of -0.5 over
    // 1 is -26.565 degrees.
    EXPECT_NEAR(db, 0.96910013008056, 1e-12);
    EXPECT_NEAR(deg, -26.565051177078, 1e-11);

    ams::Expected<std::string> bad = ams::plot_script(ac_sweep(), "x.jpg");
    ASSERT_FALSE(bad);
    // The ending of the path selects the picture format, so an unknown one is refused with a
    // message instead of a script.
    EXPECT_EQ(bad.error().message, "plot file 'x.jpg' must end in .png or .svg");

    // A quote in the path must not end gnuplot's string early.
    ams::Expected<std::string> q = ams::plot_script(transient(), "it's.png");
    ASSERT_TRUE(q);
    EXPECT_NE(q->find("set output 'it''s.png'\n"), std::string::npos);
}

size_t count(const std::string &text, const std::string &what)
{
    // Steps on by one character after each hit, so overlapping occurrences would count separately.
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(PlotScript, StudyDrawsAFamilyWithTheStepValuesInTheLegend)
{
    // Few points: a colour per point, a dash per signal, each curve named.
    ams::Expected<std::string> few = ams::family_plot_script(study_of(transient(), 3), "x.svg");
    ASSERT_TRUE(few) << few.error().message;
    // Three points of three signals give nine curves.
    EXPECT_EQ(count(*few, " with lines"), 9u) << *few;
    // Blocks count from 0, so $p2 is the third point, r = 3. Column 1 is the time, which makes
    // column 3 the second signal; it has dash 2 in every colour.
    EXPECT_NE(few->find("$p2 using 1:3 with lines linecolor rgb '#2ca02c' dashtype 2 title 'I(v1) r=3 Vamb=0'"),
              std::string::npos)
        << *few;
    EXPECT_NE(few->find("set title 'rc step (tran), 3 points'"), std::string::npos) << *few;
    // A data block per point.
    EXPECT_EQ(count(*few, " << EOD\n"), 3u) << *few;

    // Many points: a colour per signal and one legend entry for its curves.
    ams::Expected<std::string> many = ams::family_plot_script(study_of(transient(), 13), "x.svg");
    ASSERT_TRUE(many) << many.error().message;
    EXPECT_EQ(count(*many, " with lines"), 39u);
    // The searched text has a blank before title, so it also matches "set title '" and one is
    // added for it. The entries with notitle do not match.
    EXPECT_EQ(count(*many, " title '"), 3u + 1u) << *many; // and the plot's own title
    // Of the 39 curves the first of each signal carries the name, which leaves 36 without.
    EXPECT_EQ(count(*many, " notitle"), 36u);
    EXPECT_NE(many->find("$p0 using 1:2 with lines linecolor 1 title 'V(out), 13 points'"), std::string::npos) << *many;
    EXPECT_NE(many->find("set title 'rc step (tran), 13 points: r=1..13 Vamb=0'"), std::string::npos) << *many;
    // Few points of many signals would fill the plot with their names: the
    // curves in all count too (9 points of 3 signals).
    ams::Expected<std::string> crowded = ams::family_plot_script(study_of(transient(), 9), "x.svg");
    ASSERT_TRUE(crowded) << crowded.error().message;
    // 27 curves here against 9 in the first case, although nine points alone are not many: the
    // product decides, and the script changes to one entry per signal.
    EXPECT_EQ(count(*crowded, " title '"), 3u + 1u) << *crowded;
    EXPECT_NE(crowded->find("set title 'rc step (tran), 9 points: r=1..9 Vamb=0'"), std::string::npos) << *crowded;
    // The value axis says what the signals are.
    EXPECT_NE(many->find("set ylabel 'voltage (V), current (A), value'\n"), std::string::npos) << *many;

    ams::Expected<std::string> ac = ams::family_plot_script(study_of(ac_sweep(), 2), "x.png");
    ASSERT_TRUE(ac) << ac.error().message;
    EXPECT_NE(ac->find("set logscale x"), std::string::npos);
    // Both panels read the same data block, so one signal uses it twice.
    EXPECT_EQ(count(*ac, "$p1 using 1:"), 2u) << "magnitude and phase"; // one signal, two panels

    ams::SteppedResults none;
    // A study without points gives an error value, not an empty script.
    EXPECT_FALSE(ams::family_plot_script(none, "x.png"));
}

// Long runs with a one-point spike and a dip: the picture keeps
// both, from a few points per pixel column, in the order they came.
TEST(PlotScript, LongRunsAreDecimatedForThePictureOnly)
{
    Results r;
    r.analysis = ams::Analysis::Kind::Tran;
    r.scale_name = "time";
    r.signals = {{"V(j)", "K"}, {"V(c)", "K"}};
    const size_t n = 200000;
    for (size_t p = 0; p < n; ++p) {
        // Dividing by n - 1 makes the last time exactly 1, which the check at the end relies on.
        const double t = static_cast<double>(p) / (n - 1);
        r.scale.push_back(t);
        // Spike and dip are one sample wide, at different times in different signals. Taking every
        // hundredth point or averaging neighbours would lose them.
        r.real.push_back({p == 123457 ? 99.0 : std::sin(20 * t), p == 154321 ? -42.0 : 0.5});
    }
    ams::Expected<std::string> s = ams::plot_script(r, "x.png");
    ASSERT_TRUE(s) << s.error().message;
    EXPECT_LT(s->size(), 400000u); // not tens of megabytes
    // Each signal has a block of its own, because the points worth keeping differ from one signal
    // to the next.
    for (const char *block : {"$c0 << EOD\n", "$c1 << EOD\n"})
        EXPECT_NE(s->find(block), std::string::npos) << block;
    EXPECT_NE(s->find("plot $c0 using 1:2 with lines title 'V(j)'"), std::string::npos);
    EXPECT_NE(s->find(" 99\n"), std::string::npos);  // the spike
    EXPECT_NE(s->find(" -42\n"), std::string::npos); // the dip
    // Each curve's points in time order, from the first point to the last.
    const size_t c1 = s->find("$c1 << EOD\n");
    // The 11 skips the block's opening line with its newline. The piece cut out may run past the
    // block; the loop below stops at its EOD.
    std::istringstream curve(s->substr(s->find("$c0 << EOD\n") + 11, c1));
    // The times start at 0, so -1 serves both as a value before the first point and as the mark
    // that no point was read yet.
    double previous = -1.0, t = 0.0, v = 0.0, first = -1.0;
    for (std::string line; std::getline(curve, line) && line != "EOD";) {
        std::istringstream(line) >> t >> v;
        if (first < 0)
            first = t;
        // Strictly greater, so a point kept for two reasons, such as being both first and lowest,
        // may not be written twice.
        EXPECT_GT(t, previous);
        previous = t;
    }
    EXPECT_EQ(first, 0.0);
    EXPECT_EQ(previous, 1.0);

    // A short run is drawn from every point.
    r.scale.resize(100);
    r.real.resize(100);
    ams::Expected<std::string> few = ams::plot_script(r, "x.png");
    ASSERT_TRUE(few);
    // With 100 points nothing is left out, so the signals can share the single block $data.
    EXPECT_NE(few->find("$data << EOD\n"), std::string::npos);
}

TEST_F(TempDir, GnuplotWritesPngAndSvg)
{
    if (std::system("command -v gnuplot >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "gnuplot is not installed";
    // Spaces, a quote and a '$' in the name: nothing may go through a shell.
    const std::string png = dir_ + "/it's a $HOME plot.png";
    const std::string svg = dir_ + "/ac.svg";
    ams::Status s = ams::write_plot_file(png, transient());
    ASSERT_TRUE(s) << s.error().message;
    s = ams::write_plot_file(svg, ac_sweep());
    ASSERT_TRUE(s) << s.error().message;
    const std::string png_bytes = read_file(png);
    ASSERT_GE(png_bytes.size(), 8u);
    // The eight bytes every PNG file begins with. The length is given explicitly so that the
    // comparison covers exactly those.
    EXPECT_EQ(png_bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_NE(read_file(svg).find("<svg"), std::string::npos);

    const std::string family = dir_ + "/family.png";
    s = ams::write_family_plot_file(family, study_of(transient(), 3));
    ASSERT_TRUE(s) << s.error().message;
    EXPECT_EQ(read_file(family).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    s = ams::write_plot_file(dir_ + "/missing/dir/x.png", transient());
    ASSERT_FALSE(s);
    // rfind with position 0 can match only at the start, so this tests a prefix. What follows it
    // depends on gnuplot and is left open.
    EXPECT_EQ(s.error().message.rfind("gnuplot failed on '" + dir_ + "/missing/dir/x.png'", 0), 0u)
        << s.error().message;
}

} // namespace
