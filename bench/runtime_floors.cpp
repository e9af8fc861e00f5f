/*
 * Computes complex arithmetic, powers and elementary functions on ac_complex pairs with the
 * plainest formula for each. Small inlined steps for modulus, product, square root, exponential
 * and logarithm are combined into the exported functions, which keep no state and can be called in
 * any order. Operands are not tested, so zeros and extreme values go straight through the
 * arithmetic. The results of tan, th, ath and atan are not the values of those functions, because
 * their quotient is left out; they serve for timing only.
 */
#include "runtime_floors.h"

#include <cmath>

namespace {

// Shared steps, forced in line so that every floor is one function.
#define FLOOR_STEP inline __attribute__((always_inline))

FLOOR_STEP ac_complex pair(double re, double im) { return ac_complex{re, im}; }

// The squares must stay within the range of a double, so each part has to be below about 1e154.
FLOOR_STEP double modulus(ac_complex z) { return std::sqrt(z.re * z.re + z.im * z.im); }

FLOOR_STEP ac_complex mul(ac_complex x, ac_complex y)
{
    return pair(x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re);
}

// Works in polar form, with the root of the modulus and half the angle. For -4 the modulus is 4
// and the angle pi, which gives 2 at angle pi/2, or 2i. As atan2 stays within -pi to pi, the half
// angle selects the principal root.
FLOOR_STEP ac_complex sqrt_of(ac_complex z)
{
    const double s = std::sqrt(modulus(z));
    const double h = std::atan2(z.im, z.re) / 2.0;
    return pair(std::cos(h) * s, std::sin(h) * s);
}

FLOOR_STEP ac_complex exp_of(ac_complex z)
{
    const double e = std::exp(z.re);
    return pair(e * std::cos(z.im), e * std::sin(z.im));
}

FLOOR_STEP ac_complex log_of(ac_complex z) { return pair(std::log(modulus(z)), std::atan2(z.im, z.re)); }

// x^y as exp(y ln x), with modulus x^re(y) and angle im(y) ln x. The base must be positive, since
// the real logarithm gives NaN below zero.
FLOOR_STEP ac_complex real_base_pow(double x, ac_complex y)
{
    const double l = std::log(x);
    const double p = std::pow(x, y.re);
    const double a = y.im * l;
    return pair(std::cos(a) * p, std::sin(a) * p);
}

// log(z + sqrt(z z + u))
FLOOR_STEP ac_complex log_of_root_sum(ac_complex z, double u)
{
    // Only the real part of the square is shifted by u. A shift of 1 gives the inverse hyperbolic
    // sine and -1 the inverse hyperbolic cosine.
    const ac_complex q = mul(z, z);
    const ac_complex root = sqrt_of(pair(q.re + u, q.im));
    return log_of(pair(z.re + root.re, z.im + root.im));
}

// The logarithm of the dividend 1 + z, halved: the quotient is left out.
FLOOR_STEP ac_complex half_log_of_dividend(ac_complex z)
{
    const ac_complex l = log_of(pair(z.re + 1.0, z.im));
    return pair(0.5 * l.re, 0.5 * l.im);
}

const ac_complex I_UNIT = {0.0, 1.0};
const ac_complex MINUS_I_UNIT = {0.0, -1.0};

} // namespace

// Parameter types and their order must match the runtime function and the C library counterpart,
// because the benchmark takes all three as pointers of one type.
ac_complex floor_real2complex(double a) { return pair(a, 0.0); }
ac_complex floor_ac_plus(ac_complex x) { return x; }
ac_complex floor_ac_minus(ac_complex x) { return pair(-x.re, -x.im); }
ac_complex floor_real_ac_add(double a, ac_complex x) { return pair(x.re + a, x.im); }
ac_complex floor_ac_real_add(ac_complex x, double a) { return pair(x.re + a, x.im); }
ac_complex floor_ac_add(ac_complex x, ac_complex y) { return pair(x.re + y.re, x.im + y.im); }
ac_complex floor_real_ac_sub(double a, ac_complex x) { return pair(a - x.re, -x.im); }
ac_complex floor_ac_real_sub(ac_complex x, double a) { return pair(x.re - a, x.im); }
ac_complex floor_ac_sub(ac_complex x, ac_complex y) { return pair(x.re - y.re, x.im - y.im); }
ac_complex floor_real_ac_mul(double a, ac_complex x) { return pair(x.re * a, x.im * a); }
ac_complex floor_ac_real_mul(ac_complex x, double a) { return pair(x.re * a, x.im * a); }
ac_complex floor_ac_mul(ac_complex x, ac_complex y) { return mul(x, y); }

// a times the conjugate of x over the squared modulus: 10 / (1 + 2i) has d = 5 and gives 2 - 4i.
ac_complex floor_real_ac_div(double a, ac_complex x)
{
    const double d = x.re * x.re + x.im * x.im;
    return pair((x.re * a) / d, ((-a) * x.im) / d);
}

ac_complex floor_ac_real_div(ac_complex x, double a) { return pair(x.re / a, x.im / a); }

// Multiplies by the conjugate of y and divides by its squared modulus: (1 + 2i) / (3 + 4i) is
// 11/25 and 2/25, or 0.44 + 0.08i.
ac_complex floor_ac_div(ac_complex x, ac_complex y)
{
    const double s = y.re * y.re + y.im * y.im;
    return pair((x.re * y.re + x.im * y.im) / s, (x.im * y.re - x.re * y.im) / s);
}

ac_complex floor_ac_sqrt(ac_complex z) { return sqrt_of(z); }
ac_complex floor_ac_exp(ac_complex z) { return exp_of(z); }
ac_complex floor_ac_log_n(ac_complex z) { return log_of(z); }

// Raises the modulus to the power n and multiplies the angle by n. For x = i and n = 2, the angle
// pi/2 becomes pi and the result is -1, up to rounding.
ac_complex floor_ac_int_pow(ac_complex x, int64_t n)
{
    const double nn = static_cast<double>(n);
    const double p = std::pow(modulus(x), nn);
    const double a = std::atan2(x.im, x.re) * nn;
    return pair(std::cos(a) * p, std::sin(a) * p);
}

ac_complex floor_real_ac_pow(double x, ac_complex y) { return real_base_pow(x, y); }
ac_complex floor_int_ac_pow(int64_t x, ac_complex y) { return real_base_pow(static_cast<double>(x), y); }

// A real exponent scales both parts of the logarithm, which saves the complex product that
// floor_ac_pow needs.
ac_complex floor_ac_real_pow(ac_complex x, double y)
{
    const ac_complex l = log_of(x);
    return exp_of(pair(l.re * y, l.im * y));
}

ac_complex floor_ac_pow(ac_complex x, ac_complex y) { return exp_of(mul(y, log_of(x))); }

ac_complex floor_ac_sin(ac_complex z)
{
    return pair(std::sin(z.re) * std::cosh(z.im), std::cos(z.re) * std::sinh(z.im));
}

ac_complex floor_ac_cos(ac_complex z)
{
    return pair(std::cos(z.re) * std::cosh(z.im), (-std::sin(z.re)) * std::sinh(z.im));
}

// sin z and cos z from one sin, cos, sinh and cosh each; the quotient is left out.
ac_complex floor_ac_tan(ac_complex z)
{
    const double s = std::sin(z.re), c = std::cos(z.re);
    const double sh = std::sinh(z.im), ch = std::cosh(z.im);
    // Returns the sum of sin z and cos z, so that all four products count towards the result and
    // none can be optimised away.
    return pair(s * ch + c * ch, c * sh + (-s) * sh);
}

ac_complex floor_ac_sh(ac_complex z)
{
    return pair(std::sinh(z.re) * std::cos(z.im), std::cosh(z.re) * std::sin(z.im));
}

ac_complex floor_ac_ch(ac_complex z)
{
    // One exponential and its reciprocal stand in for both hyperbolic calls: half of e + r is cosh
    // and half of e - r is sinh of the real part.
    const double e = std::exp(z.re);
    const double r = 1.0 / e;
    return pair((0.5 * std::cos(z.im)) * (e + r), (0.5 * std::sin(z.im)) * (e - r));
}

// exp(2z) and its two shifts; the quotient is left out.
ac_complex floor_ac_th(ac_complex z)
{
    const ac_complex e = exp_of(pair(z.re * 2.0, z.im * 2.0));
    // Dividend and divisor of th, e - 1 and e + 1, are added so that both shifts are really
    // computed. They share one imaginary part, which is returned once.
    return pair((e.re - 1.0) + (e.re + 1.0), e.im);
}

ac_complex floor_ac_ash(ac_complex z) { return log_of_root_sum(z, 1.0); }
ac_complex floor_ac_ach(ac_complex z) { return log_of_root_sum(z, -1.0); }
ac_complex floor_ac_ath(ac_complex z) { return half_log_of_dividend(z); }
// asin z is -i log(iz + sqrt(1 - z z)). Passing iz to the helper squares it to -z z, so a shift of
// 1 yields that root.
ac_complex floor_ac_asin(ac_complex z) { return mul(MINUS_I_UNIT, log_of_root_sum(mul(I_UNIT, z), 1.0)); }
ac_complex floor_ac_acos(ac_complex z) { return mul(MINUS_I_UNIT, log_of_root_sum(z, -1.0)); }
ac_complex floor_ac_atan(ac_complex z) { return mul(MINUS_I_UNIT, half_log_of_dividend(mul(I_UNIT, z))); }
