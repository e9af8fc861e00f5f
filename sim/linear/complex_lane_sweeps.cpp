// The numeric work on the lanes' factors: row scales, refactorisation with
// its conditioning, and solves. Compiled twice, for SSE2 and for AVX2 where
// the processor has it (whose three-operand forms save the copies between
// registers), with the same two lanes and the same operations either way.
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

// Entry q of each lane's matrix: g[q] + j omega b[q] where formed and not
// given, one product a lane as the assembly's.
template <bool Formed>
[[gnu::always_inline]] inline CxV matrix_entry(const Cx *const a[kWidth], const FormedValues *formed, V omega, int q)
{
    if constexpr (Formed)
        if (!formed->given[q])
            return {splat(formed->g[q]), omega * splat(formed->b[q])};
    return gather(a, q);
}

// Bit l of `bits` as lane l's mask.
[[gnu::always_inline]] inline Mask lane_mask(unsigned bits)
{
    Mask m;
    for (int l = 0; l < kWidth; ++l)
        m[l] = -static_cast<long long>(bits >> l & 1u);
    return m;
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
template <bool Formed>
[[gnu::always_inline]] inline void ComplexLaneFactors::scale_rows(const LaneMatrix &a)
{
    V *rs = row_scale_.data();
    std::fill(row_scale_.begin(), row_scale_.end(), zero());
    const int *rows = row_index_;
    const int nz = col_start_[n_];
    for (int q = 0; q < nz; ++q) {
        const V m = magnitude(matrix_entry<Formed>(a.a, a.formed, a.omega, q));
        V &s = rs[rows[q]];
        s = select(s > m, s, m);
    }
    const V one = splat(1.0);
    for (V &s : row_scale_)
        s = select(s == 0.0, one, s);
}

template <bool Formed>
[[gnu::always_inline]] inline void ComplexLaneFactors::scatter(int k, int k1, bool single, int &poff,
                                                              const LaneMatrix &a)
{
    const V *rs = row_scale_.data();
    CxV *x = work_.data(), *off = off_value_.data();
    const int nzoff = off_start_.back();
    const int col = col_perm_[static_cast<size_t>(k)];
    for (int q = col_start_[col]; q < col_start_[col + 1]; ++q) {
        const int row = row_index_[q];
        const CxV v = scale_divide(matrix_entry<Formed>(a.a, a.formed, a.omega, q), rs[row]);
        const int at = pinv_[static_cast<size_t>(row)];
        if (at < k1 && poff < nzoff)
            off[poff++] = v;
        else
            x[single ? k1 : at] = v;
    }
}

// The blocks from the last, as the library's solve takes them (each
// block's refactorisation needs nothing of the others): a block of one
// pivot scattered and divided by; any other column by column, left-looking:
// the column scattered, scaled, into X; the updates from the columns of L
// its U reaches, in the library's order; the pivot and its magnitude; L's
// column divided by the pivot; and the forward sweep's step for the
// column, y_k being final by then. Then the block's backward sweep (the
// entry into the next unknown in a register), and its columns taken off
// the rows of the blocks above. Each value is the one the library's
// refactorisation, rcond and solve would compute, in their order. X is
// left zero. A lane with a zero pivot goes on to the end with values
// nobody keeps.
template <bool Wide, bool Formed>
[[gnu::always_inline]] inline unsigned ComplexLaneFactors::factor_and_solve_lanes(const LaneMatrix &a,
                                                                                 const Cx *const b[kLanes])
{
    scale_rows<Formed>(a);
    CxV *x = work_.data(), *y = solution_.data();
    const V *rs = row_scale_.data();
    const size_t n = static_cast<size_t>(n_);
    for (size_t k = 0; k < n; ++k) { // y = P (R \ b)
        const int row = row_perm_[k];
        y[k] = scale_divide(gather(b, row), rs[row]);
    }
    const int *ls = l_start_.data(), *lr = l_row_.data(), *us = u_start_.data(), *ur = u_row_.data(),
              *ns = next_slot_.data();
    CxV *lv = lower_.data(), *ln = lower_next_.data(), *uv = upper_.data(), *un = upper_next_.data();
    KeptDivisor *dv = divisor_.data();
    uint8_t *rm = real_major_.data();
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
    for (size_t block = block_start_.size() - 1; block-- > 0;) {
        const int k1 = block_start_[block], k2 = block_start_[block + 1];
        int poff = block_off_start_[block];
        if (k2 - k1 == 1) {
            scatter<Formed>(k1, k1, true, poff, a);
            pivot(x[k1]);
            y[k1] = divide(y[k1], divisor(x[k1]));
            x[k1] = nil;
        } else {
            CxV carried = nil; // L's entry into row k, from column k - 1
            for (int k = k1; k < k2; ++k) {
                scatter<Formed>(k, k1, false, poff, a);
                for (int e = us[k]; e < us[k + 1]; ++e) {
                    const int j = ur[e];
                    const CxV ujk = x[j];
                    x[j] = nil;
                    uv[e] = ujk;
                    for (int q = ls[j]; q < ls[j + 1]; ++q)
                        mult_sub(x[lr[q]], lv[q], ujk);
                    if (lh[j])
                        mult_sub(x[j + 1], ln[ns[j]], ujk);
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
                dv[k] = {d.r, d.den};
                rm[k] = static_cast<uint8_t>(lane_bits(d.real_major));
                const CxV yk = y[k];
                for (int q = ls[k]; q < ls[k + 1]; ++q) {
                    const CxV lik = divide(x[lr[q]], d);
                    lv[q] = lik;
                    x[lr[q]] = nil;
                    mult_sub(y[lr[q]], lik, yk);
                }
                if (lh[k]) {
                    carried = divide(x[k + 1], d);
                    if (ns[k] >= 0)
                        ln[ns[k]] = carried;
                    x[k + 1] = nil;
                    mult_sub(y[k + 1], carried, yk);
                }
                pivot(ukk);
            }
            CxV next = y[k2 - 1]; // the next unknown's value so far
            for (int k = k2 - 1; k >= k1; --k) {
                const CxV yk = divide(next, {dv[k].r, dv[k].den, lane_mask(rm[k])});
                y[k] = yk;
                for (int e = us[k]; e < us[k + 1]; ++e)
                    mult_sub(y[ur[e]], uv[e], yk);
                if (chain[k]) {
                    next = y[k - 1];
                    mult_sub(next, un[k], yk);
                } else if (k > k1) {
                    next = y[k - 1];
                }
            }
        }
        if (block > 0)
            for (int k = k1; k < k2; ++k) {
                const CxV yk = y[k];
                for (int q = off_start_[static_cast<size_t>(k)]; q < off_start_[static_cast<size_t>(k) + 1]; ++q)
                    mult_sub(y[off_row_[static_cast<size_t>(q)]], off_value_[static_cast<size_t>(q)], yk);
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

// b = Q y, lane by lane
void ComplexLaneFactors::write_solutions(Cx *const b[kLanes], unsigned lanes) const
{
    const CxV *y = solution_.data();
    const size_t n = static_cast<size_t>(n_);
    if (lanes == (1u << kLanes) - 1) { // every lane in one pass over y
        for (size_t k = 0; k < n; ++k) {
            const int col = col_perm_[k];
            for (int l = 0; l < kLanes; ++l)
                b[l][col] = {y[k].re[l], y[k].im[l]};
        }
        return;
    }
    for (int l = 0; l < kLanes; ++l) {
        if (!(lanes >> l & 1u))
            continue;
        Cx *out = b[l];
        for (size_t k = 0; k < n; ++k)
            out[col_perm_[k]] = {y[k].re[l], y[k].im[l]};
    }
}

// The same code for the processor's wider vectors.
#if defined(__x86_64__)
#define AMS_WIDE_TARGET [[gnu::target("avx2")]]
#else
#define AMS_WIDE_TARGET
#endif

unsigned ComplexLaneFactors::factor_and_solve(const Cx *const a[kLanes], const Cx *const b[kLanes],
                                              const FormedValues *formed, const double *omega)
{
    struct Run {
        static unsigned narrow(ComplexLaneFactors &f, const LaneMatrix &a, const Cx *const b[kLanes])
        {
            return f.factor_and_solve_lanes<false, false>(a, b);
        }
        static unsigned narrow_formed(ComplexLaneFactors &f, const LaneMatrix &a, const Cx *const b[kLanes])
        {
            return f.factor_and_solve_lanes<false, true>(a, b);
        }
        AMS_WIDE_TARGET static unsigned wide(ComplexLaneFactors &f, const LaneMatrix &a, const Cx *const b[kLanes])
        {
            return f.factor_and_solve_lanes<true, false>(a, b);
        }
        AMS_WIDE_TARGET static unsigned wide_formed(ComplexLaneFactors &f, const LaneMatrix &a,
                                                    const Cx *const b[kLanes])
        {
            return f.factor_and_solve_lanes<true, true>(a, b);
        }
    };
    LaneMatrix m{a, formed, zero()};
    if (!formed)
        return wide_vectors() ? Run::wide(*this, m, b) : Run::narrow(*this, m, b);
    for (int l = 0; l < kLanes; ++l)
        m.omega[l] = omega[l];
    return wide_vectors() ? Run::wide_formed(*this, m, b) : Run::narrow_formed(*this, m, b);
}

} // namespace ams
