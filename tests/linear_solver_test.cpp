// The solver's own sweeps over the factors against the factorisation
// library's solve on the same factors: the solutions must be the same to
// the bit, for chains (where the sweeps keep the next unknown in a
// register), reducible matrices (diagonal blocks, singletons, entries above
// the blocks), rows that need pivoting, and again after a refactorisation.
#include <gtest/gtest.h>

#include <klu.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "linear/sparse_solver.h"
#include "split_mix64.h"

namespace {

struct Entry {
    int row, col;
};

struct Case {
    const char *what;
    int n;
    std::vector<Entry> (*pattern)(int n, SplitMix64 &rng);
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.what; }

// A chain: each unknown coupled to its neighbours, as a ladder is.
std::vector<Entry> chain(int n, SplitMix64 &)
{
    std::vector<Entry> e;
    for (int i = 0; i < n; ++i) {
        e.push_back({i, i});
        if (i + 1 < n) {
            e.push_back({i, i + 1});
            e.push_back({i + 1, i});
        }
    }
    return e;
}

// Upper block triangular: chains of a few unknowns, singletons between them,
// and couplings from later blocks into earlier ones only.
std::vector<Entry> reducible(int n, SplitMix64 &rng)
{
    std::vector<Entry> e;
    int start = 0;
    while (start < n) {
        const int size = std::min(n - start, 1 + static_cast<int>(rng.below(5)));
        for (int i = start; i < start + size; ++i) {
            e.push_back({i, i});
            if (i + 1 < start + size) {
                e.push_back({i, i + 1});
                e.push_back({i + 1, i});
            }
        }
        for (int k = 0; k < 3 && start > 0; ++k)
            e.push_back({static_cast<int>(rng.below(static_cast<size_t>(start))),
                         start + static_cast<int>(rng.below(static_cast<size_t>(size)))});
        start += size;
    }
    return e;
}

// Unstructured, with fill, and off-diagonal entries large enough to pivot on.
std::vector<Entry> scattered(int n, SplitMix64 &rng)
{
    std::vector<Entry> e;
    for (int i = 0; i < n; ++i) {
        e.push_back({i, i});
        for (int k = 0; k < 3; ++k)
            e.push_back({i, static_cast<int>(rng.below(static_cast<size_t>(n)))});
    }
    return e;
}

// Values for the pattern: diagonals small next to their rows now and then,
// so that some pivots leave the diagonal; rows of very different scales.
std::vector<double> values_for(const ams::SparsePattern &p, SplitMix64 &rng)
{
    std::vector<double> v(static_cast<size_t>(p.nonzeros()));
    const std::vector<int> &start = p.col_start(), &rows = p.row_index();
    for (int c = 0; c < p.size(); ++c)
        for (int k = start[static_cast<size_t>(c)]; k < start[static_cast<size_t>(c) + 1]; ++k) {
            const int r = rows[static_cast<size_t>(k)];
            const double scale = std::ldexp(1.0, static_cast<int>(r % 7) * 9 - 27);
            const double off = rng.unit() - 0.5;
            v[static_cast<size_t>(k)] = scale * (r == c ? (rng.below(4) == 0 ? 1e-3 * off : 4.0 + off) : off);
        }
    return v;
}

// The library's own analysis, factorisation and solve, as the solver calls it.
class Reference {
public:
    explicit Reference(const ams::SparsePattern &p) : ap_(p.col_start()), ai_(p.row_index())
    {
        klu_defaults(&common_);
        symbolic_ = klu_analyze(p.size(), ap_.data(), ai_.data(), &common_);
    }
    ~Reference()
    {
        if (numeric_)
            klu_free_numeric(&numeric_, &common_);
        klu_free_symbolic(&symbolic_, &common_);
    }
    void factor(std::vector<double> v)
    {
        if (numeric_)
            ASSERT_TRUE(klu_refactor(ap_.data(), ai_.data(), v.data(), symbolic_, numeric_, &common_));
        else
            numeric_ = klu_factor(ap_.data(), ai_.data(), v.data(), symbolic_, &common_);
        ASSERT_NE(numeric_, nullptr);
    }
    void solve(std::vector<double> &b)
    {
        ASSERT_TRUE(klu_solve(symbolic_, numeric_, static_cast<int>(b.size()), 1, b.data(), &common_));
    }

private:
    std::vector<int> ap_, ai_;
    klu_common common_;
    klu_symbolic *symbolic_ = nullptr;
    klu_numeric *numeric_ = nullptr;
};

class Sweeps : public ::testing::TestWithParam<Case> {};

TEST_P(Sweeps, SolveAsTheLibraryDoesToTheBit)
{
    const Case &c = GetParam();
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        SplitMix64 rng{seed};
        ams::SparsePattern pattern(c.n);
        for (const Entry &e : c.pattern(c.n, rng))
            pattern.add(e.row, e.col);
        pattern.finalize();
        ams::SparseLu lu(pattern, [](int k) { return std::to_string(k); });
        Reference ref(pattern);
        // A first factorisation, then values a little off those, which the
        // solver refactors with the pivots it has.
        std::vector<double> values = values_for(pattern, rng);
        for (int round = 0; round < 2; ++round) {
            if (round > 0)
                for (double &v : values)
                    v *= 1.0 + 0.01 * (rng.unit() - 0.5);
            ASSERT_TRUE(lu.factor(values)) << "seed " << seed;
            ref.factor(values);
            for (int rhs = 0; rhs < 3; ++rhs) {
                std::vector<double> b(static_cast<size_t>(c.n));
                for (double &x : b)
                    x = std::ldexp(rng.unit() - 0.5, static_cast<int>(rng.below(40)) - 20);
                std::vector<double> expected = b;
                ref.solve(expected);
                ASSERT_TRUE(lu.solve(b));
                ASSERT_EQ(0, std::memcmp(b.data(), expected.data(), b.size() * sizeof(double)))
                    << c.what << ", seed " << seed << ", round " << round;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Linear, Sweeps,
                         ::testing::Values(Case{"chain", 200, chain}, Case{"reducible", 120, reducible},
                                           Case{"scattered", 80, scattered}, Case{"one unknown", 1, chain}));

} // namespace
