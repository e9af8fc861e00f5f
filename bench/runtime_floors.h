// What an operation cannot go below: the math library calls of its formula,
// each made once, written out plainly. Arguments are formed from the operands
// by the formula's own real arithmetic; the complex products and divisions
// it chains between the calls and its branch tests are left out, so the
// formulas built of many complex steps (th, the inverse functions) stay above
// their floor by that arithmetic. Operations without library calls have the
// plain formula as floor.
#ifndef BENCH_RUNTIME_FLOORS_H
#define BENCH_RUNTIME_FLOORS_H

#include <cstdint>

#include "ac_functions.h"

ac_complex floor_real2complex(double a);
ac_complex floor_ac_plus(ac_complex x);
ac_complex floor_ac_minus(ac_complex x);
ac_complex floor_real_ac_add(double a, ac_complex x);
ac_complex floor_ac_real_add(ac_complex x, double a);
ac_complex floor_ac_add(ac_complex x, ac_complex y);
ac_complex floor_real_ac_sub(double a, ac_complex x);
ac_complex floor_ac_real_sub(ac_complex x, double a);
ac_complex floor_ac_sub(ac_complex x, ac_complex y);
ac_complex floor_real_ac_mul(double a, ac_complex x);
ac_complex floor_ac_real_mul(ac_complex x, double a);
ac_complex floor_ac_mul(ac_complex x, ac_complex y);
ac_complex floor_real_ac_div(double a, ac_complex x);
ac_complex floor_ac_real_div(ac_complex x, double a);
// The unscaled branch: the operands never reach the scaling threshold.
ac_complex floor_ac_div(ac_complex x, ac_complex y);

ac_complex floor_ac_sqrt(ac_complex z);
ac_complex floor_ac_exp(ac_complex z);
ac_complex floor_ac_log_n(ac_complex z);

ac_complex floor_ac_int_pow(ac_complex x, int64_t n);
ac_complex floor_int_ac_pow(int64_t x, ac_complex y);
ac_complex floor_real_ac_pow(double x, ac_complex y);
ac_complex floor_ac_real_pow(ac_complex x, double y);
ac_complex floor_ac_pow(ac_complex x, ac_complex y);

ac_complex floor_ac_sin(ac_complex z);
ac_complex floor_ac_cos(ac_complex z);
ac_complex floor_ac_tan(ac_complex z);
ac_complex floor_ac_sh(ac_complex z);
ac_complex floor_ac_ch(ac_complex z);
ac_complex floor_ac_th(ac_complex z);
// sqrt, sqrt, atan2, sin and cos of the root, then the logarithm's sqrt, log
// and atan2; also the floor of ach, asin and acos.
ac_complex floor_ac_ash(ac_complex z);
// sqrt, log and atan2 of the logarithm; also the floor of atan.
ac_complex floor_ac_ath(ac_complex z);

#endif
