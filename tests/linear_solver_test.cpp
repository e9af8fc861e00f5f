// The solver's own sweeps over the factors against the factorisation
// library's solve on the same factors: the solutions must be the same to
// the bit, for chains (where the sweeps keep the next unknown in a
// register), reducible matrices (diagonal blocks, singletons, entries above
// the blocks), rows that need pivoting, and again after a refactorisation.
// Likewise our real refactorisation, its conditioning figure and the solve
// on it against the library's, on the same pivots, with either row scaling,
// over new values and zero, tiny, NaN and infinite ones; and the solver
// keeping the pivots or factoring afresh just where it did on the
// library's refactorisation.
#include <gtest/gtest.h>

#include <klu.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "linear/klu_real_layout.h"
#include "linear/real_refactor.h"
#include "linear/sparse_solver.h"
#include "linear/triangular_factors.h"
#include "sparse_patterns.h"
#include "split_mix64.h"

namespace {

using namespace sparse_patterns;

// The library's factorisation as the solver drives it, by its own routines
// alone: refactored on the pivots in hand while they keep the conditioning
// close to that of the factorisation that chose them, factored afresh
// otherwise.
class Reference {
public:
    explicit Reference(const ams::SparsePattern &p) : a_(p) {}
    ~Reference()
    {
        if (numeric_)
            klu_free_numeric(&numeric_, &a_.common);
    }
    // False where the fresh factorisation is singular too.
    bool factor(std::vector<double> v)
    {
        if (numeric_) {
            if (klu_refactor(a_.ap.data(), a_.ai.data(), v.data(), a_.symbolic, numeric_, &a_.common) &&
                klu_rcond(a_.symbolic, numeric_, &a_.common) && a_.common.rcond >= DBL_EPSILON &&
                a_.common.rcond >= 1e-3 * full_rcond_)
                return true;
            klu_free_numeric(&numeric_, &a_.common);
        }
        numeric_ = klu_factor(a_.ap.data(), a_.ai.data(), v.data(), a_.symbolic, &a_.common);
        if (!numeric_)
            return false;
        klu_rcond(a_.symbolic, numeric_, &a_.common);
        full_rcond_ = a_.common.rcond;
        if (full_rcond_ >= DBL_EPSILON)
            return true;
        klu_free_numeric(&numeric_, &a_.common);
        return false;
    }
    void solve(std::vector<double> &b)
    {
        ASSERT_TRUE(klu_solve(a_.symbolic, numeric_, static_cast<int>(b.size()), 1, b.data(), &a_.common));
    }

private:
    Analysis a_;
    klu_numeric *numeric_ = nullptr;
    double full_rcond_ = 0.0;
};

// The solver and the library, each on its own, on one pattern of a case.
struct SolverAndLibrary {
    SolverAndLibrary(const Case &c, SplitMix64 &rng)
        : pattern(make_pattern(c, rng)), lu(pattern, [](int k) { return std::to_string(k); }), ref(pattern)
    {
    }
    // Whether both solve b to the same bits.
    bool solve_alike(std::vector<double> b)
    {
        std::vector<double> expected = b;
        ref.solve(expected);
        return lu.solve(b) && std::memcmp(b.data(), expected.data(), b.size() * sizeof(double)) == 0;
    }
    ams::SparsePattern pattern;
    ams::SparseLu lu;
    Reference ref;
};

class Sweeps : public ::testing::TestWithParam<Case> {};

TEST_P(Sweeps, SolveAsTheLibraryDoesToTheBit)
{
    const Case &c = GetParam();
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        SplitMix64 rng{seed};
        SolverAndLibrary both(c, rng);
        // A first factorisation, then values a little off those, which the
        // solver refactors with the pivots it has.
        std::vector<double> values = values_for(both.pattern, rng);
        for (int round = 0; round < 2; ++round) {
            if (round > 0)
                for (double &v : values)
                    v *= 1.0 + 0.01 * (rng.unit() - 0.5);
            ASSERT_TRUE(both.lu.factor(values)) << "seed " << seed;
            ASSERT_TRUE(both.ref.factor(values)) << "seed " << seed;
            for (int rhs = 0; rhs < 3; ++rhs) {
                std::vector<double> b(static_cast<size_t>(c.n));
                for (double &x : b)
                    x = std::ldexp(rng.unit() - 0.5, static_cast<int>(rng.below(40)) - 20);
                ASSERT_TRUE(both.solve_alike(b)) << c.what << ", seed " << seed << ", round " << round;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Linear, Sweeps,
                         ::testing::Values(Case{"chain", 200, chain}, Case{"reducible", 120, reducible},
                                           Case{"scattered", 80, scattered}, Case{"one unknown", 1, chain}));

// Upper triangular: every diagonal block a single pivot, everything else
// above the blocks.
std::vector<Entry> triangular(int n, SplitMix64 &rng)
{
    std::vector<Entry> e;
    for (int i = 0; i < n; ++i) {
        e.push_back({i, i});
        for (int k = 0; k < 2 && i + 1 < n; ++k)
            e.push_back({i, i + 1 + static_cast<int>(rng.below(static_cast<size_t>(n - i - 1)))});
    }
    return e;
}

bool same_bits(const std::vector<double> &a, const std::vector<double> &b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// New values for a pattern already factored, as the refactorisation meets
// them: near the first, unrelated to them, or numerically singular or
// poisoned in one place.
struct Revalue {
    const char *what;
    void (*apply)(const ams::SparsePattern &p, SplitMix64 &rng, std::vector<double> &v);
};

void one_column(const ams::SparsePattern &p, SplitMix64 &rng, std::vector<double> &v, double factor)
{
    const int c = static_cast<int>(rng.below(static_cast<size_t>(p.size())));
    for (int q = p.col_start()[static_cast<size_t>(c)]; q < p.col_start()[static_cast<size_t>(c) + 1]; ++q)
        v[static_cast<size_t>(q)] *= factor;
}

void one_entry(SplitMix64 &rng, std::vector<double> &v, double value) { v[rng.below(v.size())] = value; }

const Revalue kRevalues[] = {
    {"perturbed",
     [](const ams::SparsePattern &, SplitMix64 &rng, std::vector<double> &v) {
         for (double &x : v)
             x *= 1.0 + 0.5 * (rng.unit() - 0.5);
     }},
    {"fresh", [](const ams::SparsePattern &p, SplitMix64 &rng, std::vector<double> &v) { v = values_for(p, rng); }},
    {"a zero column",
     [](const ams::SparsePattern &p, SplitMix64 &rng, std::vector<double> &v) { one_column(p, rng, v, 0.0); }},
    {"a tiny column",
     [](const ams::SparsePattern &p, SplitMix64 &rng, std::vector<double> &v) { one_column(p, rng, v, 1e-300); }},
    {"a NaN", [](const ams::SparsePattern &, SplitMix64 &rng, std::vector<double> &v) { one_entry(rng, v, NAN); }},
    {"a negative NaN",
     [](const ams::SparsePattern &, SplitMix64 &rng, std::vector<double> &v) { one_entry(rng, v, -NAN); }},
    {"an infinity",
     [](const ams::SparsePattern &, SplitMix64 &rng, std::vector<double> &v) { one_entry(rng, v, -INFINITY); }},
};

// The library's factors of one pattern with the row scaling asked for,
// laid out for our refactorisation and the sweeps.
struct LibraryFactors {
    LibraryFactors(const ams::SparsePattern &p, int scale, const std::vector<double> &first) : a(p)
    {
        a.common.scale = scale;
        refactor_first(first);
    }
    ~LibraryFactors()
    {
        if (numeric)
            klu_free_numeric(&numeric, &a.common);
    }
    // A factorisation with pivots of its own, laid out and planned on.
    void refactor_first(std::vector<double> v)
    {
        if (numeric)
            klu_free_numeric(&numeric, &a.common);
        numeric = klu_factor(a.ap.data(), a.ai.data(), v.data(), a.symbolic, &a.common);
        ASSERT_NE(numeric, nullptr);
        ASSERT_TRUE(ams::lay_out_real(*a.symbolic, *numeric, a.common, true, ours));
        ASSERT_TRUE(own.plan(ours, a.ap.data(), a.ai.data(),
                             a.common.scale == 1 ? ams::RowScaling::kSum : ams::RowScaling::kMax));
    }
    // The library's factors as they stand, in a layout of their own.
    ams::TriangularFactors theirs()
    {
        ams::TriangularFactors t;
        EXPECT_TRUE(ams::lay_out_real(*a.symbolic, *numeric, a.common, true, t));
        return t;
    }
    Analysis a;
    klu_numeric *numeric = nullptr;
    ams::TriangularFactors ours;
    ams::RealRefactor own;
};

class RealRefactorisation : public ::testing::TestWithParam<Case> {};

// Refactored on the first factorisation's pivots, by the library and by
// us: the same success, rcond, factors (row scales too) and solutions.
TEST_P(RealRefactorisation, FactorsAsTheLibraryDoesToTheBit)
{
    const Case &c = GetParam();
    for (int scale : {2, 1})
        for (const Revalue &revalue : kRevalues)
            for (uint64_t seed = 1; seed <= 12; ++seed) {
                SCOPED_TRACE(std::string(c.what) + ", " + revalue.what + ", scale " + std::to_string(scale) +
                             ", seed " + std::to_string(seed));
                SplitMix64 rng{seed};
                const ams::SparsePattern pattern = make_pattern(c, rng);
                const std::vector<double> first = values_for(pattern, rng);
                LibraryFactors f(pattern, scale, first);
                for (int round = 0; round < 3; ++round) {
                    std::vector<double> v = first;
                    revalue.apply(pattern, rng, v);
                    const bool ours = f.own.refactor(f.a.ap.data(), v.data(), f.ours);
                    const bool theirs =
                        klu_refactor(f.a.ap.data(), f.a.ai.data(), v.data(), f.a.symbolic, f.numeric, &f.a.common);
                    ASSERT_EQ(ours, theirs) << "round " << round;
                    if (!ours) {
                        f.refactor_first(first);
                        continue;
                    }
                    ASSERT_TRUE(klu_rcond(f.a.symbolic, f.numeric, &f.a.common));
                    EXPECT_TRUE(same_bits(f.own.rcond(), f.a.common.rcond))
                        << f.own.rcond() << " against " << f.a.common.rcond << ", round " << round;
                    ams::TriangularFactors theirs_laid_out = f.theirs();
                    ASSERT_TRUE(same_bits(f.ours.values(), theirs_laid_out.values())) << "round " << round;
                    std::vector<double> b(static_cast<size_t>(c.n));
                    for (double &x : b)
                        x = rng.unit() - 0.5;
                    std::vector<double> expected = b;
                    ASSERT_TRUE(klu_solve(f.a.symbolic, f.numeric, c.n, 1, expected.data(), &f.a.common));
                    f.ours.solve(b.data());
                    EXPECT_TRUE(same_bits(b, expected)) << "round " << round;
                }
            }
}

// Diagonals a millionth of what they were: the first pivots lose too much
// accuracy and the solver must factor afresh, as it did on the library's
// refactorisation; in between, values it keeps the pivots for.
TEST_P(RealRefactorisation, SolverKeepsAndLeavesPivotsAsOnTheLibrarys)
{
    const Case &c = GetParam();
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        SplitMix64 rng{seed};
        SolverAndLibrary both(c, rng);
        const std::vector<double> first = values_for(both.pattern, rng);
        for (int round = 0; round < 6; ++round) {
            std::vector<double> v = first;
            kRevalues[0].apply(both.pattern, rng, v);
            if (round % 2 == 1)
                for (int col = 0; col < c.n; ++col)
                    v[static_cast<size_t>(both.pattern.position(col, col))] *= 1e-6;
            const bool theirs = both.ref.factor(v);
            ASSERT_EQ(static_cast<bool>(both.lu.factor(v)), theirs)
                << c.what << ", seed " << seed << ", round " << round;
            if (!theirs)
                continue;
            std::vector<double> b(static_cast<size_t>(c.n));
            for (double &x : b)
                x = rng.unit() - 0.5;
            ASSERT_TRUE(both.solve_alike(b)) << c.what << ", seed " << seed << ", round " << round;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Linear, RealRefactorisation,
                         ::testing::Values(Case{"chain", 150, chain}, Case{"reducible", 120, reducible},
                                           Case{"blocks of one", 60, triangular}, Case{"scattered", 80, scattered},
                                           Case{"one unknown", 1, chain}));

} // namespace
