// The runtime's operations evaluated here step by step, as their formulas
// are written, with every branch and each step rounded in the written order:
// the reference that the differential tests hold the runtime to. Messages
// are not modelled; only values.
#ifndef TESTS_AC_LITERAL_FORMULAS_H
#define TESTS_AC_LITERAL_FORMULAS_H

#include <cstdint>

#include "ac_functions.h"

namespace literal {

// Call these with the literal:: qualifier. Some names match runtime functions, and
// argument-dependent lookup on ac_complex can bring those in as well.
ac_complex real2complex(double a);
ac_complex plus(ac_complex x);
ac_complex minus(ac_complex x);
ac_complex real_ac_add(double a, ac_complex x);
ac_complex ac_real_add(ac_complex x, double a);
ac_complex add(ac_complex x, ac_complex y);
ac_complex real_ac_sub(double a, ac_complex x);
ac_complex ac_real_sub(ac_complex x, double a);
ac_complex sub(ac_complex x, ac_complex y);
ac_complex real_ac_mul(double a, ac_complex x);
ac_complex ac_real_mul(ac_complex x, double a);
ac_complex mul(ac_complex x, ac_complex y);
ac_complex real_ac_div(double a, ac_complex x);
ac_complex ac_real_div(ac_complex x, double a);
ac_complex div(ac_complex x, ac_complex y);

// Roots and logarithms use this scaled modulus, while integer powers of a complex base take the
// plain square root of the sum of squares. The two differ for large parts.
double module(double re, double im);
ac_complex sqrt(ac_complex z);
ac_complex cbrt(ac_complex z);
double real_exp(double x);
ac_complex exp(ac_complex z);
ac_complex log_n(ac_complex z);
ac_complex log_base(ac_complex z, double base);

// Zero and negative bases follow std::pow here: 0 to the power 0 is 1, and -8 to the power 1/3 is
// NaN.
double real_pow(double x, double y);
double int_real_pow(int64_t x, double y);
ac_complex ac_int_pow(ac_complex x, int64_t n);
ac_complex jac_ac_int_pow(ac_complex x, int64_t n);
ac_complex int_ac_pow(int64_t x, ac_complex y);
// Has no separate case for a real exponent, so -2 to the power (2, 0) is NaN here and (4, 0) in
// int_ac_pow.
ac_complex jac_int_ac_pow(int64_t x, ac_complex y);
ac_complex real_ac_pow(double x, ac_complex y);
ac_complex jac_real_ac_pow(double x, ac_complex y);
ac_complex ac_real_pow(ac_complex x, double y);
ac_complex jac_ac_real_pow(ac_complex x, double y);
ac_complex ac_pow(ac_complex x, ac_complex y);
ac_complex jac_ac_pow(ac_complex x, ac_complex y);

ac_complex sin(ac_complex z);
ac_complex cos(ac_complex z);
ac_complex tan(ac_complex z);
ac_complex sh(ac_complex z);
ac_complex ch(ac_complex z);
ac_complex th(ac_complex z);
ac_complex ash(ac_complex z);
ac_complex ach(ac_complex z);
ac_complex ath(ac_complex z);
ac_complex asin(ac_complex z);
ac_complex acos(ac_complex z);
ac_complex atan(ac_complex z);
// The result is the arctangent of the second argument divided by the first.
ac_complex real_ac_atan2(double a, ac_complex b);
ac_complex ac_real_atan2(ac_complex a, double b);
ac_complex atan2(ac_complex a, ac_complex b);

} // namespace literal

#endif
