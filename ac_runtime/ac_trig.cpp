// Circular and hyperbolic functions, their inverses and the two-argument
// arc tangents. The hyperbolic factors of sin, cos, tan and sh hold their
// argument within [-50, 50] so those stay finite; the inverses are the plain
// logarithmic formulas, cancellation included.
#include "ac_functions.h"

#include <math.h>

#include "ac_internal.h"

namespace {

const double HYPERBOLIC_BOUND = 50.0;
const double TAN_ASYMPTOTE_FROM = 40.0;
const double TANH_SATURATES_FROM = 40.0;

const ac_complex I_UNIT = {0.0, 1.0};
const ac_complex MINUS_I_UNIT = {0.0, -1.0};

} // namespace

extern "C" {

// sinh(x), x held within [-50, 50]
static double sinh_limit(double x)
{
    if (x > HYPERBOLIC_BOUND)
        return sinh(HYPERBOLIC_BOUND);
    if (x < -HYPERBOLIC_BOUND)
        return sinh(-HYPERBOLIC_BOUND);
    return sinh(x);
}

// cosh(x), x held within [-50, 50]
static double cosh_limit(double x)
{
    if (x > HYPERBOLIC_BOUND)
        return cosh(HYPERBOLIC_BOUND);
    if (x < -HYPERBOLIC_BOUND)
        return cosh(-HYPERBOLIC_BOUND);
    return cosh(x);
}

// log(z + sqrt(w)), w being z^2 shifted by one in its real part
static ac_complex log_of_root_sum(ac_complex z, ac_complex w)
{
    return ac_log_n(ac_add(z, ac_sqrt(w)));
}

// sin x cosh y + i cos x sinh y
ac_complex ac_sin(ac_complex z)
{
    return ac_make(sin(z.re) * cosh_limit(z.im), cos(z.re) * sinh_limit(z.im));
}

// cos x cosh y - i sin x sinh y
ac_complex ac_cos(ac_complex z)
{
    return ac_make(cos(z.re) * cosh_limit(z.im), (-sin(z.re)) * sinh_limit(z.im));
}

// sin z / cos z; beyond y = 40 the quotient of the asymptotes, (0, 1)
ac_complex ac_tan(ac_complex z)
{
    if (z.im > TAN_ASYMPTOTE_FROM) {
        const double s = sin(z.re);
        const double c = cos(z.re);
        return ac_div(ac_make(s, c), ac_make(c, -s));
    }
    const ac_complex c = ac_cos(z);
    const ac_complex s = ac_sin(z);
    return ac_div(s, c);
}

// sinh x cos y + i cosh x sin y
ac_complex ac_sh(ac_complex z)
{
    return ac_make(sinh_limit(z.re) * cos(z.im), cosh_limit(z.re) * sin(z.im));
}

// (e + 1/e)/2 cos y + i (e - 1/e)/2 sin y, e = exp(x) unlimited
ac_complex ac_ch(ac_complex z)
{
    if (z.re == 0.0)
        return ac_make(cos(z.im), 0.0);
    if (z.im == 0.0) {
        const double e = exp(z.re);
        return ac_make((1.0 / e + e) * 0.5, 0.0);
    }
    const double e = exp(z.re);
    const double r = 1.0 / e;
    return ac_make((0.5 * cos(z.im)) * (e + r), (0.5 * sin(z.im)) * (e - r));
}

// (exp 2z - 1) / (exp 2z + 1); beyond x = 40 exactly (1, 0)
ac_complex ac_th(ac_complex z)
{
    if (z.re > TANH_SATURATES_FROM)
        return ac_make(1.0, 0.0);
    const ac_complex e = ac_exp(ac_real_mul(z, 2.0));
    const ac_complex d = ac_real_add(e, 1.0);
    const ac_complex n = ac_real_sub(e, 1.0);
    return ac_div(n, d);
}

// log(z + sqrt(z^2 + 1))
ac_complex ac_ash(ac_complex z)
{
    const ac_complex q = ac_mul(z, z);
    return log_of_root_sum(z, ac_make(q.re + 1.0, q.im));
}

// log(z + sqrt(z^2 - 1))
ac_complex ac_ach(ac_complex z)
{
    const ac_complex q = ac_mul(z, z);
    return log_of_root_sum(z, ac_make(q.re - 1.0, q.im));
}

// log((1 + z) / (1 - z)) / 2
ac_complex ac_ath(ac_complex z)
{
    const ac_complex l =
        ac_log_n(ac_div(ac_make(z.re + 1.0, z.im), ac_make(1.0 - z.re, -z.im)));
    return ac_make(0.5 * l.re, 0.5 * l.im);
}

// -i ash(i z)
ac_complex ac_asin(ac_complex z) { return ac_mul(MINUS_I_UNIT, ac_ash(ac_mul(I_UNIT, z))); }

// -i ach(z)
ac_complex ac_acos(ac_complex z) { return ac_mul(MINUS_I_UNIT, ac_ach(z)); }

// -i ath(i z)
ac_complex ac_atan(ac_complex z) { return ac_mul(MINUS_I_UNIT, ac_ath(ac_mul(I_UNIT, z))); }

// atan(b / a), no quadrant
ac_complex real_ac_atan2(double a, ac_complex b) { return ac_atan(ac_real_div(b, a)); }

// atan(b / a), no quadrant
ac_complex ac_real_atan2(ac_complex a, double b) { return ac_atan(real_ac_div(b, a)); }

// atan(b / a), no quadrant
ac_complex ac_atan2(ac_complex a, ac_complex b) { return ac_atan(ac_div(b, a)); }

} // extern "C"
