// Circular and hyperbolic functions, their inverses and the two-argument
// arc tangents. The hyperbolic factors of sin, cos, tan and sh hold their
// argument within [-50, 50] so those stay finite; the inverses are the plain
// logarithmic formulas, cancellation included.
#include "ac_functions.h"

#include <math.h>

#include "ac_exp_log_internal.h"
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

// sin x, cos x and the limited sinh y, cosh y of z = x + iy: every factor of
// the circular functions, each computed once.
struct CircularFactors {
    double sin_x, cos_x, sinh_y, cosh_y;
};

static inline CircularFactors circular_factors(ac_complex z)
{
    CircularFactors f;
    f.sin_x = sin(z.re);
    f.cos_x = cos(z.re);
    f.sinh_y = sinh_limit(z.im);
    f.cosh_y = cosh_limit(z.im);
    return f;
}

// sin x cosh y + i cos x sinh y
static inline ac_complex sine_of(const CircularFactors &f) { return ac_make(f.sin_x * f.cosh_y, f.cos_x * f.sinh_y); }

// cos x cosh y - i sin x sinh y
static inline ac_complex cosine_of(const CircularFactors &f)
{
    return ac_make(f.cos_x * f.cosh_y, (-f.sin_x) * f.sinh_y);
}

// log(z + sqrt(w)), w being z^2 shifted by one in its real part
static inline ac_complex log_of_root_sum(ac_complex z, ac_complex w)
{
    return ac_inline::log_n(ac_inline::add(z, ac_inline::sqrt(w)));
}

// log(z + sqrt(z^2 + 1))
static inline ac_complex ash_of(ac_complex z)
{
    const ac_complex q = ac_inline::mul(z, z);
    return log_of_root_sum(z, ac_make(q.re + 1.0, q.im));
}

// log(z + sqrt(z^2 - 1))
static inline ac_complex ach_of(ac_complex z)
{
    const ac_complex q = ac_inline::mul(z, z);
    return log_of_root_sum(z, ac_make(q.re - 1.0, q.im));
}

// log((1 + z) / (1 - z)) / 2
static inline ac_complex ath_of(ac_complex z)
{
    const ac_complex l = ac_inline::log_n(ac_inline::div(ac_make(z.re + 1.0, z.im), ac_make(1.0 - z.re, -z.im)));
    return ac_make(0.5 * l.re, 0.5 * l.im);
}

// -i ath(i z)
static inline ac_complex atan_of(ac_complex z)
{
    return ac_inline::mul(MINUS_I_UNIT, ath_of(ac_inline::mul(I_UNIT, z)));
}

ac_complex ac_sin(ac_complex z) { return sine_of(circular_factors(z)); }

ac_complex ac_cos(ac_complex z) { return cosine_of(circular_factors(z)); }

// sin z / cos z; beyond y = 40 the quotient of the asymptotes, (0, 1).
// sin x and cos x come first so that both paths share one sincos call.
ac_complex ac_tan(ac_complex z)
{
    const double s = sin(z.re);
    const double c = cos(z.re);
    if (z.im > TAN_ASYMPTOTE_FROM)
        return ac_inline::div(ac_make(s, c), ac_make(c, -s));
    const CircularFactors f = {s, c, sinh_limit(z.im), cosh_limit(z.im)};
    return ac_inline::div(sine_of(f), cosine_of(f));
}

// sinh x cos y + i cosh x sin y; cos y and sin y side by side become one
// sincos call
ac_complex ac_sh(ac_complex z)
{
    const double c = cos(z.im);
    const double s = sin(z.im);
    return ac_make(sinh_limit(z.re) * c, cosh_limit(z.re) * s);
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
    const ac_complex e = ac_inline::exp(ac_inline::real_mul(z, 2.0));
    const ac_complex d = ac_inline::real_add(e, 1.0);
    const ac_complex n = ac_inline::real_sub(e, 1.0);
    return ac_inline::div(n, d);
}

ac_complex ac_ash(ac_complex z) { return ash_of(z); }

ac_complex ac_ach(ac_complex z) { return ach_of(z); }

ac_complex ac_ath(ac_complex z) { return ath_of(z); }

// -i ash(i z)
ac_complex ac_asin(ac_complex z) { return ac_inline::mul(MINUS_I_UNIT, ash_of(ac_inline::mul(I_UNIT, z))); }

// -i ach(z)
ac_complex ac_acos(ac_complex z) { return ac_inline::mul(MINUS_I_UNIT, ach_of(z)); }

ac_complex ac_atan(ac_complex z) { return atan_of(z); }

// atan(b / a), no quadrant
ac_complex real_ac_atan2(double a, ac_complex b) { return atan_of(ac_inline::div_by_real(b, a)); }

// atan(b / a), no quadrant
ac_complex ac_real_atan2(ac_complex a, double b) { return atan_of(ac_inline::real_div_by(b, a)); }

// atan(b / a), no quadrant
ac_complex ac_atan2(ac_complex a, ac_complex b) { return atan_of(ac_inline::div(b, a)); }

} // extern "C"
