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
ac_complex real_ac_add(double a, ac_complex x) { return ac_inline::real_add(x, a); }

// (re x + a, im x)
ac_complex ac_real_add(ac_complex x, double a) { return ac_inline::real_add(x, a); }

// (re x + re y, im x + im y)
ac_complex ac_add(ac_complex x, ac_complex y) { return ac_inline::add(x, y); }

// (a - re x, -im x)
ac_complex real_ac_sub(double a, ac_complex x) { return ac_make(a - x.re, -x.im); }

// (re x - a, im x)
ac_complex ac_real_sub(ac_complex x, double a) { return ac_inline::real_sub(x, a); }

// (re x - re y, im x - im y)
ac_complex ac_sub(ac_complex x, ac_complex y) { return ac_make(x.re - y.re, x.im - y.im); }

// (re x * a, im x * a)
ac_complex real_ac_mul(double a, ac_complex x) { return ac_inline::real_mul(x, a); }

// (re x * a, im x * a)
ac_complex ac_real_mul(ac_complex x, double a) { return ac_inline::real_mul(x, a); }

// (xr yr - xi yi, xr yi + xi yr)
ac_complex ac_mul(ac_complex x, ac_complex y) { return ac_inline::mul(x, y); }

// a / x, unscaled
ac_complex real_ac_div(double a, ac_complex x) { return ac_inline::real_div_by(a, x); }

// (re x / a, im x / a)
ac_complex ac_real_div(ac_complex x, double a) { return ac_inline::div_by_real(x, a); }

// x / y, scaled for a divisor part beyond 1e150
ac_complex ac_div(ac_complex x, ac_complex y) { return ac_inline::div(x, y); }

// floor(p * a)
int64_t phys_ac_mul(int64_t p, double a) { return floor_to_int64(static_cast<double>(p) * a); }

// floor(p / a); a zero divisor is reported, then the division goes on
int64_t phys_ac_div(int64_t p, double a)
{
    if (a == 0.0)
        ac_gcc_error_message(0, "Divide by 0 error");
    return floor_to_int64(static_cast<double>(p) / a);
}

} // extern "C"
