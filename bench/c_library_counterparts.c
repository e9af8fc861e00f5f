/* C99 complex arithmetic (with its infinity and NaN recovery) and the
 * <complex.h> functions. The runtime's struct and double complex travel in
 * the same registers: each wrapper is the arithmetic itself, or one call on
 * to the library's function, a call more than the runtime's own operations
 * make. */
#include "c_library_counterparts.h"

#include <complex.h>

static double complex to_c(ac_complex z) { return CMPLX(z.re, z.im); }

static ac_complex from_c(double complex c)
{
    /* The initialiser is positional: real part first, imaginary part second, matching the order of
       the struct's fields. */
    ac_complex z = {creal(c), cimag(c)};
    return z;
}

ac_complex clib_real2complex(double a) { return from_c(CMPLX(a, 0.0)); }
ac_complex clib_ac_plus(ac_complex x) { return from_c(+to_c(x)); }
ac_complex clib_ac_minus(ac_complex x) { return from_c(-to_c(x)); }
ac_complex clib_real_ac_add(double a, ac_complex x) { return from_c(a + to_c(x)); }
ac_complex clib_ac_real_add(ac_complex x, double a) { return from_c(to_c(x) + a); }
ac_complex clib_ac_add(ac_complex x, ac_complex y) { return from_c(to_c(x) + to_c(y)); }
/* Operand order matters here: 2 - (1, 3) gives (1, -3), while clib_ac_real_sub gives (-1, 3). */
ac_complex clib_real_ac_sub(double a, ac_complex x) { return from_c(a - to_c(x)); }
ac_complex clib_ac_real_sub(ac_complex x, double a) { return from_c(to_c(x) - a); }
ac_complex clib_ac_sub(ac_complex x, ac_complex y) { return from_c(to_c(x) - to_c(y)); }
ac_complex clib_real_ac_mul(double a, ac_complex x) { return from_c(a * to_c(x)); }
ac_complex clib_ac_real_mul(ac_complex x, double a) { return from_c(to_c(x) * a); }
ac_complex clib_ac_mul(ac_complex x, ac_complex y) { return from_c(to_c(x) * to_c(y)); }
/* A complex divisor needs the full complex division even for a real numerator: 1 / (1, 1) gives
   (0.5, -0.5). */
ac_complex clib_real_ac_div(double a, ac_complex x) { return from_c(a / to_c(x)); }
ac_complex clib_ac_real_div(ac_complex x, double a) { return from_c(to_c(x) / a); }
ac_complex clib_ac_div(ac_complex x, ac_complex y) { return from_c(to_c(x) / to_c(y)); }

/* The cut runs along the negative real axis and the sign of a zero imaginary part picks the side:
   (-4, +0) gives (0, 2), (-4, -0) gives (0, -2). */
ac_complex clib_ac_sqrt(ac_complex z) { return from_c(csqrt(to_c(z))); }
ac_complex clib_ac_exp(ac_complex z) { return from_c(cexp(to_c(z))); }
ac_complex clib_ac_log_n(ac_complex z) { return from_c(clog(to_c(z))); }

/* cpow has no integer form, so n becomes a double, exact up to 2^53 in magnitude and rounded
   beyond. */
ac_complex clib_ac_int_pow(ac_complex x, int64_t n) { return from_c(cpow(to_c(x), (double)n)); }
ac_complex clib_int_ac_pow(int64_t x, ac_complex y) { return from_c(cpow((double)x, to_c(y))); }
ac_complex clib_real_ac_pow(double x, ac_complex y) { return from_c(cpow(x, to_c(y))); }
ac_complex clib_ac_real_pow(ac_complex x, double y) { return from_c(cpow(to_c(x), y)); }
ac_complex clib_ac_pow(ac_complex x, ac_complex y) { return from_c(cpow(to_c(x), to_c(y))); }

ac_complex clib_ac_sin(ac_complex z) { return from_c(csin(to_c(z))); }
ac_complex clib_ac_cos(ac_complex z) { return from_c(ccos(to_c(z))); }
ac_complex clib_ac_tan(ac_complex z) { return from_c(ctan(to_c(z))); }
ac_complex clib_ac_asin(ac_complex z) { return from_c(casin(to_c(z))); }
ac_complex clib_ac_acos(ac_complex z) { return from_c(cacos(to_c(z))); }
ac_complex clib_ac_atan(ac_complex z) { return from_c(catan(to_c(z))); }
ac_complex clib_ac_sh(ac_complex z) { return from_c(csinh(to_c(z))); }
ac_complex clib_ac_ch(ac_complex z) { return from_c(ccosh(to_c(z))); }
ac_complex clib_ac_th(ac_complex z) { return from_c(ctanh(to_c(z))); }
ac_complex clib_ac_ash(ac_complex z) { return from_c(casinh(to_c(z))); }
ac_complex clib_ac_ach(ac_complex z) { return from_c(cacosh(to_c(z))); }
ac_complex clib_ac_ath(ac_complex z) { return from_c(catanh(to_c(z))); }
