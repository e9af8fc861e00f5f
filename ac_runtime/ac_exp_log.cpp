// Polar-form primitives: modulus, principal square and cube roots, the
// exponential limited beyond 40, and the principal logarithms.
#include "ac_functions.h"

#include <math.h>

#include "ac_exp_log_internal.h"
#include "ams_host_services.h"

extern "C" {

// sqrt|z| e^(i arg(z) / 2); a zero z gives (0, 0)
ac_complex ac_sqrt(ac_complex z) { return ac_inline::sqrt(z); }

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
double math_real_exp(double x) { return ac_inline::real_exp(x); }

// E (cos im, sin im) with E the limited exponential of re
ac_complex ac_exp(ac_complex z) { return ac_inline::exp(z); }

// (log|z|, arg z); a zero z is reported, then gives (-inf, atan2 of the zeros)
ac_complex ac_log_n(ac_complex z) { return ac_inline::log_n(z); }

// log z * (1 / log base); a zero z or base is reported once
ac_complex ac_log_base(ac_complex z, double base)
{
    if (ac_is_zero(z) || base == 0.0)
        ac_gcc_error_message(0, ac_inline::LOG_OF_ZERO);
    const double k = 1.0 / log(base);
    return ac_make(log(ac_module(z.re, z.im)) * k, atan2(z.im, z.re) * k);
}

} // extern "C"
