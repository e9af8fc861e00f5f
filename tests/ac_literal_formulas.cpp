/*
 * Computes reference values for complex arithmetic, roots, exponentials, logarithms, powers and
 * trigonometric functions from plain double steps. The functions build on each other: powers and
 * inverse functions pass through the logarithm, general powers then through the exponential, and
 * both rest on a scaled modulus and an exponential that turns linear above 40. Rounding order,
 * signed zeros and NaN results are part of each value, so regrouping an expression or swapping two
 * tests can change the outcome. There is no shared mutable state, and functions may be called in
 * any order.
 */
#include "ac_literal_formulas.h"

#include <cmath>

#include "ac_runtime_services.h"

namespace literal {
namespace {

ac_complex pair(double re, double im)
{
    ac_complex z;
    z.re = re;
    z.im = im;
    return z;
}

// Both signs of zero count as zero here, and a NaN part does not.
bool is_zero(ac_complex z) { return z.re == 0.0 && z.im == 0.0; }

// Holding the argument within 50 keeps the factor near 2.6e21 at most, so a product with a zero
// sine or cosine stays 0 and does not become infinity * 0 = NaN. NaN fails both comparisons and
// passes through.
double sinh_limit(double x)
{
    if (x > 50.0)
        return std::sinh(50.0);
    if (x < -50.0)
        return std::sinh(-50.0);
    return std::sinh(x);
}

double cosh_limit(double x)
{
    if (x > 50.0)
        return std::cosh(50.0);
    if (x < -50.0)
        return std::cosh(-50.0);
    return std::cosh(x);
}

// b^re y (cos a, sin a), a = im y log b
ac_complex real_base(double b, ac_complex y)
{
    // A negative base makes this NaN, and so both result parts, even when y.im is 0, since 0 * NaN
    // is NaN. Callers return before this point for a zero base.
    const double l = std::log(b);
    const double p = std::pow(b, y.re);
    const double a = y.im * l;
    return pair(std::cos(a) * p, std::sin(a) * p);
}

// m^N (cos a, sin a), m the direct modulus, a = arg x N
ac_complex polar(ac_complex x, int64_t n)
{
    // The squares are not scaled, unlike in module(), so (1e200, 0) to the power 1 has an infinite
    // modulus and gives (infinity, NaN) from cos(0) and sin(0).
    const double m = std::sqrt(x.re * x.re + x.im * x.im);
    const double nn = static_cast<double>(n);
    const double p = std::pow(m, nn);
    const double a = std::atan2(x.im, x.re) * nn;
    return pair(std::cos(a) * p, std::sin(a) * p);
}

// Scaling both parts by the real y avoids the cross products that mul() would form with a zero
// imaginary part. An infinite logarithm would turn those into NaN.
ac_complex logarithmic_real(ac_complex x, double y) { return exp(literal::real_ac_mul(y, log_n(x))); }

ac_complex logarithmic(ac_complex x, ac_complex y) { return exp(mul(y, log_n(x))); }

const ac_complex I_UNIT = {0.0, 1.0};
const ac_complex MINUS_I_UNIT = {0.0, -1.0};

} // namespace

ac_complex real2complex(double a) { return pair(a, 0.0); }
ac_complex plus(ac_complex x) { return x; }
// Negation flips the sign of zeros too, so (0, 0) becomes (-0, -0), which 0 - x would not give.
ac_complex minus(ac_complex x) { return pair(-x.re, -x.im); }
// The imaginary part is copied and not added to 0, which would turn -0 into +0.
ac_complex real_ac_add(double a, ac_complex x) { return pair(x.re + a, x.im); }
ac_complex ac_real_add(ac_complex x, double a) { return pair(x.re + a, x.im); }
ac_complex add(ac_complex x, ac_complex y) { return pair(x.re + y.re, x.im + y.im); }
ac_complex real_ac_sub(double a, ac_complex x) { return pair(a - x.re, -x.im); }
ac_complex ac_real_sub(ac_complex x, double a) { return pair(x.re - a, x.im); }
ac_complex sub(ac_complex x, ac_complex y) { return pair(x.re - y.re, x.im - y.im); }
ac_complex real_ac_mul(double a, ac_complex x) { return pair(x.re * a, x.im * a); }
ac_complex ac_real_mul(ac_complex x, double a) { return pair(x.re * a, x.im * a); }

ac_complex mul(ac_complex x, ac_complex y)
{
    // Each product is rounded on its own before the difference and the sum; fusing one into a
    // multiply-add could change the last bit.
    const double rr = x.re * y.re;
    const double ii = x.im * y.im;
    const double ri = x.re * y.im;
    const double ir = x.im * y.re;
    return pair(rr - ii, ri + ir);
}

ac_complex real_ac_div(double a, ac_complex x)
{
    // Example: 2 / (1, 1) has d = 2 and gives (1, -1). Nothing is scaled here, unlike in div().
    const double d = x.re * x.re + x.im * x.im;
    const double re = (x.re * a) / d;
    const double im = ((-a) * x.im) / d;
    return pair(re, im);
}

ac_complex ac_real_div(ac_complex x, double a) { return pair(x.re / a, x.im / a); }

ac_complex div(ac_complex x, ac_complex y)
{
    const double xr = x.re, xi = x.im, yr = y.re, yi = y.im;
    // Dividing through by the real part avoids squaring it. For (1e200, 0) / (1e200, 1e200), t = 1
    // and s = 2e200, giving (0.5, -0.5).
    if (std::fabs(yr) > 1e150) {
        const double t = yi / yr;
        const double s = yr + yi * t;
        return pair((xr + xi * t) / s, (xi - xr * t) / s);
    }
    if (std::fabs(yi) > 1e150) {
        const double t = yr / yi;
        const double s = yr * t + yi;
        return pair((xr * t + xi) / s, (xi * t - xr) / s);
    }
    const double s = yr * yr + yi * yi;
    return pair((xr * yr + xi * yi) / s, (xi * yr - xr * yi) / s);
}

double module(double re, double im)
{
    // The real part is tested first even when the imaginary part is larger, so t can exceed 1.
    // Only parts strictly beyond 1e150 are scaled.
    if (std::fabs(re) > 1e150) {
        const double t = im / re;
        return std::fabs(re) * std::sqrt(t * t + 1.0);
    }
    if (std::fabs(im) > 1e150) {
        const double t = re / im;
        return std::fabs(im) * std::sqrt(t * t + 1.0);
    }
    return std::sqrt(re * re + im * im);
}

ac_complex sqrt(ac_complex z)
{
    // Without this return, a zero with a -0 imaginary part could pass its sign on to the root
    // through the angle.
    if (is_zero(z))
        return pair(0.0, 0.0);
    const double s = std::sqrt(module(z.re, z.im));
    const double h = std::atan2(z.im, z.re) / 2.0;
    return pair(std::cos(h) * s, std::sin(h) * s);
}

ac_complex cbrt(ac_complex z)
{
    if (is_zero(z))
        return pair(0.0, 0.0);
    const double r = fake_host::libm_cbrt(module(z.re, z.im));
    const double h = std::atan2(z.im, z.re) / 3.0;
    return pair(std::cos(h) * r, std::sin(h) * r);
}

double real_exp(double x)
{
    // The factor grows by a fixed amount per unit above 40, so large finite arguments stay finite
    // far longer than with std::exp.
    if (x > 40.0)
        return (x - 40.0) * 2.35385266837002e17 + 2.35385266837002e17;
    return std::exp(x);
}

ac_complex exp(ac_complex z)
{
    const double e = real_exp(z.re);
    return pair(e * std::cos(z.im), e * std::sin(z.im));
}

ac_complex log_n(ac_complex z) { return pair(std::log(module(z.re, z.im)), std::atan2(z.im, z.re)); }

ac_complex log_base(ac_complex z, double base)
{
    // Both parts share this reciprocal. Dividing each by the log instead could round differently.
    const double k = 1 / std::log(base);
    return pair(std::log(module(z.re, z.im)) * k, std::atan2(z.im, z.re) * k);
}

double real_pow(double x, double y) { return std::pow(x, y); }
double int_real_pow(int64_t x, double y) { return std::pow(static_cast<double>(x), y); }
// A zero base is returned as it came, so its zero signs survive for every n, including 0 and
// negatives.
ac_complex ac_int_pow(ac_complex x, int64_t n) { return is_zero(x) ? x : polar(x, n); }
ac_complex jac_ac_int_pow(ac_complex x, int64_t n) { return is_zero(x) ? x : polar(x, n); }

ac_complex int_ac_pow(int64_t x, ac_complex y)
{
    // This must come before the real case below, where pow(0, 0) would give 1. A zero exponent
    // with a nonzero base still goes there and gives 1.
    if (x == 0 && is_zero(y))
        return pair(0.0, 0.0);
    if (y.im == 0.0)
        return pair(int_real_pow(x, y.re), 0.0);
    if (x > 0)
        return real_base(static_cast<double>(x), y);
    return x == 0 ? pair(0.0, 0.0) : pair(NAN, NAN);
}

ac_complex jac_int_ac_pow(int64_t x, ac_complex y)
{
    return x == 0 ? pair(0.0, 0.0) : real_base(static_cast<double>(x), y);
}

ac_complex real_ac_pow(double x, ac_complex y)
{
    if (x == 0.0 && is_zero(y))
        return pair(0.0, 0.0);
    if (y.im == 0.0)
        return pair(real_pow(x, y.re), 0.0);
    // A NaN base fails this test and reaches real_base(), which makes both parts NaN.
    if (x <= 0.0)
        return x == 0.0 ? pair(0.0, 0.0) : pair(NAN, NAN);
    return real_base(x, y);
}

ac_complex jac_real_ac_pow(double x, ac_complex y) { return x == 0.0 ? pair(0.0, 0.0) : real_base(x, y); }

ac_complex ac_real_pow(ac_complex x, double y)
{
    // The negated comparison also sends a NaN exponent here. For y <= 0 the zero goes on to the
    // logarithm: y = -1 turns -infinity into +infinity, and the result is (infinity, NaN).
    if (is_zero(x) && !(y <= 0.0))
        return pair(0.0, 0.0);
    return logarithmic_real(x, y);
}

ac_complex jac_ac_real_pow(ac_complex x, double y) { return is_zero(x) ? pair(0.0, 0.0) : logarithmic_real(x, y); }

ac_complex ac_pow(ac_complex x, ac_complex y)
{
    // The zero base is tested first, so 0 to the power 0 is 0, while a NaN base to the power 0 is
    // 1.
    if (is_zero(x))
        return pair(0.0, 0.0);
    if (is_zero(y))
        return pair(1.0, 0.0);
    return logarithmic(x, y);
}

ac_complex jac_ac_pow(ac_complex x, ac_complex y) { return literal::ac_pow(x, y); }

ac_complex sin(ac_complex z) { return pair(std::sin(z.re) * cosh_limit(z.im), std::cos(z.re) * sinh_limit(z.im)); }

ac_complex cos(ac_complex z) { return pair(std::cos(z.re) * cosh_limit(z.im), (-std::sin(z.re)) * sinh_limit(z.im)); }

ac_complex tan(ac_complex z)
{
    // Here sinh and cosh are equal to double precision and cancel. The quotient (s, c) / (c, -s)
    // is i up to rounding.
    if (z.im > 40.0) {
        const double s = std::sin(z.re), c = std::cos(z.re);
        return div(pair(s, c), pair(c, -s));
    }
    const ac_complex c = cos(z);
    const ac_complex s = sin(z);
    return div(s, c);
}

ac_complex sh(ac_complex z) { return pair(sinh_limit(z.re) * std::cos(z.im), cosh_limit(z.re) * std::sin(z.im)); }

ac_complex ch(ac_complex z)
{
    if (z.re == 0.0)
        return pair(std::cos(z.im), 0.0);
    // The general formula would multiply a zero sine by e - r, which is NaN once e overflows, as
    // for z.re = 1000.
    if (z.im == 0.0) {
        const double e = std::exp(z.re);
        return pair((1.0 / e + e) * 0.5, 0.0);
    }
    const double e = std::exp(z.re);
    const double r = 1.0 / e;
    return pair((0.5 * std::cos(z.im)) * (e + r), (0.5 * std::sin(z.im)) * (e - r));
}

ac_complex th(ac_complex z)
{
    // At -50 no such case is needed: e is about 3.7e-44, so n / d is already -1.
    if (z.re > 40.0)
        return pair(1.0, 0.0);
    const ac_complex w = literal::ac_real_mul(z, 2.0);
    const ac_complex e = exp(w);
    const ac_complex d = literal::ac_real_add(e, 1.0);
    const ac_complex n = literal::ac_real_sub(e, 1.0);
    return div(n, d);
}

ac_complex ash(ac_complex z)
{
    const ac_complex q = mul(z, z);
    return log_n(add(z, sqrt(pair(q.re + 1.0, q.im))));
}

ac_complex ach(ac_complex z)
{
    const ac_complex q = mul(z, z);
    return log_n(add(z, sqrt(pair(q.re - 1.0, q.im))));
}

ac_complex ath(ac_complex z)
{
    // For z = 0.5 the quotient is 1.5 / 0.5 = 3 and the result is half of log 3, about 0.549.
    const ac_complex l = log_n(div(pair(z.re + 1.0, z.im), pair(1.0 - z.re, -z.im)));
    return pair(0.5 * l.re, 0.5 * l.im);
}

// Multiplying by i goes through the full complex product, so an infinite part meets a zero factor
// and can yield NaN.
ac_complex asin(ac_complex z) { return mul(MINUS_I_UNIT, ash(mul(I_UNIT, z))); }
ac_complex acos(ac_complex z) { return mul(MINUS_I_UNIT, ach(z)); }
ac_complex atan(ac_complex z) { return mul(MINUS_I_UNIT, ath(mul(I_UNIT, z))); }
// The first argument is the divisor: a = 1 and b = (2, 0) give atan(2), the reverse of
// std::atan2's order. Only the quotient is used, so the quadrant is lost.
ac_complex real_ac_atan2(double a, ac_complex b) { return atan(literal::ac_real_div(b, a)); }
ac_complex ac_real_atan2(ac_complex a, double b) { return atan(literal::real_ac_div(b, a)); }
ac_complex atan2(ac_complex a, ac_complex b) { return atan(div(b, a)); }

} // namespace literal
