// X**Y for every mix of integer, real and complex base and exponent, base
// first. The plain forms report undefined cases and still return a value;
// the jac_ forms never report.
#include "ac_functions.h"

#include <math.h>

#include "ac_exp_log_internal.h"
#include "ac_internal.h"
#include "ams_host_services.h"

namespace {

const char ZERO_TO_NON_POSITIVE[] = "X = 0.0 and Y <= 0.0 in function X**Y";
const char NEGATIVE_TO_NON_INTEGER[] = "X < 0.0 and Y non integer in function X**Y";
const char ZERO_TO_ZERO[] = "Nul parameters in function X**Y";
const char NON_POSITIVE_TO_COMPLEX[] = "X <= 0.0 in function X**Y";

// modf's fractional part: -0.0 counts as integral, NaN as not.
bool has_fraction(double y)
{
    double whole;
    return modf(y, &whole) != 0.0;
}

// m^n e^(i n arg x), with the direct modulus that overflows with its squares
ac_complex polar_pow(ac_complex x, int64_t n)
{
    const double m = sqrt(x.re * x.re + x.im * x.im);
    const double nn = static_cast<double>(n);
    const double p = pow(m, nn);
    const double a = atan2(x.im, x.re) * nn;
    return ac_make(cos(a) * p, sin(a) * p);
}

// b^re y e^(i im y log b); NaN parts for a negative b
ac_complex real_base_pow(double b, ac_complex y)
{
    const double l = log(b);
    const double p = pow(b, y.re);
    const double a = y.im * l;
    return ac_make(cos(a) * p, sin(a) * p);
}

// exp(y log x), the exponent a real factor
inline ac_complex log_pow_real(ac_complex x, double y)
{
    return ac_inline::exp(ac_inline::real_mul(ac_inline::log_n(x), y));
}

// exp(y log x)
inline ac_complex log_pow(ac_complex x, ac_complex y) { return ac_inline::exp(ac_inline::mul(y, ac_inline::log_n(x))); }

} // namespace

extern "C" {

// pow(x, y); 0 to a power <= 0 and a negative to a fraction are reported
double real_pow(double x, double y)
{
    if (x == 0.0 && y <= 0.0)
        ac_gcc_error_message(0, ZERO_TO_NON_POSITIVE);
    else if (x < 0.0 && has_fraction(y))
        ac_gcc_error_message(0, NEGATIVE_TO_NON_INTEGER);
    return pow(x, y);
}

// pow(x, y), the base tested as an integer
double int_real_pow(int64_t x, double y)
{
    if (x == 0 && y <= 0.0)
        ac_gcc_error_message(0, ZERO_TO_NON_POSITIVE);
    else if (x < 0 && has_fraction(y))
        ac_gcc_error_message(0, NEGATIVE_TO_NON_INTEGER);
    return pow(static_cast<double>(x), y);
}

// x^n by the polar formula; a zero x comes back unchanged
ac_complex ac_int_pow(ac_complex x, int64_t n)
{
    if (ac_is_zero(x)) {
        if (n <= 0)
            ac_gcc_error_message(0, ZERO_TO_NON_POSITIVE);
        return x;
    }
    return polar_pow(x, n);
}

// x^n by the polar formula; a zero x comes back unchanged
ac_complex jac_ac_int_pow(ac_complex x, int64_t n)
{
    if (ac_is_zero(x))
        return x;
    return polar_pow(x, n);
}

// x^y; a real y is the real power, a base <= 0 otherwise reported
ac_complex int_ac_pow(int64_t x, ac_complex y)
{
    if (x == 0 && ac_is_zero(y)) {
        ac_gcc_error_message(0, ZERO_TO_ZERO);
        return ac_make(0.0, 0.0);
    }
    if (y.im == 0.0)
        return ac_make(int_real_pow(x, y.re), 0.0);
    if (x > 0)
        return real_base_pow(static_cast<double>(x), y);
    ac_gcc_error_message(0, NON_POSITIVE_TO_COMPLEX);
    return x == 0 ? ac_make(0.0, 0.0) : ac_make(NAN, NAN);
}

// x^y by the real-base formula; a zero x gives (0, 0)
ac_complex jac_int_ac_pow(int64_t x, ac_complex y)
{
    if (x == 0)
        return ac_make(0.0, 0.0);
    return real_base_pow(static_cast<double>(x), y);
}

// x^y; a real y is the real power, a base <= 0 otherwise reported
ac_complex real_ac_pow(double x, ac_complex y)
{
    if (x == 0.0 && ac_is_zero(y)) {
        ac_gcc_error_message(0, ZERO_TO_ZERO);
        return ac_make(0.0, 0.0);
    }
    if (y.im == 0.0)
        return ac_make(real_pow(x, y.re), 0.0);
    if (x <= 0.0) {
        ac_gcc_error_message(0, NON_POSITIVE_TO_COMPLEX);
        return x == 0.0 ? ac_make(0.0, 0.0) : ac_make(NAN, NAN);
    }
    return real_base_pow(x, y);
}

// x^y by the real-base formula; a zero x gives (0, 0)
ac_complex jac_real_ac_pow(double x, ac_complex y)
{
    if (x == 0.0)
        return ac_make(0.0, 0.0);
    return real_base_pow(x, y);
}

// exp(y log x); a zero x to a power <= 0 is reported and still evaluated
ac_complex ac_real_pow(ac_complex x, double y)
{
    if (ac_is_zero(x)) {
        if (!(y <= 0.0))
            return ac_make(0.0, 0.0);
        ac_gcc_error_message(0, ZERO_TO_NON_POSITIVE);
    }
    return log_pow_real(x, y);
}

// exp(y log x); a zero x gives (0, 0)
ac_complex jac_ac_real_pow(ac_complex x, double y)
{
    if (ac_is_zero(x))
        return ac_make(0.0, 0.0);
    return log_pow_real(x, y);
}

// exp(y log x); 0^0 is reported; 0^y = (0, 0) and x^0 = (1, 0)
ac_complex ac_pow(ac_complex x, ac_complex y)
{
    if (ac_is_zero(x)) {
        if (ac_is_zero(y))
            ac_gcc_error_message(0, ZERO_TO_ZERO);
        return ac_make(0.0, 0.0);
    }
    if (ac_is_zero(y))
        return ac_make(1.0, 0.0);
    return log_pow(x, y);
}

// exp(y log x); 0^y = (0, 0) and x^0 = (1, 0)
ac_complex jac_ac_pow(ac_complex x, ac_complex y)
{
    if (ac_is_zero(x))
        return ac_make(0.0, 0.0);
    if (ac_is_zero(y))
        return ac_make(1.0, 0.0);
    return log_pow(x, y);
}

} // extern "C"
