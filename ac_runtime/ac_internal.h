/* Helpers shared by the runtime's sources; not part of its public
 * declarations. The arithmetic that the other operations build on is here
 * in line, so that they pay no call and no by-value return per step; the
 * public operations are these same steps. */
#ifndef AC_INTERNAL_H
#define AC_INTERNAL_H

#include <math.h>

#include "ac_functions.h"

static inline ac_complex ac_make(double re, double im)
{
    ac_complex z;
    z.re = re;
    z.im = im;
    return z;
}

/* Ordered equality: -0.0 counts as zero, a NaN part does not. */
static inline bool ac_is_zero(ac_complex z) { return z.re == 0.0 && z.im == 0.0; }

namespace ac_inline {

// (re x + a, im x)
static inline ac_complex real_add(ac_complex x, double a) { return ac_make(x.re + a, x.im); }

// (re x - a, im x)
static inline ac_complex real_sub(ac_complex x, double a) { return ac_make(x.re - a, x.im); }

// (re x + re y, im x + im y)
static inline ac_complex add(ac_complex x, ac_complex y) { return ac_make(x.re + y.re, x.im + y.im); }

// (re x * a, im x * a)
static inline ac_complex real_mul(ac_complex x, double a) { return ac_make(x.re * a, x.im * a); }

// (xr yr - xi yi, xr yi + xi yr), each product formed first
static inline ac_complex mul(ac_complex x, ac_complex y)
{
    const double rr = x.re * y.re;
    const double ii = x.im * y.im;
    const double ri = x.re * y.im;
    const double ir = x.im * y.re;
    return ac_make(rr - ii, ri + ir);
}

// a / x = (xr a, -a xi) / (xr^2 + xi^2), unscaled
static inline ac_complex real_div_by(double a, ac_complex x)
{
    const double d = x.re * x.re + x.im * x.im;
    const double na = -a;
    return ac_make((x.re * a) / d, (na * x.im) / d);
}

// (re x / a, im x / a)
static inline ac_complex div_by_real(ac_complex x, double a) { return ac_make(x.re / a, x.im / a); }

// x / y, scaling by the ratio of the parts once a divisor part exceeds 1e150
static inline ac_complex div(ac_complex x, ac_complex y)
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

} // namespace ac_inline

#endif
