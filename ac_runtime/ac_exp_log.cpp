// Polar-form primitives: modulus, principal square and cube roots, the
// exponential limited beyond 40, and the principal logarithms.
#include "ac_functions.h"

#include <math.h>

#include "ac_internal.h"
#include "ams_host_services.h"

namespace {

// Where the exponential leaves exp() for a straight line, and that line's
// value and slope there: a fixed decimal, deliberately not exp(40).
const double EXP_LINEAR_FROM = 40.0;
const double EXP_LINEAR_VALUE = 2.35385266837002e17;

const char LOG_OF_ZERO[] = "Nul parameter in function LOG()";

} // namespace

extern "C" {

// |re + i im|, scaled by a part beyond 1e150 (the real part tested first)
static double ac_module(double re, double im)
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

// sqrt|z| e^(i arg(z) / 2); a zero z gives (0, 0)
ac_complex ac_sqrt(ac_complex z)
{
    if (ac_is_zero(z))
        return ac_make(0.0, 0.0);
    const double s = sqrt(ac_module(z.re, z.im));
    const double h = atan2(z.im, z.re) / 2.0;
    return ac_make(cos(h) * s, sin(h) * s);
}

// cbrt|z| e^(i arg(z) / 3), the real root from the host; a zero z gives (0, 0)
ac_complex ac_cbrt(ac_complex z)
{
    if (ac_is_zero(z))
        return ac_make(0.0, 0.0);
    const double r = cbrt(ac_module(z.re, z.im));
    const double h = atan2(z.im, z.re) / 3.0;
    return ac_make(cos(h) * r, sin(h) * r);
}

// exp(x), continued beyond 40 by the line (x - 40) c + c
double math_real_exp(double x)
{
    if (x > EXP_LINEAR_FROM)
        return (x - EXP_LINEAR_FROM) * EXP_LINEAR_VALUE + EXP_LINEAR_VALUE;
    return exp(x);
}

// E (cos im, sin im) with E the limited exponential of re
ac_complex ac_exp(ac_complex z)
{
    const double e = math_real_exp(z.re);
    return ac_make(e * cos(z.im), e * sin(z.im));
}

// (log|z|, arg z); a zero z is reported, then gives (-inf, atan2 of the zeros)
ac_complex ac_log_n(ac_complex z)
{
    if (ac_is_zero(z))
        ac_gcc_error_message(0, LOG_OF_ZERO);
    return ac_make(log(ac_module(z.re, z.im)), atan2(z.im, z.re));
}

// log z * (1 / log base); a zero z or base is reported once
ac_complex ac_log_base(ac_complex z, double base)
{
    if (ac_is_zero(z) || base == 0.0)
        ac_gcc_error_message(0, LOG_OF_ZERO);
    const double k = 1.0 / log(base);
    return ac_make(log(ac_module(z.re, z.im)) * k, atan2(z.im, z.re) * k);
}

} // extern "C"
