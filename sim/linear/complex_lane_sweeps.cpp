// The numeric work on the lanes' factors: row scales, refactorisation with
// its conditioning, and solves; compiled for the processor's widest vectors
// it has, with the same four lanes and the same operations either way.
#include <algorithm>
#include <cmath>
#include <limits>

#include "linear/complex_lane_factors.h"

namespace ams {

using namespace complex_lanes;

namespace {

[[gnu::always_inline]] inline CxV gather(const Cx *const a[kWidth], int q)
{
    CxV v;
    for (int l = 0; l < kWidth; ++l) {
        v.re[l] = a[l][q].re;
        v.im[l] = a[l][q].im;
    }
    return v;
}

bool wide_vectors()
{
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
#else
    return false;
#endif
}

} // namespace

// Each row's largest magnitude, its entries taken column by column as the
// library takes them (with a NaN, the order tells which value the row
// keeps); a row of zeros is not scaled.
[[gnu::always_inline]] inline void ComplexLaneFactors::scale_rows(const Cx *const a[kLanes])
{
    RealV *rs = row_scale_.data();
    std::fill(row_scale_.begin(), row_scale_.end(), RealV{zero()});
    const int *rows = row_index_.data();
    const int nz = static_cast<int>(row_index_.size());
    for (int q = 0; q < nz; ++q) {
        const V m = magnitude(gather(a, q));
        V &s = rs[rows[q]].v;
        s = select(s > m, s, m);
    }
    const V one = splat(1.0);
    for (RealV &s : row_scale_)
        s.v = select(s.v == 0.0, one, s.v);
}

[[gnu::always_inline]] inline void ComplexLaneFactors::scatter(int k, const Cx *const a[kLanes])
{
    const RealV *rs = row_scale_.data();
    CxV *x = work_.data(), *off = off_value_.data();
    for (int e = scatter_start_[static_cast<size_t>(k)]; e < scatter_start_[static_cast<size_t>(k) + 1]; ++e) {
        const size_t i = static_cast<size_t>(e);
        const CxV v = scale_divide(gather(a, scatter_from_[i]), rs[scatter_row_[i]].v);
        const int to = scatter_to_[i];
        if (to >= 0)
            x[to] = v;
        else
            off[-1 - to] = v;
    }
}

// Block by block, column by column (left-looking): the column scattered,
// scaled, into X; the updates from the columns of L its U reaches, in the
// library's order; the pivot and its magnitude (beside the chain from one
// pivot to the next, not in a pass of its own); L's column divided by the
// pivot. X is left zero. A lane with a zero pivot goes on to the end with
// values nobody keeps.
template <bool Wide>
[[gnu::always_inline]] inline unsigned ComplexLaneFactors::refactor_lanes(const Cx *const a[kLanes])
{
    scale_rows(a);
    CxV *x = work_.data();
    const int *ls = l_start_.data(), *lr = l_row_.data(), *us = u_start_.data(), *ur = u_row_.data();
    CxV *lv = lower_.data(), *ln = lower_next_.data(), *uv = upper_.data(), *un = upper_next_.data();
    Divisor *dv = divisor_.data();
    const uint8_t *lh = lower_has_next_.data(), *chain = chain_.data();
    const CxV nil = zero_cx();
    // min |pivot| and max |pivot|; a zero or NaN one makes the conditioning
    // zero, and without those the order of the pivots is immaterial.
    V low = splat(std::numeric_limits<double>::infinity()), high = -low;
    Mask null = zero() != zero(), failed = null;
    auto pivot = [&](const CxV &ukk) __attribute__((always_inline)) {
        const V m = magnitude(ukk);
        null |= (m != m) | (m == 0.0);
        low = select(low < m, low, m);
        high = select(high > m, high, m);
    };
    for (size_t block = 0; block + 1 < block_start_.size(); ++block) {
        const int k1 = block_start_[block], k2 = block_start_[block + 1];
        if (k2 - k1 == 1) {
            scatter(k1, a);
            pivot(x[k1]);
            dv[k1] = divisor(x[k1]);
            x[k1] = nil;
            continue;
        }
        CxV carried = nil; // L's entry into row k, from column k - 1
        for (int k = k1; k < k2; ++k) {
            scatter(k, a);
            for (int e = us[k]; e < us[k + 1]; ++e) {
                const int j = ur[e];
                const CxV ujk = x[j];
                x[j] = nil;
                uv[e] = ujk;
                for (int q = ls[j]; q < ls[j + 1]; ++q)
                    mult_sub(x[lr[q]], lv[q], ujk);
                if (lh[j])
                    mult_sub(x[j + 1], ln[j], ujk);
            }
            CxV ukk = x[k];
            if (chain[k]) {
                const int j = k - 1;
                const CxV ujk = x[j];
                x[j] = nil;
                un[k] = ujk;
                for (int q = ls[j]; q < ls[j + 1]; ++q)
                    mult_sub(x[lr[q]], lv[q], ujk);
                mult_sub(ukk, carried, ujk);
            }
            x[k] = nil;
            failed |= (ukk.re == 0.0) & (ukk.im == 0.0);
            const Divisor d = divisor(ukk);
            dv[k] = d;
            for (int q = ls[k]; q < ls[k + 1]; ++q) {
                lv[q] = divide(x[lr[q]], d);
                x[lr[q]] = nil;
            }
            if (lh[k]) {
                carried = divide(x[k + 1], d);
                ln[k] = carried;
                x[k + 1] = nil;
            }
            pivot(ukk);
        }
    }
    const V r = low / high;
    unsigned bad = 0;
    for (int l = 0; l < kLanes; ++l) {
        rcond_[l] = null[l] || r[l] != r[l] || r[l] == 0.0 ? 0.0 : r[l];
        if (failed[l])
            bad |= 1u << l;
    }
    return bad;
}

// X = P (R \ b); the blocks from the last: a block of one pivot divided by
// it, any other through L and then U (the entry into the next unknown
// taken in a register); then the block's columns taken off the rows of the
// blocks above; b = Q X. X is left zero.
template <bool Wide>
[[gnu::always_inline]] inline void ComplexLaneFactors::solve_lanes(Cx *const b[kLanes], unsigned lanes)
{
    CxV *x = work_.data();
    const RealV *rs = row_scale_.data();
    const size_t n = static_cast<size_t>(n_);
    const Cx *given[kLanes];
    for (int l = 0; l < kLanes; ++l)
        given[l] = b[l];
    for (size_t k = 0; k < n; ++k) {
        const int row = row_perm_[k];
        x[k] = scale_divide(gather(given, row), rs[row].v);
    }
    const int *ls = l_start_.data(), *lr = l_row_.data(), *us = u_start_.data(), *ur = u_row_.data();
    const CxV *lv = lower_.data(), *ln = lower_next_.data(), *uv = upper_.data(), *un = upper_next_.data();
    const uint8_t *lh = lower_has_next_.data(), *chain = chain_.data();
    const Divisor *dv = divisor_.data();
    for (size_t block = block_start_.size() - 1; block-- > 0;) {
        const int k1 = block_start_[block], k2 = block_start_[block + 1];
        if (k2 - k1 == 1) {
            x[k1] = divide(x[k1], dv[k1]);
        } else {
            // The next unknown's value so far, in a register from one
            // column to the next.
            CxV next = x[k1];
            for (int k = k1; k < k2; ++k) {
                const CxV xk = next;
                x[k] = xk;
                for (int q = ls[k]; q < ls[k + 1]; ++q)
                    mult_sub(x[lr[q]], lv[q], xk);
                if (lh[k]) {
                    next = x[k + 1];
                    mult_sub(next, ln[k], xk);
                } else if (k + 1 < k2) {
                    next = x[k + 1];
                }
            }
            next = x[k2 - 1];
            for (int k = k2 - 1; k >= k1; --k) {
                const CxV xk = divide(next, dv[k]);
                x[k] = xk;
                for (int e = us[k]; e < us[k + 1]; ++e)
                    mult_sub(x[ur[e]], uv[e], xk);
                if (chain[k]) {
                    next = x[k - 1];
                    mult_sub(next, un[k], xk);
                } else if (k > k1) {
                    next = x[k - 1];
                }
            }
        }
        if (block > 0)
            for (int k = k1; k < k2; ++k) {
                const CxV xk = x[k];
                for (int q = off_start_[static_cast<size_t>(k)]; q < off_start_[static_cast<size_t>(k) + 1]; ++q)
                    mult_sub(x[off_row_[static_cast<size_t>(q)]], off_value_[static_cast<size_t>(q)], xk);
            }
    }
    for (int l = 0; l < kLanes; ++l) {
        if (!(lanes >> l & 1u))
            continue;
        Cx *out = b[l];
        for (size_t k = 0; k < n; ++k)
            out[col_perm_[k]] = {x[k].re[l], x[k].im[l]};
    }
    std::fill(work_.begin(), work_.end(), zero_cx());
}

namespace {

// The same code for the processor's wider vectors.
#if defined(__x86_64__)
#define AMS_WIDE_TARGET [[gnu::target("avx2")]]
#else
#define AMS_WIDE_TARGET
#endif

} // namespace

unsigned ComplexLaneFactors::refactor(const Cx *const a[kLanes])
{
    struct Run {
        static unsigned narrow(ComplexLaneFactors &f, const Cx *const a[kLanes]) { return f.refactor_lanes<false>(a); }
        AMS_WIDE_TARGET static unsigned wide(ComplexLaneFactors &f, const Cx *const a[kLanes])
        {
            return f.refactor_lanes<true>(a);
        }
    };
    return wide_vectors() ? Run::wide(*this, a) : Run::narrow(*this, a);
}

void ComplexLaneFactors::solve(Cx *const b[kLanes], unsigned lanes)
{
    struct Run {
        static void narrow(ComplexLaneFactors &f, Cx *const b[kLanes], unsigned lanes) { f.solve_lanes<false>(b, lanes); }
        AMS_WIDE_TARGET static void wide(ComplexLaneFactors &f, Cx *const b[kLanes], unsigned lanes)
        {
            f.solve_lanes<true>(b, lanes);
        }
    };
    if (wide_vectors())
        Run::wide(*this, b, lanes);
    else
        Run::narrow(*this, b, lanes);
}

} // namespace ams
