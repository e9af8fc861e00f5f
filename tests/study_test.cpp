// The pieces of a study: its points and shards, the records that carry a
// point's results between processes and into part files, and the worker
// processes that run the points.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "study/part_file.h"
#include "study/point_record.h"
#include "study/stop_signals.h"
#include "study/study_points.h"
#include "study/worker_pool.h"
#include "crash_ending.h"
#include "temp_dir.h"

namespace {

using ams_test::kCrashEnding;

using ams::PointRecord;
using ams::Results;
using ams::StudyPoints;

TEST(StudyPoints, TheLastStepVariesFastest)
{
    // The first step is the slowest digit of the point's number. Index 3 is 1 * 2 + 1, so it takes
    // the second r and the second Vamb, which is r=2 Vamb=40.
    const StudyPoints points({{"r", {1, 2, 3}}, {"Vamb", {20, 40}}});
    ASSERT_EQ(points.count(), 6u);
    const std::vector<std::vector<double>> expected = {{1, 20}, {1, 40}, {2, 20}, {2, 40}, {3, 20}, {3, 40}};
    for (size_t i = 0; i < points.count(); ++i)
        EXPECT_EQ(points.values(i), expected[i]) << i;
    EXPECT_EQ(points.label(3), "r=2 Vamb=40");
    EXPECT_EQ(points.names(), (std::vector<std::string>{"r", "Vamb"}));

    // No steps at all still make one point, with an empty label, so a plain deck is a study of one
    // and not of none.
    const StudyPoints single({});
    EXPECT_EQ(single.count(), 1u);
    EXPECT_EQ(single.label(0), "");
}

TEST(StudyPoints, ShardsShareThePointsOut)
{
    // Counts for each of 20 points how many shards claim it. Exactly one must: with none the
    // merged study would have a gap, with two a point would be run twice. 3 and 7 do not divide
    // 20, so shards of unequal size are covered too.
    for (size_t n : {1u, 2u, 3u, 7u}) {
        std::vector<int> owners(20, 0);
        for (size_t k = 1; k <= n; ++k)
            for (size_t i = 0; i < owners.size(); ++i)
                if (ams::Shard{k, n}.holds(i))
                    ++owners[i];
        for (size_t i = 0; i < owners.size(); ++i)
            EXPECT_EQ(owners[i], 1) << "point " << i << " with " << n << " shards";
    }
    // Point numbers count from 1: shard K of N holds K, K+N, ...
    EXPECT_TRUE((ams::Shard{2, 3}.holds(1)));
    // holds takes an index from 0, so 5 is point 6, which is 3 + 3 and belongs to shard 3 of 3.
    EXPECT_TRUE((ams::Shard{3, 3}.holds(5)));
}

TEST(StudyPoints, ShardArgument)
{
    // Besides numbers out of range, the refused texts include a sign, a space, trailing text and a
    // count that is too large, so the whole argument has to be read strictly. Since shards count
    // from 1, k = 0 is free to mark a refusal.
    struct Case {
        const char *text;
        size_t k, n; // 0: refused
    } cases[] = {{"1/1", 1, 1},  {"2/3", 2, 3},  {"16/16", 16, 16},      {"0/3", 0, 0}, {"4/3", 0, 0},
                 {"1/0", 0, 0},  {"3", 0, 0},    {"/3", 0, 0},           {"1/", 0, 0},  {"-1/3", 0, 0},
                 {"1/3x", 0, 0}, {"1 /3", 0, 0}, {"1/99999999999", 0, 0}};
    for (const Case &c : cases) {
        ams::Expected<ams::Shard> s = ams::parse_shard(c.text);
        if (c.k == 0) {
            ASSERT_FALSE(s) << c.text;
            EXPECT_EQ(s.error().message,
                      std::string("--shard wants K/N with 1 <= K <= N, e.g. --shard 2/8; got '") + c.text + "'");
        } else {
            ASSERT_TRUE(s) << c.text;
            EXPECT_EQ(s->k, c.k);
            EXPECT_EQ(s->n, c.n);
        }
    }
}

TEST(StudyPoints, BriefNumbersReadBackExactly)
{
    // 0.1 + 0.2 is not the double nearest to 0.3 and needs 17 digits to come back, while 0.1 has
    // to stay "0.1". The digits therefore depend on the value; a fixed number of them would fail
    // one check or the other.
    for (double v : {0.1, 1000.0, 2.2e-6, 1.0 / 3.0, -0.0, 0.1 + 0.2, 1e300}) {
        const std::string text = ams::brief_number(v);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
        EXPECT_LE(text.size(), 23u);
    }
    EXPECT_EQ(ams::brief_number(0.1), "0.1");
    EXPECT_EQ(ams::brief_number(2.2e-6), "2.2e-06");
}

// ---- records ---------------------------------------------------------------

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A record with one of everything the encoding has to carry: real and complex results, a sweep
// with an outer source, an empty result, and measurements both made and missed. A field added to
// PointRecord or Results should get a value here and a check in expect_same, or its loss would go
// unnoticed.
PointRecord sample_record()
{
    PointRecord r;
    r.index = 41;
    r.notes = {"deck.cir:3:1: note: R1: negative resistance -1; simulated as written"};
    Results tran;
    tran.analysis = ams::Analysis::Kind::Tran;
    // Commas, quotes and a newline would break a format that separates fields by characters.
    tran.title = "a title, with \"quotes\"\nand a newline";
    tran.scale_name = "time";
    tran.signals = {{"V(a,b)", "V"}, {"N1.through", ""}};
    tran.scale = {0.0, 1e-3};
    // Rows are points and columns are signals. The values are ones that text or == would blur: a
    // negative zero, an infinity, a NaN with a payload of its own and the smallest subnormal
    // number.
    tran.real = {{-0.0, std::numeric_limits<double>::infinity()}, {std::nan("0x5"), 5e-324}};
    tran.warnings = {"N1 at time=0.001: Divide by 0 error (repeated 3 times)"};
    Results ac;
    ac.analysis = ams::Analysis::Kind::Ac;
    ac.scale_name = "frequency";
    ac.is_complex = true;
    ac.signals = {{"V(t)", "K"}};
    ac.scale = {10.0};
    ac.cplx = {{{1.0, -0.0}}};
    Results dc;
    dc.analysis = ams::Analysis::Kind::Dc;
    dc.scale_name = "V1";
    dc.outer_name = "I2";
    dc.signals = {{"V(b)", "V"}};
    dc.scale = {0.0, 1.0};
    // One outer value per point, alongside scale: both points belong to the inner sweep at I2 = 2.
    dc.outer = {2.0, 2.0};
    dc.real = {{0.5}, {0.75}};
    tran.reported = 2;
    tran.scale_first = 0.0;
    tran.scale_last = 1e-3;
    r.analyses = {tran, ac, dc, Results{}};
    ams::MeasureResult made;
    made.name = "tmax";
    made.made = true;
    made.value = -0.0;
    made.details = {{"at", 1e-3}};
    made.where = {"deck.cir", 12, 1};
    ams::MeasureResult missed;
    missed.name = "hot";
    missed.why_not = "V(j) never crosses 1e6";
    // Runs parallel to analyses: the first list belongs to tran, and the other three analyses have
    // an empty list each.
    r.measurements = {{made, missed}, {}, {}, {}};
    return r;
}

// The ASSERTs on sizes come before the loops that index both sides, so records of different shape
// end the comparison instead of reading out of range. They leave only this function; the calling
// test goes on.
void expect_same(const PointRecord &a, const PointRecord &b)
{
    EXPECT_EQ(a.index, b.index);
    EXPECT_EQ(a.failed, b.failed);
    EXPECT_EQ(a.error, b.error);
    EXPECT_EQ(a.notes, b.notes);
    ASSERT_EQ(a.measurements.size(), b.measurements.size());
    for (size_t i = 0; i < a.measurements.size(); ++i) {
        ASSERT_EQ(a.measurements[i].size(), b.measurements[i].size());
        for (size_t k = 0; k < a.measurements[i].size(); ++k) {
            const ams::MeasureResult &x = a.measurements[i][k], &y = b.measurements[i][k];
            EXPECT_EQ(x.name, y.name);
            EXPECT_EQ(x.made, y.made);
            // Compared by bits, because == calls 0.0 and -0.0 equal and a NaN different from
            // itself.
            EXPECT_TRUE(same_bits(x.value, y.value));
            EXPECT_EQ(x.details, y.details);
            EXPECT_EQ(x.why_not, y.why_not);
            EXPECT_EQ(x.where.file, y.where.file);
            EXPECT_EQ(x.where.line, y.where.line);
            EXPECT_EQ(x.where.column, y.where.column);
        }
    }
    ASSERT_EQ(a.analyses.size(), b.analyses.size());
    for (size_t i = 0; i < a.analyses.size(); ++i) {
        const Results &x = a.analyses[i], &y = b.analyses[i];
        EXPECT_EQ(x.analysis, y.analysis);
        EXPECT_EQ(x.title, y.title);
        EXPECT_EQ(x.scale_name, y.scale_name);
        EXPECT_EQ(x.is_complex, y.is_complex);
        ASSERT_EQ(x.signals.size(), y.signals.size());
        for (size_t s = 0; s < x.signals.size(); ++s) {
            EXPECT_EQ(x.signals[s].name, y.signals[s].name);
            EXPECT_EQ(x.signals[s].unit, y.signals[s].unit);
        }
        EXPECT_EQ(x.outer_name, y.outer_name);
        EXPECT_EQ(x.reported, y.reported);
        EXPECT_TRUE(same_bits(x.scale_first, y.scale_first));
        EXPECT_TRUE(same_bits(x.scale_last, y.scale_last));
        EXPECT_EQ(x.warnings, y.warnings);
        ASSERT_EQ(x.scale.size(), y.scale.size());
        ASSERT_EQ(x.outer.size(), y.outer.size());
        ASSERT_EQ(x.real.size(), y.real.size());
        ASSERT_EQ(x.cplx.size(), y.cplx.size());
        for (size_t p = 0; p < x.scale.size(); ++p) {
            EXPECT_TRUE(same_bits(x.scale[p], y.scale[p]));
            // outer is filled only for a sweep with a second source; otherwise it is empty and
            // must not be indexed.
            if (!x.outer.empty()) {
                EXPECT_TRUE(same_bits(x.outer[p], y.outer[p]));
            }
            for (size_t s = 0; s < x.signals.size(); ++s) {
                // is_complex tells which of cplx and real holds the values; the other is empty in
                // the sample.
                if (x.is_complex) {
                    EXPECT_TRUE(same_bits(x.cplx[p][s].real(), y.cplx[p][s].real()));
                    EXPECT_TRUE(same_bits(x.cplx[p][s].imag(), y.cplx[p][s].imag()));
                } else {
                    EXPECT_TRUE(same_bits(x.real[p][s], y.real[p][s])) << i << " " << p << " " << s;
                }
            }
        }
    }
}

TEST(PointRecords, ComeBackBitForBit)
{
    const PointRecord r = sample_record();
    const std::string bytes = ams::encode_record(r);
    ams::Expected<PointRecord> back = ams::decode_record(bytes);
    ASSERT_TRUE(back) << back.error().message;
    expect_same(r, *back);

    // A failed point carries its error but no analyses or measurements, so the empty lists have to
    // survive as well.
    PointRecord failed;
    failed.index = 3;
    failed.failed = true;
    failed.error = "deck.cir:7:1: error: operating point: singular matrix at node a";
    back = ams::decode_record(ams::encode_record(failed));
    ASSERT_TRUE(back);
    expect_same(failed, *back);
}

TEST(PointRecords, DamagedBytesAreRefused)
{
    const std::string bytes = ams::encode_record(sample_record());
    // Every shorter length is tried, zero included, so a cut is noticed whichever field it falls
    // in. Together with the extra byte below this means that decoding has to use up the bytes
    // exactly.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(ams::decode_record(std::string_view(bytes.data(), n))) << "cut at " << n;
    EXPECT_FALSE(ams::decode_record(bytes + "x"));
    // A count no remaining bytes could hold is refused, not allocated.
    std::string huge = bytes;
    // The offset steps over 17 bytes and the error text, which is empty in the sample, so bytes 17
    // to 24 become a count of 2^64 - 1. It is tied to the order in which encode_record writes its
    // fields and has to change with it.
    std::memset(&huge[8 + 1 + 8 + sample_record().error.size()], 0xff, 8);
    EXPECT_FALSE(ams::decode_record(huge));
}

// ---- part files --------------------------------------------------------------

class PartFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp_.ok()); }
    ams_test::TempDir tmp_{"study_test"};
};

TEST_F(PartFiles, KeepEveryRecordAndSurviveACutEnd)
{
    const std::string path = tmp_.file("s.part");
    // Two values of r times three runs make six points, of which shard 2 of 3 holds the indices 1
    // and 4. The two records below use just these.
    ams::PartHeader header{0x1234,
                           ams::Shard{2, 3},
                           "deck.cir",
                           {{"r", {1, 2}}, {"run", {1, 2, 3}}},
                           {ams::Analysis::Kind::Op, ams::Analysis::Kind::Tran},
                           {false, true}};
    PointRecord a = sample_record(), b = sample_record();
    a.index = 1;
    b.index = 4;
    b.failed = true;
    b.error = "why";
    {
        // The writer lives only in this block, so it is closed and destroyed before the file is
        // read back.
        auto w = ams::PartWriter::create(path, header);
        ASSERT_TRUE(w) << w.error().message;
        ASSERT_TRUE((*w)->take(a));
        ASSERT_TRUE((*w)->take(b));
        ASSERT_TRUE((*w)->close());
    }
    // Appends the records to out and returns whether the file ended in the middle of one. ASSERT
    // macros return without a value and cannot be used in a lambda that returns bool, hence
    // ADD_FAILURE and an explicit return.
    auto read_all = [&](const std::string &p, std::vector<PointRecord> &out) {
        auto r = ams::PartReader::open(p);
        if (!r) {
            ADD_FAILURE() << r.error().message;
            return false;
        }
        EXPECT_EQ((*r)->header().fingerprint, 0x1234u);
        EXPECT_EQ((*r)->header().shard.k, 2u);
        EXPECT_EQ((*r)->header().shard.n, 3u);
        EXPECT_EQ((*r)->header().netlist, "deck.cir");
        EXPECT_EQ((*r)->header().steps.size(), 2u);
        EXPECT_EQ((*r)->header().steps[1].values, (std::vector<double>{1, 2, 3}));
        EXPECT_EQ((*r)->header().analyses, header.analyses);
        EXPECT_EQ((*r)->header().measured, header.measured);
        PointRecord rec;
        while (true) {
            // next has three outcomes: an error, false at the end of the records, and true with
            // rec filled. A cut end counts as the second, not as an error, and truncated() tells
            // it from a proper one after the loop.
            ams::Expected<bool> got = (*r)->next(rec);
            EXPECT_TRUE(got);
            if (!got || !*got)
                break;
            out.push_back(rec);
        }
        return (*r)->truncated();
    };
    std::vector<PointRecord> whole;
    EXPECT_FALSE(read_all(path, whole));
    ASSERT_EQ(whole.size(), 2u);
    expect_same(whole[0], a);
    expect_same(whole[1], b);

    // Killed while writing the second record: the first is still there.
    const std::string bytes = ams_test::read_file(path);
    const std::string cut = tmp_.file("cut.part");
    // Ten bytes fewer leave the second record incomplete. The stream is a temporary, so it is
    // flushed and closed by the end of this statement, before the file is read.
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() - 10);
    std::vector<PointRecord> first;
    EXPECT_TRUE(read_all(cut, first));
    ASSERT_EQ(first.size(), 1u);
    expect_same(first[0], a);

    // Starts much like a real part file, so a check of the first few words alone would let it
    // through.
    const std::string other = tmp_.write("other.txt", "ams-host part 0\nnot a part");
    auto r = ams::PartReader::open(other);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "'" + other + "' is not a part file of an ams-host study");
}

TEST(StudyFingerprint, ChangesWithTheDeckAndItsSteps)
{
    auto fingerprint = [](const std::string &deck) {
        auto prepared = ams::prepare_deck_text(deck, "deck.cir");
        EXPECT_TRUE(prepared);
        auto plan = ams::read_study_plan(**prepared);
        EXPECT_TRUE(plan);
        return ams::study_fingerprint(**prepared, *plan);
    };
    const std::string base = "t\nR1 a 0 {r}\n.step param r list 1 2\n.op\n";
    const uint64_t f = fingerprint(base);
    // The same text prepared twice has to give the same number, because the shards of a study are
    // run by separate processes and their parts are matched by it.
    EXPECT_EQ(fingerprint(base), f);
    // Holds every fingerprint so far, so each deck is compared with all those before it and not
    // just with base. The variants change a step value, an option and an expression.
    std::set<uint64_t> seen{f};
    for (const char *other : {"t\nR1 a 0 {r}\n.step param r list 1 3\n.op\n",
                              "t\nR1 a 0 {r}\n.step param r list 1 2\n.options seed=2\n.op\n",
                              "t\nR1 a 0 {2*r}\n.step param r list 1 2\n.op\n"})
        EXPECT_TRUE(seen.insert(fingerprint(other)).second) << other;
}

// ---- worker processes ------------------------------------------------------------

TEST(WorkerPool, ACrashCostsItsPointOnly)
{
    // Declared before the pool, which is given a reference to it, and so destroyed after it.
    ams::StopSignals signals;
    ams::WorkerPool pool(
        2,
        [](uint64_t point) {
            // This function runs in a worker process, so the signal and the _exit end that worker
            // and not the test. The other points answer with their process id, which is checked at
            // the end.
            if (point == 3)
                ::raise(SIGSEGV);
            if (point == 5)
                ::_exit(7);
            return "point " + std::to_string(point) + " in " + std::to_string(::getpid());
        },
        signals);
    ASSERT_TRUE(pool.start());
    std::vector<std::string> answers(8);
    std::set<std::string> workers;
    size_t next = 0, done = 0;
    // Hands out points while a worker is idle, then waits for one event. Each assigned point
    // brings exactly one, either an answer or a loss, so done reaches 8 even though two workers
    // die; without replacements for them the last points would never be run.
    while (done < answers.size()) {
        while (next < answers.size() && pool.has_idle())
            ASSERT_TRUE(pool.assign(next++));
        ams::Expected<ams::WorkerPool::Event> e = pool.next();
        ASSERT_TRUE(e) << e.error().message;
        ASSERT_NE(e->kind, ams::WorkerPool::Event::Kind::Stopped);
        // Stored by the point's number, as two workers may answer in either order.
        answers[e->point] = e->kind == ams::WorkerPool::Event::Kind::Done ? e->bytes : "lost: " + e->why;
        ++done;
    }
    EXPECT_EQ(answers[3], std::string("lost: the process running it ") + kCrashEnding);
    EXPECT_EQ(answers[5], "lost: the process running it exited with status 7");
    for (size_t p : {0u, 1u, 2u, 4u, 6u, 7u}) {
        EXPECT_EQ(answers[p].rfind("point " + std::to_string(p) + " in ", 0), 0u) << answers[p];
        // The answer's last word is the process id. If it were the test's own, the point would
        // have been run without a worker and a crash would have taken the test with it.
        EXPECT_NE(answers[p].substr(answers[p].rfind(' ') + 1), std::to_string(::getpid())) << "ran in a worker";
    }
}

TEST(WorkerPool, AStopSignalEndsTheWait)
{
    // Whether the worker is still at it or its answer (or its end, killed
    // with the study) is already waiting: the stop comes first.
    for (bool answered : {false, true}) {
        SCOPED_TRACE(answered ? "answer waiting" : "worker busy");
        ams::StopSignals signals;
        ams::WorkerPool pool(
            1,
            [answered](uint64_t) {
                // pause() returns only on a signal, so the busy worker never answers by itself and
                // the wait can end only through the stop.
                if (!answered)
                    ::pause();
                return std::string("done");
            },
            signals);
        ASSERT_TRUE(pool.start());
        ASSERT_TRUE(pool.assign(0));
        // Gives the worker time to answer, so that the answer and the signal are both there when
        // next() begins to wait. On a very slow machine the answer may come later, and the
        // expected result is the same.
        if (answered)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::kill(::getpid(), SIGTERM); // held back until the pool waits
        ams::Expected<ams::WorkerPool::Event> e = pool.next();
        ASSERT_TRUE(e) << e.error().message;
        EXPECT_EQ(e->kind, ams::WorkerPool::Event::Kind::Stopped);
        // received() is static: the signal number is kept for the process as a whole, not in the
        // signals object.
        EXPECT_EQ(ams::StopSignals::received(), SIGTERM);
        pool.stop();
    }
}

} // namespace
