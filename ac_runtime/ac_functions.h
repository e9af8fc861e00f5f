/* AC complex runtime: complex-valued operations that compiled models call
 * in small-signal AC mode. Operand order is the call order; real_ac_<op>
 * takes (real, complex), ac_real_<op> (complex, real), ac_<op> (complex,
 * complex) or one complex value. jac_ variants of the powers never report. */
#ifndef AC_FUNCTIONS_H
#define AC_FUNCTIONS_H

#include <stdint.h>

#include "ac_complex.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Construction, unary operators, arithmetic, physical scaling */
ac_complex real2complex(double a);
ac_complex ac_plus(ac_complex x);
ac_complex ac_minus(ac_complex x);
ac_complex real_ac_add(double a, ac_complex x);
ac_complex ac_real_add(ac_complex x, double a);
ac_complex ac_add(ac_complex x, ac_complex y);
ac_complex real_ac_sub(double a, ac_complex x);
ac_complex ac_real_sub(ac_complex x, double a);
ac_complex ac_sub(ac_complex x, ac_complex y);
ac_complex real_ac_mul(double a, ac_complex x);
ac_complex ac_real_mul(ac_complex x, double a);
ac_complex ac_mul(ac_complex x, ac_complex y);
ac_complex real_ac_div(double a, ac_complex x);
ac_complex ac_real_div(ac_complex x, double a);
ac_complex ac_div(ac_complex x, ac_complex y);
int64_t phys_ac_mul(int64_t p, double a);
int64_t phys_ac_div(int64_t p, double a);

/* Comparisons: equality on both parts, ordering on real parts */
int32_t real_ac_eq(double a, ac_complex x);
int32_t ac_real_eq(ac_complex x, double a);
int32_t ac_eq(ac_complex x, ac_complex y);
int32_t real_ac_neq(double a, ac_complex x);
int32_t ac_real_neq(ac_complex x, double a);
int32_t ac_neq(ac_complex x, ac_complex y);
int32_t real_ac_lt(double a, ac_complex x);
int32_t ac_real_lt(ac_complex x, double a);
int32_t ac_lt(ac_complex x, ac_complex y);
int32_t real_ac_le(double a, ac_complex x);
int32_t ac_real_le(ac_complex x, double a);
int32_t ac_le(ac_complex x, ac_complex y);
int32_t real_ac_gt(double a, ac_complex x);
int32_t ac_real_gt(ac_complex x, double a);
int32_t ac_gt(ac_complex x, ac_complex y);
int32_t real_ac_ge(double a, ac_complex x);
int32_t ac_real_ge(ac_complex x, double a);
int32_t ac_ge(ac_complex x, ac_complex y);

/* Functions of the real part */
ac_complex ac_abs(ac_complex x);
ac_complex ac_sign(ac_complex x);
ac_complex ac_ceil(ac_complex x);
ac_complex ac_floor(ac_complex x);
ac_complex ac_round(ac_complex x);
ac_complex ac_trunc(ac_complex x);
double real_mod(double a, double b);
ac_complex ac_mod(ac_complex x, ac_complex y);
ac_complex real_ac_fmin(double a, ac_complex x);
ac_complex ac_real_fmin(ac_complex x, double a);
ac_complex ac_fmin(ac_complex x, ac_complex y);
ac_complex real_ac_fmax(double a, ac_complex x);
ac_complex ac_real_fmax(ac_complex x, double a);
ac_complex ac_fmax(ac_complex x, ac_complex y);

/* Roots, exponential, logarithms */
ac_complex ac_sqrt(ac_complex z);
ac_complex ac_cbrt(ac_complex z);
double math_real_exp(double x);
ac_complex ac_exp(ac_complex z);
ac_complex ac_log_n(ac_complex z);
ac_complex ac_log_base(ac_complex z, double base);

/* Powers: base first, exponent second */
double real_pow(double x, double y);
double int_real_pow(int64_t x, double y);
ac_complex ac_int_pow(ac_complex x, int64_t n);
ac_complex jac_ac_int_pow(ac_complex x, int64_t n);
ac_complex int_ac_pow(int64_t x, ac_complex y);
ac_complex jac_int_ac_pow(int64_t x, ac_complex y);
ac_complex real_ac_pow(double x, ac_complex y);
ac_complex jac_real_ac_pow(double x, ac_complex y);
ac_complex ac_real_pow(ac_complex x, double y);
ac_complex jac_ac_real_pow(ac_complex x, double y);
ac_complex ac_pow(ac_complex x, ac_complex y);
ac_complex jac_ac_pow(ac_complex x, ac_complex y);

/* Circular and hyperbolic functions and their inverses */
ac_complex ac_sin(ac_complex z);
ac_complex ac_cos(ac_complex z);
ac_complex ac_tan(ac_complex z);
ac_complex ac_asin(ac_complex z);
ac_complex ac_acos(ac_complex z);
ac_complex ac_atan(ac_complex z);
ac_complex ac_sh(ac_complex z);
ac_complex ac_ch(ac_complex z);
ac_complex ac_th(ac_complex z);
ac_complex ac_ash(ac_complex z);
ac_complex ac_ach(ac_complex z);
ac_complex ac_ath(ac_complex z);
ac_complex real_ac_atan2(double a, ac_complex b);
ac_complex ac_real_atan2(ac_complex a, double b);
ac_complex ac_atan2(ac_complex a, ac_complex b);

/* Transfer-function term value stored by the host */
ac_complex sim_ztf_get_ac_orvo_numden(int32_t term, ac_complex v);

#ifdef __cplusplus
}
#endif

#endif
