// Complex value construction, unary operators, arithmetic in every operand
// mix, and the scaling of physical values. Each step is one binary64
// rounding in the written order; mixed forms never widen the real operand.
#include "ac_functions.h"

#include <math.h>

#include "ac_internal.h"
#include "ams_host_services.h"

namespace {

// Physical values are floored doubles; out of range (NaN included) maps to
// INT64_MIN, and the range check keeps the cast defined.
int64_t floor_to_int64(double v)
{
    const double f = floor(v);
    if (!(f >= -9223372036854775808.0 && f < 9223372036854775808.0))
        return INT64_MIN;
    return static_cast<int64_t>(f);
}

} // namespace

extern "C" {

// (a, +0)
ac_complex real2complex(double a) { return ac_make(a, 0.0); }

// x
ac_complex ac_plus(ac_complex x) { return x; }

// (-re x, -im x) by sign flip
ac_complex ac_minus(ac_complex x) { return ac_make(-x.re, -x.im); }

// (re x + a, im x)
ac_complex real_ac_add(double a, ac_complex x) { return ac_make(x.re + a, x.im); }

// (re x + a, im x)
ac_complex ac_real_add(ac_complex x, double a) { return ac_make(x.re + a, x.im); }

// (re x + re y, im x + im y)
ac_complex ac_add(ac_complex x, ac_complex y) { return ac_make(x.re + y.re, x.im + y.im); }

// (a - re x, -im x)
ac_complex real_ac_sub(double a, ac_complex x) { return ac_make(a - x.re, -x.im); }

// (re x - a, im x)
ac_complex ac_real_sub(ac_complex x, double a) { return ac_make(x.re - a, x.im); }

// (re x - re y, im x - im y)
ac_complex ac_sub(ac_complex x, ac_complex y) { return ac_make(x.re - y.re, x.im - y.im); }

// (re x * a, im x * a)
ac_complex real_ac_mul(double a, ac_complex x) { return ac_make(x.re * a, x.im * a); }

// (re x * a, im x * a)
ac_complex ac_real_mul(ac_complex x, double a) { return ac_make(x.re * a, x.im * a); }

// (xr yr - xi yi, xr yi + xi yr)
ac_complex ac_mul(ac_complex x, ac_complex y)
{
    const double rr = x.re * y.re;
    const double ii = x.im * y.im;
    const double ri = x.re * y.im;
    const double ir = x.im * y.re;
    return ac_make(rr - ii, ri + ir);
}

// a / x = (xr a, -a xi) / (xr^2 + xi^2), unscaled
ac_complex real_ac_div(double a, ac_complex x)
{
    const double d = x.re * x.re + x.im * x.im;
    const double na = -a;
    return ac_make((x.re * a) / d, (na * x.im) / d);
}

// (re x / a, im x / a)
ac_complex ac_real_div(ac_complex x, double a) { return ac_make(x.re / a, x.im / a); }

// x / y, scaling by the ratio of the parts once a divisor part exceeds 1e150
ac_complex ac_div(ac_complex x, ac_complex y)
{
    const double xr = x.re, xi = x.im, yr = y.re, yi = y.im;
    if (fabs(yr) > 1e150) {
        const double t = yi / yr;
        const double s = yr + yi * t;
        return ac_make((xr + xi * t) / s, (xi - xr * t) / s);
    }
    if (fabs(yi) > 1e150) {
        const double t = yr / yi;
        const double s = yr * t + yi;
        return ac_make((xr * t + xi) / s, (xi * t - xr) / s);
    }
    const double s = yr * yr + yi * yi;
    return ac_make((xr * yr + xi * yi) / s, (xi * yr - xr * yi) / s);
}

// floor(p * a)
int64_t phys_ac_mul(int64_t p, double a)
{
    return floor_to_int64(static_cast<double>(p) * a);
}

// floor(p / a); a zero divisor is reported, then the division goes on
int64_t phys_ac_div(int64_t p, double a)
{
    if (a == 0.0)
        ac_gcc_error_message(0, "Divide by 0 error");
    return floor_to_int64(static_cast<double>(p) / a);
}

} // extern "C"
