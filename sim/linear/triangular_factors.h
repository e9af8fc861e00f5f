// The real factors of a sparse LU, laid out for the forward and backward
// sweeps of a solve: P (R \ A) Q = L U + F in block upper triangular form
// (the diagonal blocks factored, F the entries above them), as the
// factorisation made them. solve() does the arithmetic of the factorisation
// library's own solve, operation for operation, so the solution is the same
// to the bit. It is faster because a sweep along a chain of unknowns (a
// ladder, a line) is bound by the latency from one unknown to the next, and
// here the entry that feeds the sweep's next unknown stays in a register
// instead of making a round trip through memory, and each row is scaled
// where the forward sweep first reaches it, beside that chain, instead of
// in a pass of its own.
#ifndef AMS_SIM_LINEAR_TRIANGULAR_FACTORS_H
#define AMS_SIM_LINEAR_TRIANGULAR_FACTORS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "linear/solution_watcher.h"

namespace ams {

// Compressed columns as the factorisation hands them out: column k's
// entries are start[k] to start[k + 1], rows in pivot order, in any order
// within a column.
struct FactorColumns {
    const int *start = nullptr;
    const int *row = nullptr;
};

class TriangularFactors {
public:
    // The pattern of a new factorisation. L may hold its unit diagonal and
    // U holds its diagonal; F the entries above the diagonal blocks.
    // row_perm[k]: the original row of pivot row k; col_perm[k]: the
    // original column of pivot column k; block_start: each diagonal block's
    // first pivot, then n.
    void assign_pattern(int n, FactorColumns l, FactorColumns u, FactorColumns f, const int *row_perm,
                        const int *col_perm, const int *block_start, int blocks);
    // The values, entry q of each triangle in the pattern's order.
    void set_lower(size_t q, double v) { put(lower_, q, v); }
    void set_upper(size_t q, double v) { put(upper_, q, v); }
    void set_above_blocks(const double *fx) { off_value_.assign(fx, fx + off_value_.size()); }
    // row_scale[k] divides pivot row k (nullptr: no scaling, which divides
    // by one).
    void set_row_scale(const double *row_scale);

    int size() const { return n_; }
    // Every value, for comparing two: L without its unit diagonal and U
    // with its diagonal, each in the order handed in, then F, then the row
    // scales.
    std::vector<double> values() const;
    // b in the original order becomes the solution x of A x = b; true when
    // every value of x is finite. A watcher is told the unknowns as they
    // become final.
    bool solve(double *b, SolutionWatcher *watcher = nullptr);

private:
    friend class RealRefactor; // refactors into this layout in place

    // One triangle's entries by column, the one into the sweep's next
    // unknown (row k + 1 in L, k - 1 in U) apart from the others.
    struct Sweep {
        std::vector<int> start; // n + 1
        std::vector<int> row;
        std::vector<double> value;
        std::vector<double> next; // the entry into the next unknown, where has_next
        std::vector<uint8_t> has_next;
        // Where each of the factorisation's entries goes: value[d] for
        // d >= 0, else next[k] for d = -2k - 1 and the diagonal of column k
        // for d = -2k - 2.
        std::vector<int> destination;
    };
    static void lay_out(Sweep &s, int n, FactorColumns columns, int step);
    template <bool Watched>
    bool sweep(double *b, SolutionWatcher *watcher);
    // L's unit diagonal, where it is stored, lands on the diagonal and is
    // not used: the diagonal is U's, set after L's.
    void put(Sweep &s, size_t q, double v)
    {
        const int to = s.destination[q];
        if (to >= 0)
            s.value[static_cast<size_t>(to)] = v;
        else if (to % 2 != 0)
            s.next[static_cast<size_t>((-to - 1) / 2)] = v;
        else
            diagonal_[static_cast<size_t>((-to - 2) / 2)] = v;
    }

    int n_ = 0;
    unsigned order_ = 0; // counts the patterns, for watchers
    std::vector<int> row_perm_, col_perm_;
    std::vector<double> row_scale_;
    std::vector<int> block_start_;
    Sweep lower_, upper_;
    std::vector<double> diagonal_;
    std::vector<int> off_start_, off_row_;
    std::vector<double> off_value_;
    std::vector<double> work_;

    // Where the forward sweep scales each row: the rows the blocks below
    // reach (through F) before any sweep, all at once; a row no column of L
    // reaches, at its own column (kScaleOwn); a row whose first column of L
    // is the one before it, with that column's next entry (kScaleNext); any
    // other at its first column (scale_at_, by column).
    static constexpr uint8_t kScaleOwn = 1, kScaleNext = 2;
    std::vector<uint8_t> scale_where_;
    std::vector<int> scaled_first_;
    struct ScaleAt {
        int column, row;
    };
    std::vector<ScaleAt> scale_at_;
    void plan_scaling();
    std::vector<uint8_t> single_; // per block: one pivot, nothing else in its columns
};

} // namespace ams

#endif
