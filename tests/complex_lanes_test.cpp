// AC systems solved side by side (solve_with_first_pivots) against the same
// systems one at a time (factor_with_first_pivots, then solve) on another
// solver primed with the same first system: each system's status must be
// the same (its error text too) and its solution the same to the bit, a NaN
// matching any NaN. A batch mixes systems the first pivots serve with ones
// that leave them (a pivot exactly zero, conditioning lost, singular) and
// with special values, which reach the lanes' own row scales, magnitudes
// and divisions; counts that leave a remainder, and repeated calls.
// Beneath the solver, the lanes' refactorisation, rcond and solve against
// the library's on the same pivots, lane by lane, the lanes the solver
// would not keep too: what fails and what the conditioning is must agree
// there even where the solver's own check would hide it, and NaNs to the
// bit where the processor's own NaN is the only one.
#include <gtest/gtest.h>

#include <klu.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "linear/complex_lane_factors.h"
#include "linear/klu_complex_layout.h"
#include "linear/sparse_solver.h"
#include "sparse_patterns.h"
#include "split_mix64.h"

namespace {

using namespace sparse_patterns;
using Values = std::vector<std::complex<double>>;

// The stages of a circuit numbered at random: one renaming of the unknowns
// for rows and columns alike, so a pattern's structure is not in its order.
ams::SparsePattern numbered_at_random(const Case &c, SplitMix64 &rng)
{
    std::vector<Entry> entries = c.pattern(c.n, rng);
    std::vector<int> name(static_cast<size_t>(c.n));
    std::iota(name.begin(), name.end(), 0);
    for (size_t i = name.size(); i > 1; --i)
        std::swap(name[i - 1], name[rng.below(i)]);
    for (Entry &e : entries)
        e = {name[static_cast<size_t>(e.row)], name[static_cast<size_t>(e.col)]};
    return pattern_of(c.n, entries);
}

// An AC sweep's matrices, G + j w C with the same G and C at every w.
struct Sweep {
    Sweep(const ams::SparsePattern &p, SplitMix64 &rng) : g(values_for(p, rng)), c(values_for(p, rng)) {}
    Values at(double w) const
    {
        Values v(g.size());
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = {g[i], w * c[i]};
        return v;
    }
    std::vector<double> g, c;
};

Values random_rhs(int n, SplitMix64 &rng)
{
    Values b(static_cast<size_t>(n));
    for (std::complex<double> &x : b)
        x = {std::ldexp(rng.unit() - 0.5, static_cast<int>(rng.below(40)) - 20), rng.unit() - 0.5};
    return b;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b); }

// The NaN the processor makes of 0 * inf. Where it is the only NaN in a
// system, every NaN of the solution is that one, whatever the order of
// the operations (none negates a NaN), so the lanes' NaNs must be too.
double processors_nan()
{
    volatile double zero = 0.0;
    return zero * INFINITY;
}

std::string show(std::complex<double> z)
{
    char buf[80];
    std::snprintf(buf, sizeof buf, "(%a, %a)", z.real(), z.imag());
    return buf;
}

std::string show(const ams::Status &s) { return s ? "ok" : "\"" + s.error().message + "\""; }

// Systems handed over formed (ams::FormedValues): the sweep's G and C as
// the formula at each system's own w, and as given the entries where some
// system is not the formula's, and others at random. A formed system's
// values hold only the given entries, the others NaN to show that nothing
// reads them; a system marked whole is handed over with all its values
// and no formula.
struct Forming {
    const Sweep &sweep;
    std::vector<double> w;
    std::vector<bool> whole;
    uint64_t seed;
};

// Two solvers of one pattern, one taking systems one at a time, the other
// side by side; prime() gives both the same first system.
struct Solvers {
    explicit Solvers(ams::SparsePattern p)
        : pattern(std::move(p)), one_at_a_time(pattern, name), side_by_side(pattern, name)
    {
    }
    static std::string name(int k) { return "unknown " + std::to_string(k); }

    ::testing::AssertionResult prime(const Values &first)
    {
        const ams::Status a = one_at_a_time.factor_with_first_pivots(first);
        const ams::Status b = side_by_side.factor_with_first_pivots(first);
        if (!a || !b)
            return ::testing::AssertionFailure() << "first system: " << show(a) << ", " << show(b);
        return ::testing::AssertionSuccess();
    }

    // The batch both ways: statuses and solutions alike. `statuses`, where
    // given, gets the one-at-a-time statuses.
    ::testing::AssertionResult alike(const std::vector<Values> &values, const std::vector<Values> &rhs,
                                     std::vector<ams::Status> *statuses = nullptr, const Forming *forming = nullptr)
    {
        const size_t count = values.size();
        std::vector<Values> want = rhs, got = rhs;
        std::vector<ams::Status> want_status, got_status(count, ams::Status(ams::Error{"not written"}));
        for (size_t i = 0; i < count; ++i) {
            ams::Status s = one_at_a_time.factor_with_first_pivots(values[i]);
            if (s)
                s = one_at_a_time.solve(want[i]);
            want_status.push_back(std::move(s));
        }
        std::vector<Values> handed = values;
        std::vector<uint8_t> given;
        ams::FormedValues formula;
        if (forming) {
            const size_t entries = forming->sweep.g.size();
            SplitMix64 pick{forming->seed};
            given.assign(entries, 0);
            for (size_t q = 0; q < entries; ++q) {
                given[q] = pick.below(5) == 0;
                for (size_t i = 0; i < count; ++i) {
                    const std::complex<double> f(forming->sweep.g[q], forming->w[i] * forming->sweep.c[q]);
                    if (std::memcmp(&f, &values[i][q], sizeof f) != 0)
                        given[q] = 1;
                }
            }
            for (size_t i = 0; i < count; ++i)
                if (!forming->whole[i])
                    for (size_t q = 0; q < entries; ++q)
                        if (!given[q])
                            handed[i][q] = {NAN, NAN};
            formula = {forming->sweep.g.data(), forming->sweep.c.data(), given.data(), entries};
        }
        std::vector<ams::SparseLu::ComplexSystem> systems;
        for (size_t i = 0; i < count; ++i)
            if (forming && !forming->whole[i])
                systems.push_back({&handed[i], &got[i], &formula, forming->w[i]});
            else
                systems.push_back({&values[i], &got[i]});
        side_by_side.solve_with_first_pivots(systems.data(), static_cast<int>(count), got_status.data());
        if (statuses)
            *statuses = want_status;
        for (size_t i = 0; i < count; ++i) {
            const ams::Status &w = want_status[i], &g = got_status[i];
            if (static_cast<bool>(w) != static_cast<bool>(g) || (!w && w.error().message != g.error().message))
                return ::testing::AssertionFailure()
                       << "system " << i << " of " << count << ": " << show(g) << ", not " << show(w);
            if (!w)
                continue;
            for (size_t k = 0; k < want[i].size(); ++k)
                if (!same_bits(got[i][k].real(), want[i][k].real()) || !same_bits(got[i][k].imag(), want[i][k].imag()))
                    return ::testing::AssertionFailure() << "system " << i << " of " << count << ", unknown " << k
                                                         << ": " << show(got[i][k]) << ", not " << show(want[i][k]);
        }
        return ::testing::AssertionSuccess();
    }

    ams::SparsePattern pattern;
    ams::SparseLu one_at_a_time, side_by_side;
};

// One seed of a case: its pattern (numbered at random), a sweep on it and
// the solvers, to be primed.
struct Seeded {
    Seeded(const Case &c, uint64_t seed)
        : rng{seed}, solvers(numbered_at_random(c, rng)), sweep(solvers.pattern, rng),
          where(std::string(c.what) + ", seed " + std::to_string(seed))
    {
    }
    SplitMix64 rng;
    Solvers solvers;
    const Sweep sweep;
    const std::string where;
};

// A test's name from what its case is: letters and digits, a minus sign
// spelt out, runs of anything else one underscore.
std::string name_of(const std::string &what)
{
    std::string name;
    for (char ch : what)
        if (std::isalnum(static_cast<unsigned char>(ch)))
            name += ch;
        else if (ch == '-')
            name += "minus";
        else if (!name.empty() && name.back() != '_')
            name += '_';
    return name;
}

class SideBySide : public ::testing::TestWithParam<Case> {};

// A sweep over frequencies, handed over in batches of 1, 2, 3 and 5
// systems (a short last batch fills its lanes with its last system) on the
// same solver, the frequency moving from one system to the next. With
// every other seed the solvers are not primed: the first system of the
// first batch chooses the pivots, and the lanes are laid out on them at
// the next batch. check(seeded, values, rhs, w, batch) for each batch.
template <class Check>
void sweep_in_batches(const Case &c, uint64_t seed, Check check)
{
    Seeded s(c, seed);
    double w = std::ldexp(1.0, static_cast<int>(s.rng.below(12)) - 6);
    if (seed % 2) {
        ASSERT_TRUE(s.solvers.prime(s.sweep.at(w))) << s.where;
    }
    int batch = 0;
    for (int count : {2, 1, 3, 5, 2, 5}) {
        std::vector<Values> values, rhs;
        std::vector<double> ws;
        for (int i = 0; i < count; ++i) {
            w *= 1.0 + s.rng.unit();
            ws.push_back(w);
            values.push_back(s.sweep.at(w));
            rhs.push_back(random_rhs(c.n, s.rng));
        }
        check(s, values, rhs, ws, batch++);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST_P(SideBySide, SweepAsOneAtATime)
{
    const Case &c = GetParam();
    for (uint64_t seed = 1; seed <= 12 && !HasFatalFailure(); ++seed)
        sweep_in_batches(c, seed,
                         [](Seeded &s, const std::vector<Values> &values, const std::vector<Values> &rhs,
                            const std::vector<double> &, int) {
                             ASSERT_TRUE(s.solvers.alike(values, rhs)) << s.where << ", " << values.size() << " systems";
                         });
}

// The same sweeps handed over formed: every system formed, or the first
// of a batch whole beside formed ones.
TEST_P(SideBySide, FormedSystemsAsTheirWholeValues)
{
    const Case &c = GetParam();
    for (uint64_t seed = 1; seed <= 8 && !HasFatalFailure(); ++seed)
        sweep_in_batches(c, seed,
                         [seed](Seeded &s, const std::vector<Values> &values, const std::vector<Values> &rhs,
                                const std::vector<double> &w, int batch) {
                             Forming forming{s.sweep, w, std::vector<bool>(w.size(), false),
                                             seed * 100 + static_cast<uint64_t>(batch)};
                             forming.whole[0] = batch % 2 == 1;
                             ASSERT_TRUE(s.solvers.alike(values, rhs, nullptr, &forming))
                                 << s.where << ", " << values.size() << " systems";
                         });
}

const Case kPatterns[] = {Case{"chain", 120, chain}, Case{"reducible", 90, reducible}, Case{"scattered", 60, scattered},
                          Case{"one unknown", 1, chain}};

std::string case_name(const ::testing::TestParamInfo<Case> &info) { return name_of(info.param.what); }

INSTANTIATE_TEST_SUITE_P(Linear, SideBySide, ::testing::ValuesIn(kPatterns), case_name);

// The library's factorisation of the first system, as the solvers hold it:
// where its pivots are, and what its refactorisation on them makes of
// another system.
class FirstPivots {
public:
    FirstPivots(const ams::SparsePattern &p, Values first) : pattern_(p), a_(p)
    {
        numeric_ = klu_z_factor(a_.ap.data(), a_.ai.data(), raw(first), a_.symbolic, &a_.common);
        if (numeric_ && klu_z_rcond(a_.symbolic, numeric_, &a_.common))
            full_rcond_ = a_.common.rcond;
    }
    ~FirstPivots()
    {
        if (numeric_)
            klu_z_free_numeric(&numeric_, &a_.common);
    }
    FirstPivots(const FirstPivots &) = delete;
    FirstPivots &operator=(const FirstPivots &) = delete;

    // The library's refactorisation of v on the first pivots: whether it
    // succeeds, its rcond and, then, b solved with it.
    struct Refactored {
        bool ok;
        double rcond;
        Values x;
    };
    Refactored refactor(Values v, Values b)
    {
        if (!klu_z_refactor(a_.ap.data(), a_.ai.data(), raw(v), a_.symbolic, numeric_, &a_.common))
            return {false, 0.0, {}};
        klu_z_rcond(a_.symbolic, numeric_, &a_.common);
        const double rcond = a_.common.rcond;
        klu_z_solve(a_.symbolic, numeric_, numeric_->n, 1, raw(b), &a_.common);
        return {true, rcond, std::move(b)};
    }
    enum Outcome { kServes, kRefactorFails, kConditioningLost };
    Outcome outcome(const Values &v)
    {
        const Refactored r = refactor(v, Values(static_cast<size_t>(numeric_->n)));
        if (!r.ok)
            return kRefactorFails;
        return r.rcond >= DBL_EPSILON && r.rcond >= 1e-3 * full_rcond_ ? kServes : kConditioningLost;
    }
    bool lay_out(ams::ComplexLaneFactors &lanes)
    {
        ams::ComplexFactorPattern pattern;
        if (!ams::read_complex_pattern(*a_.symbolic, *numeric_, a_.common, a_.ap.data(), a_.ai.data(), pattern))
            return false;
        lanes.assign_pattern(pattern);
        return true;
    }
    // The slot of the first pivot of the largest diagonal block: the
    // refactorisation takes it as it is, with no update before it.
    int first_pivot_slot() const
    {
        int best = 0;
        for (int b = 1; b < a_.symbolic->nblocks; ++b)
            if (block_size(b) > block_size(best))
                best = b;
        const int k = a_.symbolic->R[best];
        return pattern_.position(numeric_->Pnum[k], a_.symbolic->Q[k]);
    }
    // The original column of the smallest pivot.
    int smallest_pivot_column() const
    {
        const double *u = static_cast<const double *>(numeric_->Udiag);
        int best = 0;
        for (int k = 1; k < numeric_->n; ++k)
            if (std::hypot(u[2 * k], u[2 * k + 1]) < std::hypot(u[2 * best], u[2 * best + 1]))
                best = k;
        return a_.symbolic->Q[best];
    }
    bool factored() const { return numeric_ != nullptr; }

private:
    static double *raw(Values &v) { return reinterpret_cast<double *>(v.data()); }
    int block_size(int b) const { return a_.symbolic->R[b + 1] - a_.symbolic->R[b]; }
    const ams::SparsePattern &pattern_;
    Analysis a_;
    klu_numeric *numeric_ = nullptr;
    double full_rcond_ = 0.0;
};

template <typename Change>
void each_entry(const ams::SparsePattern &p, Values &v, Change change)
{
    for (int col = 0; col < p.size(); ++col)
        for (int q = p.col_start()[static_cast<size_t>(col)]; q < p.col_start()[static_cast<size_t>(col) + 1]; ++q)
            change(p.row_index()[static_cast<size_t>(q)], col, v[static_cast<size_t>(q)]);
}

// A system the first pivots do not serve, made from one they do.
struct Departure {
    const char *what;
    enum Kind { kRefactorFails, kConditioningLost, kSingular } kind;
    void (*change)(const ams::SparsePattern &p, const FirstPivots &first, Values &v);
};

void PrintTo(const Departure &d, std::ostream *os) { *os << d.what; }

const Departure kDepartures[] = {
    {"a first pivot exactly zero", Departure::kRefactorFails,
     [](const ams::SparsePattern &, const FirstPivots &f, Values &v) {
         v[static_cast<size_t>(f.first_pivot_slot())] = {0.0, 0.0};
     }},
    {"a first pivot exactly -0", Departure::kRefactorFails,
     [](const ams::SparsePattern &, const FirstPivots &f, Values &v) {
         v[static_cast<size_t>(f.first_pivot_slot())] = {-0.0, -0.0};
     }},
    {"the smallest pivot's column a billionth", Departure::kConditioningLost,
     [](const ams::SparsePattern &p, const FirstPivots &f, Values &v) {
         const int column = f.smallest_pivot_column();
         each_entry(p, v, [&](int, int col, std::complex<double> &x) {
             if (col == column)
                 x *= 1e-9;
         });
     }},
    {"a NaN first pivot", Departure::kConditioningLost,
     [](const ams::SparsePattern &, const FirstPivots &f, Values &v) {
         v[static_cast<size_t>(f.first_pivot_slot())] = {NAN, 1.0};
     }},
    {"a zero column", Departure::kSingular,
     [](const ams::SparsePattern &p, const FirstPivots &f, Values &v) {
         const int column = f.smallest_pivot_column();
         each_entry(p, v, [&](int, int col, std::complex<double> &x) {
             if (col == column)
                 x = 0.0;
         });
     }},
    {"a zero row", Departure::kSingular,
     [](const ams::SparsePattern &p, const FirstPivots &, Values &v) {
         each_entry(p, v, [&](int row, int, std::complex<double> &x) {
             if (row == p.size() / 2)
                 x = 0.0;
         });
     }},
};

class Departures : public ::testing::TestWithParam<std::tuple<Case, Departure>> {};

// One system of a batch leaves the first pivots, the others (on the lanes
// beside it and in the remainder) do not; it goes to a factorisation of its
// own, or to the same error, as it would one at a time, at every place in
// batches of 2, 3 and 5; handed over formed too.
TEST_P(Departures, OneLaneLeavesThePivotsAsOneAtATime)
{
    const Case &c = std::get<0>(GetParam());
    const Departure &d = std::get<1>(GetParam());
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        Seeded s(c, seed);
        const Values first = s.sweep.at(1.0);
        ASSERT_TRUE(s.solvers.prime(first)) << s.where;
        FirstPivots pivots(s.solvers.pattern, first);
        ASSERT_TRUE(pivots.factored());
        for (int count : {2, 3, 5})
            for (int at = 0; at < count; ++at) {
                const std::string here = s.where + ", system " + std::to_string(at) + " of " + std::to_string(count);
                std::vector<Values> values, rhs;
                Forming forming{s.sweep, {}, std::vector<bool>(static_cast<size_t>(count), false), seed};
                for (int i = 0; i < count; ++i) {
                    forming.w.push_back(1.0 + 0.01 * s.rng.unit());
                    values.push_back(s.sweep.at(forming.w.back()));
                    rhs.push_back(random_rhs(c.n, s.rng));
                }
                Values &departing = values[static_cast<size_t>(at)];
                d.change(s.solvers.pattern, pivots, departing);
                std::vector<ams::Status> statuses;
                ASSERT_TRUE(s.solvers.alike(values, rhs, &statuses)) << here;
                // Formed, the departing system's changes given: the same.
                ASSERT_TRUE(s.solvers.alike(values, rhs, nullptr, &forming)) << here << ", formed";
                // The case is what it says.
                for (int i = 0; i < count; ++i)
                    if (i != at) {
                        ASSERT_EQ(pivots.outcome(values[static_cast<size_t>(i)]), FirstPivots::kServes) << here;
                    }
                const FirstPivots::Outcome o = pivots.outcome(departing);
                if (d.kind == Departure::kSingular) {
                    ASSERT_NE(o, FirstPivots::kServes) << here;
                    ASSERT_FALSE(statuses[static_cast<size_t>(at)]) << here;
                    EXPECT_EQ(statuses[static_cast<size_t>(at)].error().message.rfind("singular matrix", 0), 0u);
                } else {
                    ASSERT_EQ(o, d.kind == Departure::kRefactorFails ? FirstPivots::kRefactorFails
                                                                     : FirstPivots::kConditioningLost)
                        << here;
                }
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Linear, Departures,
                         ::testing::Combine(::testing::Values(Case{"chain", 40, chain},
                                                              Case{"reducible", 40, reducible},
                                                              Case{"scattered", 30, scattered}),
                                            ::testing::ValuesIn(kDepartures)),
                         [](const ::testing::TestParamInfo<std::tuple<Case, Departure>> &info) {
                             return name_of(std::string(std::get<0>(info.param).what) + " " +
                                            std::get<1>(info.param).what);
                         });

// Values with their own rules in the arithmetic, put where they reach the
// row scales, the magnitudes, the divisions or the pivots.
struct Special {
    const char *what;
    enum Where { kEntry, kFirstPivot, kRow, kColumn, kEveryThird, kEveryRealPart, kEveryImaginaryPart } where;
    std::complex<double> value;
};

void PrintTo(const Special &s, std::ostream *os) { *os << s.what; }

// Puts s into v: into one entry, a row, a column or every third entry; or
// as the real (imaginary) part of every entry, and of the right-hand side.
void apply(const Special &s, const ams::SparsePattern &p, const FirstPivots &f, SplitMix64 &rng, Values &v, Values &rhs)
{
    const int at = static_cast<int>(rng.below(static_cast<size_t>(p.size())));
    switch (s.where) {
    case Special::kEntry:
        v[rng.below(v.size())] = s.value;
        break;
    case Special::kFirstPivot:
        v[static_cast<size_t>(f.first_pivot_slot())] = s.value;
        break;
    case Special::kRow:
    case Special::kColumn:
        each_entry(p, v, [&](int row, int col, std::complex<double> &x) {
            if ((s.where == Special::kRow ? row : col) == at)
                x = s.value;
        });
        break;
    case Special::kEveryThird:
        for (size_t i = rng.below(3); i < v.size(); i += 3)
            v[i] = s.value;
        break;
    case Special::kEveryRealPart:
    case Special::kEveryImaginaryPart:
        for (Values *u : {&v, &rhs})
            for (std::complex<double> &x : *u)
                if (s.where == Special::kEveryRealPart)
                    x.real(s.value.real());
                else
                    x.imag(s.value.imag());
        break;
    }
}

const Special kSpecials[] = {
    {"a zero entry", Special::kEntry, {0.0, 0.0}},
    {"a -0 entry", Special::kEntry, {-0.0, -0.0}},
    {"zeros of both signs in every third entry", Special::kEveryThird, {-0.0, 0.0}},
    {"a NaN entry", Special::kEntry, {NAN, 1.0}},
    {"a -NaN imaginary part", Special::kEntry, {1.0, -NAN}},
    {"a NaN row", Special::kRow, {NAN, -NAN}},
    {"a row of the processor's own NaN", Special::kRow, {processors_nan(), processors_nan()}},
    {"an infinite entry", Special::kEntry, {INFINITY, 0.0}},
    {"infinities of both signs in an entry", Special::kEntry, {-INFINITY, INFINITY}},
    {"an infinite pivot", Special::kFirstPivot, {INFINITY, -1.0}},
    {"an infinite row", Special::kRow, {-INFINITY, 0.0}},
    {"a subnormal entry", Special::kEntry, {0x1p-1070, -0x1p-1074}},
    {"a subnormal pivot", Special::kFirstPivot, {0x1p-1074, 0.0}},
    {"a subnormal column", Special::kColumn, {0x1p-1060, 0x1p-1073}},
    {"a huge row", Special::kRow, {0x1p1020, -0x1p1021}},
    {"an entry whose magnitude overflows", Special::kEntry, {0x1p1023, -0x1p1023}},
    {"purely real", Special::kEveryImaginaryPart, {0.0, 0.0}},
    {"purely real, every imaginary part -0", Special::kEveryImaginaryPart, {0.0, -0.0}},
    {"purely imaginary", Special::kEveryRealPart, {0.0, 0.0}},
    {"purely imaginary, every real part -0", Special::kEveryRealPart, {-0.0, 0.0}},
};

class SpecialValues : public ::testing::TestWithParam<Special> {};

// Each special value in one lane beside an ordinary system, in both lanes
// (each system its own place for it) and in the remainder.
TEST_P(SpecialValues, AsOneAtATime)
{
    const Special &value = GetParam();
    for (const Case &c : kPatterns) {
        for (uint64_t seed = 1; seed <= 6; ++seed) {
            Seeded s(Case{c.what, std::min(c.n, 30), c.pattern}, seed);
            const Values first = s.sweep.at(1.0);
            ASSERT_TRUE(s.solvers.prime(first)) << s.where;
            FirstPivots pivots(s.solvers.pattern, first);
            ASSERT_TRUE(pivots.factored());
            // Which systems of each batch get the special value.
            for (const std::vector<bool> &special :
                 {std::vector<bool>{true, false}, {false, true}, {true, true}, {false, false, true}}) {
                std::vector<Values> values, rhs;
                for (bool is_special : special) {
                    values.push_back(s.sweep.at(1.0 + s.rng.unit()));
                    rhs.push_back(random_rhs(s.solvers.pattern.size(), s.rng));
                    if (is_special)
                        apply(value, s.solvers.pattern, pivots, s.rng, values.back(), rhs.back());
                }
                ASSERT_TRUE(s.solvers.alike(values, rhs)) << s.where << ", " << special.size() << " systems";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Linear, SpecialValues, ::testing::ValuesIn(kSpecials),
                         [](const ::testing::TestParamInfo<Special> &info) { return name_of(info.param.what); });

bool nans_only_the_processors(const Values &v)
{
    const double made = processors_nan();
    for (const std::complex<double> &z : v)
        for (double d : {z.real(), z.imag()})
            if (d != d && std::memcmp(&d, &made, sizeof d) != 0)
                return false;
    return true;
}

// `nan_bits`: NaNs must match to the bit as well.
bool same_bits(const Values &a, const Values &b, bool nan_bits)
{
    auto same = [&](double x, double y) { return nan_bits ? std::memcmp(&x, &y, sizeof x) == 0 : same_bits(x, y); };
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!same(a[i].real(), b[i].real()) || !same(a[i].imag(), b[i].imag()))
            return false;
    return true;
}

class LaneFactors : public ::testing::TestWithParam<Case> {};

// Beneath the solver: the lanes' refactorisation against the library's on
// the same pivots, lane by lane, for every pairing of a departure with a
// special value. Each lane fails where the library's refactorisation does,
// and elsewhere has its rcond (0 where the library's is NaN) and its
// solution, the lanes the solver would not keep as well.
TEST_P(LaneFactors, RefactorAndSolveAsTheLibrary)
{
    const Case &c = GetParam();
    constexpr int kLanes = ams::ComplexLaneFactors::kLanes;
    for (uint64_t seed = 1; seed <= 3; ++seed) {
        Seeded s(c, seed);
        const ams::SparsePattern &p = s.solvers.pattern;
        FirstPivots pivots(p, s.sweep.at(1.0));
        ASSERT_TRUE(pivots.factored());
        ams::ComplexLaneFactors lanes;
        ASSERT_TRUE(pivots.lay_out(lanes));
        for (const Special &special : kSpecials)
            for (const Departure &departure : kDepartures)
                for (int departing = 0; departing < kLanes; ++departing) {
                    const std::string here = s.where + ", " + special.what + " beside " + departure.what;
                    std::vector<Values> values, rhs;
                    for (int l = 0; l < kLanes; ++l) {
                        values.push_back(s.sweep.at(1.0 + s.rng.unit()));
                        rhs.push_back(random_rhs(p.size(), s.rng));
                        if (l == departing)
                            departure.change(p, pivots, values.back());
                        else
                            apply(special, p, pivots, s.rng, values.back(), rhs.back());
                    }
                    const ams::Cx *a[kLanes];
                    ams::Cx *b[kLanes];
                    std::vector<Values> x = rhs;
                    for (int l = 0; l < kLanes; ++l) {
                        a[l] = reinterpret_cast<const ams::Cx *>(values[static_cast<size_t>(l)].data());
                        b[l] = reinterpret_cast<ams::Cx *>(x[static_cast<size_t>(l)].data());
                    }
                    const unsigned failed = lanes.factor_and_solve(a, b);
                    unsigned solved = 0;
                    std::vector<FirstPivots::Refactored> theirs;
                    for (int l = 0; l < kLanes; ++l) {
                        theirs.push_back(pivots.refactor(values[static_cast<size_t>(l)], rhs[static_cast<size_t>(l)]));
                        const FirstPivots::Refactored &t = theirs.back();
                        ASSERT_EQ(!t.ok, (failed >> l & 1u) != 0) << here << ", lane " << l;
                        if (!t.ok)
                            continue;
                        const double rcond = std::isnan(t.rcond) ? 0.0 : t.rcond;
                        EXPECT_TRUE(same_bits(lanes.rcond(l), rcond))
                            << here << ", lane " << l << ": rcond " << lanes.rcond(l) << ", not " << rcond;
                        solved |= 1u << l;
                    }
                    lanes.write_solutions(b, solved);
                    for (size_t l = 0; l < kLanes; ++l)
                        if (solved >> l & 1u) {
                            const bool nan_bits =
                                nans_only_the_processors(values[l]) && nans_only_the_processors(rhs[l]);
                            EXPECT_TRUE(same_bits(x[l], theirs[l].x, nan_bits)) << here << ", lane " << l;
                        }
                }
    }
}

INSTANTIATE_TEST_SUITE_P(Linear, LaneFactors, ::testing::ValuesIn(kPatterns), case_name);

class NanInARow : public ::testing::TestWithParam<Case> {};

// A row's scale is its largest magnitude, taken column by column, and a
// NaN is kept or dropped by where it comes in that order: the row with the
// most entries gets a NaN (of either sign) in each of its columns in turn,
// one system each, side by side with one another and with ordinary ones.
TEST_P(NanInARow, EachColumnAsOneAtATime)
{
    const Case &c = GetParam();
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        Seeded s(c, seed);
        const ams::SparsePattern &p = s.solvers.pattern;
        ASSERT_TRUE(s.solvers.prime(s.sweep.at(1.0))) << s.where;
        std::vector<int> entries(static_cast<size_t>(p.size()), 0);
        for (int row : p.row_index())
            ++entries[static_cast<size_t>(row)];
        const int row = static_cast<int>(std::max_element(entries.begin(), entries.end()) - entries.begin());
        std::vector<Values> alone, beside, rhs_alone, rhs_beside;
        for (int col = 0; col < p.size(); ++col) {
            const int q = p.position(row, col);
            if (q < 0)
                continue;
            Values v = s.sweep.at(1.0 + 0.01 * s.rng.unit());
            v[static_cast<size_t>(q)] = col % 2 ? std::complex<double>(NAN, 0.0) : std::complex<double>(1.0, -NAN);
            alone.push_back(v);
            rhs_alone.push_back(random_rhs(p.size(), s.rng));
            beside.push_back(v);
            beside.push_back(s.sweep.at(1.0 + 0.01 * s.rng.unit()));
            rhs_beside.push_back(rhs_alone.back());
            rhs_beside.push_back(random_rhs(p.size(), s.rng));
        }
        ASSERT_TRUE(s.solvers.alike(alone, rhs_alone)) << s.where << ", row " << row;
        ASSERT_TRUE(s.solvers.alike(beside, rhs_beside)) << s.where << ", row " << row << ", beside others";
    }
}

INSTANTIATE_TEST_SUITE_P(Linear, NanInARow,
                         ::testing::Values(Case{"reducible", 40, reducible}, Case{"scattered", 30, scattered},
                                           Case{"chain", 30, chain}),
                         case_name);

} // namespace

namespace {

// A solver that takes another's analysis solves as one that made its own,
// and one offered the analysis of another pattern (the same size, other
// entries) keeps to its own: taken, that analysis would order and block a
// matrix it does not describe.
TEST(SharedAnalysis, SolvesAsItsOwnAndOnlyForItsPattern)
{
    SplitMix64 rng{7};
    const ams::SparsePattern p = make_pattern(Case{"reducible", 90, reducible}, rng);
    const ams::SparsePattern other = make_pattern(Case{"scattered", 90, scattered}, rng);
    const Sweep sweep(p, rng);
    auto solve = [&](ams::SparseLu &lu, Values b) {
        EXPECT_TRUE(lu.factor_with_first_pivots(sweep.at(1.0)));
        EXPECT_TRUE(lu.solve(b));
        return b;
    };
    const auto named = Solvers::name;
    const Values b = random_rhs(p.size(), rng);
    ams::SparseLu own(p, named), elsewhere(other, named);
    const Values want = solve(own, b);
    ASSERT_TRUE(elsewhere.factor_with_first_pivots(Sweep(other, rng).at(1.0)));
    for (ams::SparseLu *from : {&own, &elsewhere}) {
        ams::SparseLu taker(p, named);
        taker.share_analysis(*from);
        EXPECT_TRUE(same_bits(solve(taker, b), want, false)) << (from == &own ? "same pattern" : "other pattern");
    }
}

} // namespace
