// Sparse patterns and values the linear solver's tests share: chains,
// reducible matrices (diagonal blocks, blocks of one, entries above the
// blocks) and scattered fill that needs row pivoting; the factorisation
// library's analysis of a pattern.
#ifndef TESTS_SPARSE_PATTERNS_H
#define TESTS_SPARSE_PATTERNS_H

#include <klu.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

#include "linear/sparse_pattern.h"
#include "split_mix64.h"

namespace sparse_patterns {

struct Entry {
    int row, col;
};

struct Case {
    const char *what;
    int n;
    std::vector<Entry> (*pattern)(int n, SplitMix64 &rng);
};

inline void PrintTo(const Case &c, std::ostream *os) { *os << c.what; }

// A chain: each unknown coupled to its neighbours, as a ladder is.
inline std::vector<Entry> chain(int n, SplitMix64 &)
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
inline std::vector<Entry> reducible(int n, SplitMix64 &rng)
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
inline std::vector<Entry> scattered(int n, SplitMix64 &rng)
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
inline std::vector<double> values_for(const ams::SparsePattern &p, SplitMix64 &rng)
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

inline ams::SparsePattern pattern_of(int n, const std::vector<Entry> &entries)
{
    ams::SparsePattern pattern(n);
    for (const Entry &e : entries)
        pattern.add(e.row, e.col);
    pattern.finalize();
    return pattern;
}

inline ams::SparsePattern make_pattern(const Case &c, SplitMix64 &rng) { return pattern_of(c.n, c.pattern(c.n, rng)); }

// The library's analysis of a pattern.
struct Analysis {
    explicit Analysis(const ams::SparsePattern &p) : ap(p.col_start()), ai(p.row_index())
    {
        klu_defaults(&common);
        symbolic = klu_analyze(p.size(), ap.data(), ai.data(), &common);
    }
    ~Analysis() { klu_free_symbolic(&symbolic, &common); }
    Analysis(const Analysis &) = delete;
    Analysis &operator=(const Analysis &) = delete;
    std::vector<int> ap, ai; // the library wants them non-const
    klu_common common;
    klu_symbolic *symbolic = nullptr;
};

} // namespace sparse_patterns

#endif
