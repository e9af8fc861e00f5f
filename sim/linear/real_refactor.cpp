#include "linear/real_refactor.h"

#include <algorithm>
#include <limits>

#include "linear/triangular_factors.h"

namespace ams {

namespace {

// The library's magnitude: a NaN keeps its sign, as does a zero.
inline double magnitude(double v) { return v < 0.0 ? -v : v; }

} // namespace

bool RealRefactor::plan(const TriangularFactors &t, const int *col_start, const int *row_index, RowScaling scaling)
{
    const int n = t.n_;
    const size_t count = static_cast<size_t>(n);
    scaling_ = scaling;
    std::vector<int> pinv(count);
    for (int k = 0; k < n; ++k)
        pinv[static_cast<size_t>(t.row_perm_[static_cast<size_t>(k)])] = k;
    pivot_row_.resize(static_cast<size_t>(col_start[n]));
    for (size_t q = 0; q < pivot_row_.size(); ++q)
        pivot_row_[q] = pinv[static_cast<size_t>(row_index[q])];

    // U's entries as handed in, column by column: those laid out in value
    // (in their order), the one into the next unknown and the diagonal.
    const TriangularFactors::Sweep &u = t.upper_;
    next_at_.assign(count, 0);
    size_t given = 0;
    for (int k = 0; k < n; ++k) {
        const size_t c = static_cast<size_t>(k);
        const int entries = u.start[c + 1] - u.start[c] + u.has_next[c] + 1;
        int laid = u.start[c];
        for (int e = 0; e < entries; ++e, ++given) {
            if (given >= u.destination.size())
                return false;
            const int to = u.destination[given];
            if (to == -2 * k - 1)
                next_at_[c] = laid;
            else if (to >= 0 && to == laid)
                ++laid;
            else if (to != -2 * k - 2)
                return false;
        }
        if (laid != u.start[c + 1])
            return false;
    }
    return given == u.destination.size();
}

// Each row's largest magnitude (or their sum), the entries taken column by
// column as the library takes them (with a NaN, the order tells which value
// a row keeps); a row of zeros is not scaled. By pivot row: the order the
// library leaves its scales in.
void RealRefactor::scale_rows(const double *a, TriangularFactors &t) const
{
    std::fill(t.row_scale_.begin(), t.row_scale_.end(), 0.0);
    double *rs = t.row_scale_.data();
    const int *row = pivot_row_.data();
    const size_t nz = pivot_row_.size();
    if (scaling_ == RowScaling::kMax) {
        for (size_t q = 0; q < nz; ++q) {
            double &s = rs[row[q]];
            const double m = magnitude(a[q]);
            s = s > m ? s : m;
        }
    } else {
        for (size_t q = 0; q < nz; ++q)
            rs[row[q]] += magnitude(a[q]);
    }
    for (double &s : t.row_scale_)
        if (s == 0.0)
            s = 1.0;
}

// Block by block, column by column (left-looking): the column scattered,
// scaled, into X (a row of an earlier block to F instead, while F has
// room); the updates from the columns of L its U reaches, in the library's
// order; the pivot; L's column divided by it. X is left zero.
bool RealRefactor::refactor(const int *col_start, const double *a, TriangularFactors &t)
{
    scale_rows(a, t);
    std::fill(t.work_.begin(), t.work_.end(), 0.0);
    double *x = t.work_.data(), *d = t.diagonal_.data(), *off = t.off_value_.data();
    const double *rs = t.row_scale_.data();
    const int *row = pivot_row_.data(), *perm = t.col_perm_.data(), *at = next_at_.data();
    const int nzoff = static_cast<int>(t.off_value_.size());
    const int *ls = t.lower_.start.data(), *lr = t.lower_.row.data(), *us = t.upper_.start.data(),
              *ur = t.upper_.row.data();
    double *lv = t.lower_.value.data(), *ln = t.lower_.next.data(), *uv = t.upper_.value.data(),
           *un = t.upper_.next.data();
    const uint8_t *lh = t.lower_.has_next.data(), *uh = t.upper_.has_next.data();
    int poff = 0;
    // min |pivot| and max |pivot|; a zero or NaN one makes the conditioning
    // zero, and without those the order of the pivots is immaterial.
    double low = std::numeric_limits<double>::infinity(), high = -low;
    bool null = false;
    auto pivot = [&](int k, double ukk) {
        d[k] = ukk;
        const double m = magnitude(ukk);
        null |= m != m || m == 0.0;
        low = low < m ? low : m;
        high = high > m ? high : m;
    };
    // X[j] is final: it is U's entry (j, k), taken off the rows below j
    // that L's column j reaches.
    auto eliminate = [&](int j) {
        const double ujk = x[j];
        x[j] = 0.0;
        for (int q = ls[j]; q < ls[j + 1]; ++q)
            x[lr[q]] -= lv[q] * ujk;
        if (lh[j])
            x[j + 1] -= ln[j] * ujk;
        return ujk;
    };
    for (size_t block = 0; block + 1 < t.block_start_.size(); ++block) {
        const int k1 = t.block_start_[block], k2 = t.block_start_[block + 1];
        double carried = 0.0; // L's entry into row k, from column k - 1
        for (int k = k1; k < k2; ++k) {
            const int col = perm[k];
            double single = 0.0;
            for (int q = col_start[col]; q < col_start[col + 1]; ++q) {
                const int r = row[q];
                const double v = a[q] / rs[r];
                if (r < k1 && poff < nzoff)
                    off[poff++] = v;
                else if (k2 - k1 == 1)
                    single = v;
                else
                    x[r] = v;
            }
            if (k2 - k1 == 1) {
                pivot(k, single);
                continue;
            }
            const int split = uh[k] ? at[k] : us[k + 1];
            for (int e = us[k]; e < split; ++e)
                uv[e] = eliminate(ur[e]);
            double ukk;
            if (uh[k] && split == us[k + 1] && lh[k - 1]) {
                // A chain: the last update to the pivot is from column
                // k - 1, by L's entry just made, still in a register.
                const double ujk = x[k - 1];
                x[k - 1] = 0.0;
                un[k] = ujk;
                for (int q = ls[k - 1]; q < ls[k]; ++q)
                    x[lr[q]] -= lv[q] * ujk;
                ukk = x[k] - carried * ujk;
            } else {
                if (uh[k]) {
                    un[k] = eliminate(k - 1);
                    for (int e = split; e < us[k + 1]; ++e)
                        uv[e] = eliminate(ur[e]);
                }
                ukk = x[k];
            }
            x[k] = 0.0;
            if (ukk == 0.0)
                return false;
            for (int q = ls[k]; q < ls[k + 1]; ++q) {
                lv[q] = x[lr[q]] / ukk;
                x[lr[q]] = 0.0;
            }
            if (lh[k]) {
                carried = x[k + 1] / ukk;
                ln[k] = carried;
                x[k + 1] = 0.0;
            }
            pivot(k, ukk);
        }
    }
    const double r = low / high;
    rcond_ = null || r != r || r == 0.0 ? 0.0 : r;
    return true;
}

} // namespace ams
