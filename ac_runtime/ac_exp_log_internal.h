/* The modulus, square root, limited exponential and logarithm in line, for
 * the runtime's sources that build on them (powers, trigonometry); the
 * public operations of the same names are these steps. */
#ifndef AC_EXP_LOG_INTERNAL_H
#define AC_EXP_LOG_INTERNAL_H

#include <math.h>

#include "ac_internal.h"
#include "ams_host_services.h"

// |re + i im|, scaled by a part beyond 1e150 (the real part tested first)
static inline double ac_module(double re, double im)
{
    if (fabs(re) > 1e150) {
        const double t = im / re;
        return fabs(re) * sqrt(t * t + 1.0);
    }
    if (fabs(im) > 1e150) {
        const double t = re / im;
        return fabs(im) * sqrt(t * t + 1.0);
    }
    return sqrt(re * re + im * im);
}

namespace ac_inline {

// Where the exponential leaves exp() for a straight line, and that line's
// value and slope there: a fixed decimal, deliberately not exp(40).
static const double EXP_LINEAR_FROM = 40.0;
static const double EXP_LINEAR_VALUE = 2.35385266837002e17;

static const char LOG_OF_ZERO[] = "Nul parameter in function LOG()";

// sqrt|z| e^(i arg(z) / 2); a zero z gives (0, 0)
static inline ac_complex sqrt(ac_complex z)
{
    if (ac_is_zero(z))
        return ac_make(0.0, 0.0);
    const double s = ::sqrt(ac_module(z.re, z.im));
    const double h = atan2(z.im, z.re) / 2.0;
    return ac_make(cos(h) * s, sin(h) * s);
}

// exp(x), continued beyond 40 by the line (x - 40) c + c
static inline double real_exp(double x)
{
    if (x > EXP_LINEAR_FROM)
        return (x - EXP_LINEAR_FROM) * EXP_LINEAR_VALUE + EXP_LINEAR_VALUE;
    return ::exp(x);
}

// E (cos im, sin im) with E the limited exponential of re
static inline ac_complex exp(ac_complex z)
{
    const double e = real_exp(z.re);
    return ac_make(e * cos(z.im), e * sin(z.im));
}

// (log|z|, arg z); a zero z is reported, then gives (-inf, atan2 of the zeros)
static inline ac_complex log_n(ac_complex z)
{
    if (ac_is_zero(z))
        ac_gcc_error_message(0, LOG_OF_ZERO);
    return ac_make(::log(ac_module(z.re, z.im)), atan2(z.im, z.re));
}

} // namespace ac_inline

#endif
