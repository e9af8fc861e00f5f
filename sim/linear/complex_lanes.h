// Complex values of several independent systems side by side, one system a
// lane, and the sparse factorisation library's complex arithmetic on them:
// each lane's multiply-subtract, magnitude and Smith's division are the
// library's, operation for operation and rounded in its order, so a lane
// gets what the library would compute for its system alone, to the bit.
// Where the library branches, both sides are computed and each lane keeps
// its own; the side a lane discards may divide by zero, which only makes a
// value nobody keeps.
#ifndef AMS_SIM_LINEAR_COMPLEX_LANES_H
#define AMS_SIM_LINEAR_COMPLEX_LANES_H

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/double_lanes.h"

// Every function here is inlined, so how a vector would be passed between
// them does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace ams {

// One complex value as the library stores it.
struct Cx {
    double re, im;
};

namespace complex_lanes {

// Two systems: SSE2's width, which every x86-64 has. The width is fixed
// whatever the processor, so a system's result never depends on the
// machine; wider vectors only fetch more bytes a step where the bytes are
// what the sweeps wait for.
constexpr int kWidth = 2;
using V = lanes::Lanes2;
using Mask = lanes::MaskOf<V>; // all ones in a lane where true

struct CxV {
    V re, im;
};

[[gnu::always_inline]] inline V splat(double d) { return lanes::splat<V>(d); }
[[gnu::always_inline]] inline V zero() { return splat(0.0); }
// where ? a : b, lane by lane
[[gnu::always_inline]] inline V select(Mask where, V a, V b) { return lanes::select<V>(where, a, b); }
[[gnu::always_inline]] inline CxV zero_cx() { return {zero(), zero()}; }
// Bit l set where lane l holds: the lanes' sign bits at once.
[[gnu::always_inline]] inline unsigned lane_bits(Mask m)
{
#if defined(__SSE2__)
    return static_cast<unsigned>(_mm_movemask_pd((__m128d)m));
#else
    unsigned bits = 0;
    for (int i = 0; i < kWidth; ++i)
        bits |= (m[i] != 0 ? 1u : 0u) << i;
    return bits;
#endif
}

// Whether every lane holds (one test, where a branch a lane would cost more
// than the shortcuts it serves).
[[gnu::always_inline]] inline bool all(Mask m) { return lane_bits(m) == (1u << kWidth) - 1; }

// x < 0 ? -x : x, which keeps the sign of -0 and of NaN (fabs does not).
[[gnu::always_inline]] inline V scalar_abs(V x) { return select(x < zero(), -x, x); }

[[gnu::always_inline]] inline V square_root(V v)
{
#if defined(__SSE2__)
    return (V)_mm_sqrt_pd((__m128d)v);
#else
    for (int i = 0; i < kWidth; ++i)
        v[i] = std::sqrt(v[i]);
    return v;
#endif
}

// c -= a * b
[[gnu::always_inline]] inline void mult_sub(CxV &c, const CxV &a, const CxV &b)
{
    c.re -= a.re * b.re - a.im * b.im;
    c.im -= a.im * b.re + a.re * b.im;
}

// |a| without overflow: the larger part times sqrt(1 + ratio^2), or the
// larger part alone where the smaller does not change their sum (a real
// value, most often: then the division and the root are not done at all).
[[gnu::always_inline]] inline V magnitude(const CxV &a)
{
    const V ar = scalar_abs(a.re), ai = scalar_abs(a.im);
    const Mask real_major = ar >= ai;
    const V big = select(real_major, ar, ai), small = select(real_major, ai, ar);
    const Mask big_alone = big + small == big;
    if (all(big_alone))
        return big;
    const V r = small / big;
    const V scaled = big * square_root(1.0 + r * r);
    return select(big_alone, big, scaled);
}

// A divisor's half of Smith's division, the same for every dividend: worked
// out once per pivot.
struct Divisor {
    V r, den;
    Mask real_major; // |re| >= |im|
};

[[gnu::always_inline]] inline Divisor divisor(const CxV &b)
{
    const Mask real_major = scalar_abs(b.re) >= scalar_abs(b.im);
    // im / re where the real part is the larger, re / im where not
    const V r = select(real_major, b.im, b.re) / select(real_major, b.re, b.im);
    // re + r im where the real part is the larger, r re + im where not
    const V den = select(real_major, b.re + r * b.im, r * b.re + b.im);
    return {r, den, real_major};
}

// a / b, b's half given
[[gnu::always_inline]] inline CxV divide(const CxV &a, const Divisor &d)
{
    const V num_re = select(d.real_major, a.re + a.im * d.r, a.re * d.r + a.im);
    const V num_im = select(d.real_major, a.im - a.re * d.r, a.im * d.r - a.re);
    return {num_re / d.den, num_im / d.den};
}

// a / s for a real s in each lane, s > 0 or NaN (a row's scale). A part
// that is zero in every lane stays as it is where no s is NaN: +-0 / s is
// the same zero.
[[gnu::always_inline]] inline CxV scale_divide(const CxV &a, V s)
{
    if (!all(s == s))
        return {a.re / s, a.im / s};
    const bool re_zero = all(a.re == 0.0), im_zero = all(a.im == 0.0);
    return {re_zero ? a.re : a.re / s, im_zero ? a.im : a.im / s};
}

} // namespace complex_lanes

} // namespace ams

#endif
