// Relational operators and real-part functions. Equality looks at both
// parts (a real operand has a zero imaginary part); everything else looks at
// real parts only and returns a positive-zero imaginary part. Comparisons are
// IEEE ordered ones: NaN fails each of them, +0 equals -0.
#include "ac_functions.h"

#include <math.h>

#include "ac_internal.h"
#include "ams_host_services.h"

extern "C" {

// re x = a and im x = 0
int32_t real_ac_eq(double a, ac_complex x) { return x.re == a && x.im == 0.0; }

// re x = a and im x = 0
int32_t ac_real_eq(ac_complex x, double a) { return x.re == a && x.im == 0.0; }

// re x = re y and im x = im y
int32_t ac_eq(ac_complex x, ac_complex y) { return x.re == y.re && x.im == y.im; }

// not (a = x)
int32_t real_ac_neq(double a, ac_complex x) { return !real_ac_eq(a, x); }

// not (x = a)
int32_t ac_real_neq(ac_complex x, double a) { return !ac_real_eq(x, a); }

// not (x = y)
int32_t ac_neq(ac_complex x, ac_complex y) { return !ac_eq(x, y); }

// a < re x
int32_t real_ac_lt(double a, ac_complex x) { return a < x.re; }

// re x < a
int32_t ac_real_lt(ac_complex x, double a) { return x.re < a; }

// re x < re y
int32_t ac_lt(ac_complex x, ac_complex y) { return x.re < y.re; }

// a <= re x
int32_t real_ac_le(double a, ac_complex x) { return a <= x.re; }

// re x <= a
int32_t ac_real_le(ac_complex x, double a) { return x.re <= a; }

// re x <= re y
int32_t ac_le(ac_complex x, ac_complex y) { return x.re <= y.re; }

// a > re x
int32_t real_ac_gt(double a, ac_complex x) { return a > x.re; }

// re x > a
int32_t ac_real_gt(ac_complex x, double a) { return x.re > a; }

// re x > re y
int32_t ac_gt(ac_complex x, ac_complex y) { return x.re > y.re; }

// a >= re x
int32_t real_ac_ge(double a, ac_complex x) { return a >= x.re; }

// re x >= a
int32_t ac_real_ge(ac_complex x, double a) { return x.re >= a; }

// re x >= re y
int32_t ac_ge(ac_complex x, ac_complex y) { return x.re >= y.re; }

// (|re x|, 0), the sign bit cleared even on a NaN
ac_complex ac_abs(ac_complex x) { return ac_make(fabs(x.re), 0.0); }

// (1, 0), (+0, 0) for either zero, else (-1, 0), NaN included
ac_complex ac_sign(ac_complex x)
{
    if (x.re > 0.0)
        return ac_make(1.0, 0.0);
    if (x.re == 0.0)
        return ac_make(0.0, 0.0);
    return ac_make(-1.0, 0.0);
}

// (ceil re x, 0)
ac_complex ac_ceil(ac_complex x) { return ac_make(ceil(x.re), 0.0); }

// (floor re x, 0)
ac_complex ac_floor(ac_complex x) { return ac_make(floor(x.re), 0.0); }

// halves away from zero: floor(r + 0.5) or ceil(r - 0.5), the sum rounded first
ac_complex ac_round(ac_complex x)
{
    if (x.re > 0.0)
        return ac_make(floor(x.re + 0.5), 0.0);
    return ac_make(ceil(x.re - 0.5), 0.0);
}

// toward zero; either zero gives +0, a NaN stays NaN
ac_complex ac_trunc(ac_complex x)
{
    if (x.re == 0.0)
        return ac_make(0.0, 0.0);
    if (x.re > 0.0)
        return ac_make(floor(x.re), 0.0);
    return ac_make(ceil(x.re), 0.0);
}

// a MOD b takes the sign of b; a zero divisor is reported and yields NaN
double real_mod(double a, double b)
{
    if (b == 0.0)
        ac_gcc_error_message(0, "MOD(X, 0.0) is undefined");
    const double ab = fabs(b);
    const double q = fabs(a) / ab;
    if (a < 0.0) {
        if (b < 0.0)
            return a + ab * floor(q);
        return a + ab * ceil(q);
    }
    if (b < 0.0)
        return a - ab * ceil(q);
    return a - ab * floor(q);
}

// (re x MOD re y, 0)
ac_complex ac_mod(ac_complex x, ac_complex y) { return ac_make(real_mod(x.re, y.re), 0.0); }

// The first operand wins only on the strict comparison; ties and NaN give
// the second operand.

// min(a, re x)
ac_complex real_ac_fmin(double a, ac_complex x) { return ac_make(x.re > a ? a : x.re, 0.0); }

// min(re x, a)
ac_complex ac_real_fmin(ac_complex x, double a) { return ac_make(a > x.re ? x.re : a, 0.0); }

// min(re x, re y)
ac_complex ac_fmin(ac_complex x, ac_complex y) { return ac_make(y.re > x.re ? x.re : y.re, 0.0); }

// max(a, re x)
ac_complex real_ac_fmax(double a, ac_complex x) { return ac_make(a > x.re ? a : x.re, 0.0); }

// max(re x, a)
ac_complex ac_real_fmax(ac_complex x, double a) { return ac_make(x.re > a ? x.re : a, 0.0); }

// max(re x, re y)
ac_complex ac_fmax(ac_complex x, ac_complex y) { return ac_make(x.re > y.re ? x.re : y.re, 0.0); }

} // extern "C"
