/* The C library's complex arithmetic and <complex.h> functions behind the
 * runtime's signatures, one per runtime operation that has a counterpart. */
#ifndef BENCH_C_LIBRARY_COUNTERPARTS_H
#define BENCH_C_LIBRARY_COUNTERPARTS_H

#include <stdint.h>

#include "ac_functions.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Gives the C-compiled operations C linkage and signatures made only of ac_complex, double and
   int64_t. C++ callers therefore never see the C type double complex, and arguments and results
   pass by value with nothing to allocate or release. */
ac_complex clib_real2complex(double a);
ac_complex clib_ac_plus(ac_complex x);
ac_complex clib_ac_minus(ac_complex x);
ac_complex clib_real_ac_add(double a, ac_complex x);
ac_complex clib_ac_real_add(ac_complex x, double a);
ac_complex clib_ac_add(ac_complex x, ac_complex y);
/* The name gives the operand order: this is a - x, the next one x - a. Swapping them negates the
   result. */
ac_complex clib_real_ac_sub(double a, ac_complex x);
ac_complex clib_ac_real_sub(ac_complex x, double a);
ac_complex clib_ac_sub(ac_complex x, ac_complex y);
ac_complex clib_real_ac_mul(double a, ac_complex x);
ac_complex clib_ac_real_mul(ac_complex x, double a);
ac_complex clib_ac_mul(ac_complex x, ac_complex y);
/* As with subtraction, the first operand is the numerator: a / x here, x / a in the next. */
ac_complex clib_real_ac_div(double a, ac_complex x);
ac_complex clib_ac_real_div(ac_complex x, double a);
ac_complex clib_ac_div(ac_complex x, ac_complex y);

ac_complex clib_ac_sqrt(ac_complex z);
ac_complex clib_ac_exp(ac_complex z);
ac_complex clib_ac_log_n(ac_complex z);

/* The integer argument, here and in clib_int_ac_pow, is converted to double, so neighbouring
   values above 2^53 can give the same result. */
ac_complex clib_ac_int_pow(ac_complex x, int64_t n);
ac_complex clib_int_ac_pow(int64_t x, ac_complex y);
ac_complex clib_real_ac_pow(double x, ac_complex y);
ac_complex clib_ac_real_pow(ac_complex x, double y);
ac_complex clib_ac_pow(ac_complex x, ac_complex y);

ac_complex clib_ac_sin(ac_complex z);
ac_complex clib_ac_cos(ac_complex z);
ac_complex clib_ac_tan(ac_complex z);
ac_complex clib_ac_asin(ac_complex z);
ac_complex clib_ac_acos(ac_complex z);
ac_complex clib_ac_atan(ac_complex z);
ac_complex clib_ac_sh(ac_complex z);
ac_complex clib_ac_ch(ac_complex z);
ac_complex clib_ac_th(ac_complex z);
ac_complex clib_ac_ash(ac_complex z);
ac_complex clib_ac_ach(ac_complex z);
ac_complex clib_ac_ath(ac_complex z);

#ifdef __cplusplus
}
#endif

#endif
