#include "plugins/cube_root.h"

#include <cmath>

#include <mpfr.h>

namespace ams {

double correctly_rounded_cbrt(double x)
{
    // x + x keeps the sign of zero and quiets a signalling NaN.
    if (x == 0.0 || !std::isfinite(x))
        return x + x;

    mpfr_t arg, root;
    mpfr_init2(arg, 53);
    mpfr_init2(root, 53);
    mpfr_set_d(arg, x, MPFR_RNDN); // exact: 53 bits hold any binary64, subnormals included

    // Round within binary64's exponent range so that a subnormal result would
    // be rounded once, as binary64 does. The cube root of a finite nonzero
    // binary64 lies well inside the normal range; this only keeps it honest.
    const mpfr_exp_t saved_emin = mpfr_get_emin();
    const mpfr_exp_t saved_emax = mpfr_get_emax();
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    int ternary = mpfr_cbrt(root, arg, MPFR_RNDN);
    ternary = mpfr_check_range(root, ternary, MPFR_RNDN);
    mpfr_subnormalize(root, ternary, MPFR_RNDN);
    const double y = mpfr_get_d(root, MPFR_RNDN);
    mpfr_set_emin(saved_emin);
    mpfr_set_emax(saved_emax);

    mpfr_clear(arg);
    mpfr_clear(root);
    return y;
}

} // namespace ams
