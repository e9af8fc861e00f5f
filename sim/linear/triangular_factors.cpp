#include "linear/triangular_factors.h"

namespace ams {

// step: +1 for L (its next unknown is row k + 1), -1 for U.
void TriangularFactors::lay_out(Sweep &s, int n, FactorColumns columns, int step)
{
    const size_t count = static_cast<size_t>(n);
    s.start.assign(count + 1, 0);
    s.row.clear();
    s.next.assign(count, 0.0);
    s.has_next.assign(count, 0);
    s.destination.assign(static_cast<size_t>(columns.start[n]), 0);
    for (int k = 0; k < n; ++k) {
        for (int q = columns.start[k]; q < columns.start[k + 1]; ++q) {
            const int row = columns.row[q];
            int &to = s.destination[static_cast<size_t>(q)];
            if (row == k) {
                to = -2 * k - 2;
            } else if (row == k + step) {
                to = -2 * k - 1;
                s.has_next[static_cast<size_t>(k)] = 1;
            } else {
                to = static_cast<int>(s.row.size());
                s.row.push_back(row);
            }
        }
        s.start[static_cast<size_t>(k) + 1] = static_cast<int>(s.row.size());
    }
    s.row.shrink_to_fit();
    s.value.assign(s.row.size(), 0.0);
}

void TriangularFactors::assign_pattern(int n, FactorColumns l, FactorColumns u, FactorColumns f, const int *row_perm,
                                       const int *col_perm, const int *block_start, int blocks)
{
    const size_t count = static_cast<size_t>(n);
    n_ = n;
    row_perm_.assign(row_perm, row_perm + count);
    col_perm_.assign(col_perm, col_perm + count);
    block_start_.assign(block_start, block_start + blocks + 1);
    lay_out(lower_, n, l, +1);
    lay_out(upper_, n, u, -1);
    diagonal_.assign(count, 0.0);
    off_start_.assign(f.start, f.start + count + 1);
    off_row_.assign(f.row, f.row + f.start[n]);
    off_value_.assign(off_row_.size(), 0.0);
    work_.assign(count, 0.0);
}

// L's unit diagonal, where it is stored, lands on the diagonal and is not
// used: the diagonal is U's, scattered after L's.
void TriangularFactors::scatter(Sweep &s, const double *values)
{
    for (size_t q = 0; q < s.destination.size(); ++q) {
        const int to = s.destination[q];
        if (to >= 0)
            s.value[static_cast<size_t>(to)] = values[q];
        else if (to % 2 != 0)
            s.next[static_cast<size_t>((-to - 1) / 2)] = values[q];
        else
            diagonal_[static_cast<size_t>((-to - 2) / 2)] = values[q];
    }
}

void TriangularFactors::assign_values(const double *lx, const double *ux, const double *fx, const double *row_scale)
{
    if (row_scale)
        row_scale_.assign(row_scale, row_scale + n_);
    else
        row_scale_.clear();
    scatter(lower_, lx);
    scatter(upper_, ux);
    off_value_.assign(fx, fx + off_value_.size());
}

// X = P (R \ b); the blocks from the last: L, then U, each column's entries
// taken off the rows they reach (the next unknown's in a register), then
// the block's columns taken off the rows of the blocks above; b = Q X.
bool TriangularFactors::solve(double *b)
{
    double *x = work_.data();
    const size_t n = static_cast<size_t>(n_);
    if (row_scale_.empty())
        for (size_t k = 0; k < n; ++k)
            x[k] = b[row_perm_[k]];
    else
        for (size_t k = 0; k < n; ++k)
            x[k] = b[row_perm_[k]] / row_scale_[k];

    const int *ls = lower_.start.data(), *lr = lower_.row.data(), *us = upper_.start.data(), *ur = upper_.row.data();
    const double *lv = lower_.value.data(), *uv = upper_.value.data(), *ln = lower_.next.data(),
                 *un = upper_.next.data(), *d = diagonal_.data();
    const uint8_t *lh = lower_.has_next.data(), *uh = upper_.has_next.data();
    for (size_t block = block_start_.size() - 1; block-- > 0;) {
        const int k1 = block_start_[block], k2 = block_start_[block + 1];
        double carried = 0.0;
        bool carrying = false;
        for (int k = k1; k < k2; ++k) {
            const double xk = carrying ? carried : x[k];
            x[k] = xk;
            for (int q = ls[k]; q < ls[k + 1]; ++q)
                x[lr[q]] -= lv[q] * xk;
            carrying = lh[k] != 0;
            if (carrying)
                carried = x[k + 1] - ln[k] * xk;
        }
        carrying = false;
        for (int k = k2 - 1; k >= k1; --k) {
            const double xk = (carrying ? carried : x[k]) / d[k];
            x[k] = xk;
            for (int q = us[k]; q < us[k + 1]; ++q)
                x[ur[q]] -= uv[q] * xk;
            carrying = uh[k] != 0;
            if (carrying)
                carried = x[k - 1] - un[k] * xk;
        }
        if (block > 0)
            for (int k = k1; k < k2; ++k) {
                const double xk = x[k];
                for (int q = off_start_[static_cast<size_t>(k)]; q < off_start_[static_cast<size_t>(k) + 1]; ++q)
                    x[off_row_[static_cast<size_t>(q)]] -= off_value_[static_cast<size_t>(q)] * xk;
            }
    }
    // Finite: no value with every exponent bit set, told in the same pass.
    constexpr uint64_t kExponent = 0x7ff0000000000000ull;
    uint64_t non_finite = 0;
    for (size_t k = 0; k < n; ++k) {
        uint64_t bits;
        std::memcpy(&bits, &x[k], sizeof bits);
        non_finite |= static_cast<uint64_t>((bits & kExponent) == kExponent);
        b[col_perm_[k]] = x[k];
    }
    return non_finite == 0;
}

} // namespace ams
