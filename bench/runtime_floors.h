// What an operation cannot go below: its formula written out plainly, in one
// function, each math library call made once, without the branch tests and
// without the complex divisions of the formulas built on one (tan, th, ath
// and atan stay above their floor by that division). Where a division forms
// a library call's argument, the call takes the dividend instead. An
// operation that is itself a division has its plain formula as floor.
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
ac_complex floor_ac_ash(ac_complex z);
ac_complex floor_ac_ach(ac_complex z);
ac_complex floor_ac_ath(ac_complex z);
ac_complex floor_ac_asin(ac_complex z);
ac_complex floor_ac_acos(ac_complex z);
ac_complex floor_ac_atan(ac_complex z);

#endif
