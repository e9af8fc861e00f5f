#include "linear/triangular_factors.h"

#include <algorithm>

#include "common/finite_bits.h"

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
    ++order_;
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
    plan_scaling();
    // A block of one pivot whose columns hold nothing but it (nor does any
    // row's scaling wait for it) is solved by a path of its own: a small
    // circuit is mostly such blocks.
    std::vector<uint8_t> scales_others(count, 0);
    for (const ScaleAt &a : scale_at_)
        scales_others[static_cast<size_t>(a.column)] = 1;
    single_.assign(static_cast<size_t>(blocks), 0);
    for (int b = 0; b < blocks; ++b) {
        const int k = block_start[b];
        const size_t c = static_cast<size_t>(k);
        single_[static_cast<size_t>(b)] =
            block_start[b + 1] - k == 1 && lower_.start[c] == lower_.start[c + 1] &&
            upper_.start[c] == upper_.start[c + 1] && !lower_.has_next[c] && !upper_.has_next[c] &&
            !(scale_where_[c] & kScaleNext) && !scales_others[c];
    }
}

// A row must be scaled before the first update to it: the updates from F
// come before any sweep of its block, those from L at the first column of L
// that reaches it.
void TriangularFactors::plan_scaling()
{
    const size_t count = static_cast<size_t>(n_);
    std::vector<int> first(count, -1); // the first column of L reaching each row
    std::vector<uint8_t> early(count, 0);
    for (int r : off_row_)
        early[static_cast<size_t>(r)] = 1;
    for (int k = 0; k < n_; ++k) {
        for (int q = lower_.start[static_cast<size_t>(k)]; q < lower_.start[static_cast<size_t>(k) + 1]; ++q) {
            int &f = first[static_cast<size_t>(lower_.row[static_cast<size_t>(q)])];
            if (f < 0)
                f = k;
        }
        if (lower_.has_next[static_cast<size_t>(k)] && first[static_cast<size_t>(k) + 1] < 0)
            first[static_cast<size_t>(k) + 1] = k;
    }
    scale_where_.assign(count, 0);
    scaled_first_.clear();
    scale_at_.clear();
    for (int j = 0; j < n_; ++j) {
        const size_t r = static_cast<size_t>(j);
        if (early[r])
            scaled_first_.push_back(j);
        else if (first[r] < 0)
            scale_where_[r] |= kScaleOwn;
        else if (first[r] == j - 1 && lower_.has_next[r - 1])
            scale_where_[r - 1] |= kScaleNext;
        else
            scale_at_.push_back({first[r], j});
    }
    std::stable_sort(scale_at_.begin(), scale_at_.end(),
                     [](const ScaleAt &a, const ScaleAt &b) { return a.column < b.column; });
}

void TriangularFactors::set_row_scale(const double *row_scale)
{
    if (row_scale)
        row_scale_.assign(row_scale, row_scale + n_);
    else
        row_scale_.assign(static_cast<size_t>(n_), 1.0);
}

std::vector<double> TriangularFactors::values() const
{
    std::vector<double> all;
    for (const Sweep *s : {&lower_, &upper_})
        for (const int to : s->destination) {
            if (to >= 0)
                all.push_back(s->value[static_cast<size_t>(to)]);
            else if (to % 2 != 0)
                all.push_back(s->next[static_cast<size_t>((-to - 1) / 2)]);
            else if (s == &upper_)
                all.push_back(diagonal_[static_cast<size_t>((-to - 2) / 2)]);
        }
    all.insert(all.end(), off_value_.begin(), off_value_.end());
    all.insert(all.end(), row_scale_.begin(), row_scale_.end());
    return all;
}

// X = P (R \ b); the blocks from the last: L, then U, each column's entries
// taken off the rows they reach (the next unknown's in a register), then
// the block's columns taken off the rows of the blocks above; b = Q X.
bool TriangularFactors::solve(double *b, SolutionWatcher *watcher)
{
    return watcher ? sweep<true>(b, watcher) : sweep<false>(b, nullptr);
}

template <bool Watched>
bool TriangularFactors::sweep(double *b, SolutionWatcher *watcher)
{
    double *x = work_.data();
    // The pivot from which on the watcher waits to be told; a pivot is
    // final once its block's backward sweep has passed it.
    int watch_at = Watched ? watcher->begin(order_, col_perm_.data(), n_) : -1;
    const size_t n = static_cast<size_t>(n_);
    const int *perm = row_perm_.data();
    const double *scale = row_scale_.data();
    auto scaled = [&](int j) { return b[perm[j]] / scale[j]; };
    for (int j : scaled_first_)
        x[j] = scaled(j);

    const int *ls = lower_.start.data(), *lr = lower_.row.data(), *us = upper_.start.data(), *ur = upper_.row.data();
    const double *lv = lower_.value.data(), *uv = upper_.value.data(), *ln = lower_.next.data(),
                 *un = upper_.next.data(), *d = diagonal_.data();
    const uint8_t *lh = lower_.has_next.data(), *uh = upper_.has_next.data(), *where = scale_where_.data();
    for (size_t block = block_start_.size() - 1; block-- > 0;) {
        const int k1 = block_start_[block], k2 = block_start_[block + 1];
        if (single_[block]) {
            // A block of one pivot: scaled, divided, taken off the rows above.
            const double xk = ((where[k1] & kScaleOwn) ? scaled(k1) : x[k1]) / d[k1];
            x[k1] = xk;
            if (Watched && k1 <= watch_at)
                watch_at = watcher->reached(k1, x);
            for (int q = off_start_[static_cast<size_t>(k1)]; q < off_start_[static_cast<size_t>(k1) + 1]; ++q)
                x[off_row_[static_cast<size_t>(q)]] -= off_value_[static_cast<size_t>(q)] * xk;
            continue;
        }
        auto at = std::lower_bound(scale_at_.begin(), scale_at_.end(), k1,
                                   [](const ScaleAt &a, int column) { return a.column < column; });
        double carried = 0.0;
        bool carrying = false;
        for (int k = k1; k < k2; ++k) {
            const double xk = carrying ? carried : (where[k] & kScaleOwn) ? scaled(k) : x[k];
            x[k] = xk;
            for (; at != scale_at_.end() && at->column == k; ++at)
                x[at->row] = scaled(at->row);
            for (int q = ls[k]; q < ls[k + 1]; ++q)
                x[lr[q]] -= lv[q] * xk;
            carrying = lh[k] != 0;
            if (carrying)
                carried = ((where[k] & kScaleNext) ? scaled(k + 1) : x[k + 1]) - ln[k] * xk;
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
            if (Watched && k <= watch_at)
                watch_at = watcher->reached(k, x);
        }
        if (block > 0)
            for (int k = k1; k < k2; ++k) {
                const double xk = x[k];
                for (int q = off_start_[static_cast<size_t>(k)]; q < off_start_[static_cast<size_t>(k) + 1]; ++q)
                    x[off_row_[static_cast<size_t>(q)]] -= off_value_[static_cast<size_t>(q)] * xk;
            }
    }
    // Whether the solution is finite, told in the same pass.
    uint64_t non_finite = 0;
    for (size_t k = 0; k < n; ++k) {
        non_finite |= not_finite_bit(x[k]);
        b[col_perm_[k]] = x[k];
    }
    if (Watched)
        watcher->end(true, non_finite == 0);
    return non_finite == 0;
}

} // namespace ams
