#include "runtime_floors.h"

#include <cmath>

namespace {

ac_complex pair(double re, double im) { return ac_complex{re, im}; }

double modulus(ac_complex z) { return std::sqrt(z.re * z.re + z.im * z.im); }

} // namespace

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

ac_complex floor_ac_mul(ac_complex x, ac_complex y)
{
    return pair(x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re);
}

ac_complex floor_real_ac_div(double a, ac_complex x)
{
    const double d = x.re * x.re + x.im * x.im;
    return pair((x.re * a) / d, ((-a) * x.im) / d);
}

ac_complex floor_ac_real_div(ac_complex x, double a) { return pair(x.re / a, x.im / a); }

ac_complex floor_ac_div(ac_complex x, ac_complex y)
{
    const double s = y.re * y.re + y.im * y.im;
    return pair((x.re * y.re + x.im * y.im) / s, (x.im * y.re - x.re * y.im) / s);
}

ac_complex floor_ac_sqrt(ac_complex z)
{
    const double s = std::sqrt(modulus(z));
    const double h = std::atan2(z.im, z.re) / 2.0;
    return pair(std::cos(h) * s, std::sin(h) * s);
}

ac_complex floor_ac_exp(ac_complex z)
{
    const double e = std::exp(z.re);
    return pair(e * std::cos(z.im), e * std::sin(z.im));
}

ac_complex floor_ac_log_n(ac_complex z) { return pair(std::log(modulus(z)), std::atan2(z.im, z.re)); }

ac_complex floor_ac_int_pow(ac_complex x, int64_t n)
{
    const double nn = static_cast<double>(n);
    const double p = std::pow(modulus(x), nn);
    const double a = std::atan2(x.im, x.re) * nn;
    return pair(std::cos(a) * p, std::sin(a) * p);
}

ac_complex floor_real_ac_pow(double x, ac_complex y)
{
    const double l = std::log(x);
    const double p = std::pow(x, y.re);
    const double a = y.im * l;
    return pair(std::cos(a) * p, std::sin(a) * p);
}

ac_complex floor_int_ac_pow(int64_t x, ac_complex y) { return floor_real_ac_pow(static_cast<double>(x), y); }

ac_complex floor_ac_real_pow(ac_complex x, double y)
{
    const double e = std::exp(y * std::log(modulus(x)));
    const double a = y * std::atan2(x.im, x.re);
    return pair(e * std::cos(a), e * std::sin(a));
}

// The product of the exponent and the logarithm is left out.
ac_complex floor_ac_pow(ac_complex x, ac_complex)
{
    const double e = std::exp(std::log(modulus(x)));
    const double a = std::atan2(x.im, x.re);
    return pair(e * std::cos(a), e * std::sin(a));
}

ac_complex floor_ac_sin(ac_complex z)
{
    return pair(std::sin(z.re) * std::cosh(z.im), std::cos(z.re) * std::sinh(z.im));
}

ac_complex floor_ac_cos(ac_complex z)
{
    return pair(std::cos(z.re) * std::cosh(z.im), (-std::sin(z.re)) * std::sinh(z.im));
}

// sin, cos, sinh and cosh once each; the division of sine by cosine is left out.
ac_complex floor_ac_tan(ac_complex z)
{
    const double s = std::sin(z.re), c = std::cos(z.re);
    const double sh = std::sinh(z.im), ch = std::cosh(z.im);
    return pair(s * ch + c * sh, c * ch - s * sh);
}

ac_complex floor_ac_sh(ac_complex z)
{
    return pair(std::sinh(z.re) * std::cos(z.im), std::cosh(z.re) * std::sin(z.im));
}

ac_complex floor_ac_ch(ac_complex z)
{
    const double e = std::exp(z.re);
    const double r = 1.0 / e;
    return pair((0.5 * std::cos(z.im)) * (e + r), (0.5 * std::sin(z.im)) * (e - r));
}

// The exponential of 2z; the two shifts and the division are left out.
ac_complex floor_ac_th(ac_complex z)
{
    const double e = std::exp(z.re * 2.0);
    return pair(e * std::cos(z.im * 2.0), e * std::sin(z.im * 2.0));
}

// The square z z is left out: the root is taken of z itself.
ac_complex floor_ac_ash(ac_complex z)
{
    const ac_complex root = floor_ac_sqrt(z);
    return floor_ac_log_n(pair(z.re + root.re, z.im + root.im));
}

// The division (1 + z) / (1 - z) is left out.
ac_complex floor_ac_ath(ac_complex z)
{
    const ac_complex l = floor_ac_log_n(z);
    return pair(0.5 * l.re, 0.5 * l.im);
}
