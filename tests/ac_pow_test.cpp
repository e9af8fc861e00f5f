// X**Y in every operand mix, bit for bit, with the messages of each case;
// the quiet variants never report.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "ac_functions.h"
#include "ac_runtime_services.h"
#include "bits.h"

namespace {

const double INF = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();
// Expected when a zero base meets a real or integer exponent that is zero or negative. A NaN
// exponent fails that comparison and stays quiet.
const std::string ZERO_POW = "X = 0.0 and Y <= 0.0 in function X**Y";
const std::string NEG_FRACTION = "X < 0.0 and Y non integer in function X**Y";
// Expected from the complex-exponent functions when base and exponent are both zero, whatever the
// signs of the zeros.
const std::string ZERO_ZERO = "Nul parameters in function X**Y";
// Expected when the exponent has a nonzero or NaN imaginary part and the real or integer base is
// not positive.
const std::string NON_POSITIVE = "X <= 0.0 in function X**Y";
// Appears in this file only as the second message of ac_real_pow, when a zero base with y <= 0
// goes on to the logarithm.
const std::string LOG_ZERO = "Nul parameter in function LOG()";

// The three formulas, evaluated here step by step with the math library.
// m^n (cos, sin)(n arg x), direct modulus.
ac_complex polar(ac_complex x, int64_t n)
{
    // For (3, 4) to the power -2 the modulus is 5, p is 0.04 and the angle about -1.855, which
    // gives (-0.0112, -0.0384). The plain squares are part of the expected behaviour: a scaled
    // modulus would hide the overflow that the 1e200 row relies on.
    const double m = std::sqrt(x.re * x.re + x.im * x.im);
    const double nn = static_cast<double>(n);
    const double p = std::pow(m, nn);
    const double a = std::atan2(x.im, x.re) * nn;
    return cx(std::cos(a) * p, std::sin(a) * p);
}

// b^re y (cos, sin)(im y log b)
ac_complex real_base(double b, ac_complex y)
{
    // The power and the angle are separate, so an infinite p with an angle of 0 gives infinity *
    // sin(0) = NaN in the imaginary part.
    const double p = std::pow(b, y.re);
    const double a = y.im * std::log(b);
    return cx(std::cos(a) * p, std::sin(a) * p);
}

// exp(M) with M = y log x, for operands whose parts stay far from 1e150.
ac_complex logarithmic(ac_complex x, ac_complex y, bool real_exponent)
{
    // The plain modulus is enough here because the runtime scales only parts beyond 1e150. Larger
    // operands would need the scaled form to match bit for bit.
    const double lr = std::log(std::sqrt(x.re * x.re + x.im * x.im));
    const double li = std::atan2(x.im, x.re);
    double mr, mi;
    // A real exponent multiplies each part once. The full product below would add terms with y.im
    // = 0, which can change the sign of a zero or turn an infinite logarithm into NaN.
    if (real_exponent) {
        mr = lr * y.re;
        mi = li * y.re;
    } else {
        const double rr = y.re * lr, ii = y.im * li, ri = y.re * li, ir = y.im * lr;
        mr = rr - ii;
        mi = ri + ir;
    }
    const double line = 2.35385266837002e17;
    // The same switch as in the real exponential: strictly above 40 the value follows a line, and
    // NaN falls through to the library.
    const double e = mr > 40.0 ? (mr - 40.0) * line + line : std::exp(mr);
    return cx(e * std::cos(mi), e * std::sin(mi));
}

class PowTest : public HostTest {};

// Reporting does not replace the value, so each reported row still expects what std::pow returns.
// An infinite exponent counts as an integer and is quiet for a negative base, while NaN counts as
// non-integer and is reported. With a NaN base neither message applies, and NaN to the power 0 is
// still 1. The row with base -0 and exponent -1 keeps the sign of the zero and gives -infinity.
TEST_F(PowTest, RealPowerReportsAndStillReturnsPow)
{
    check({
        {"0 ** 0", [] { return real_pow(0.0, 0.0); }, 1.0, {ZERO_POW}},
        {"0 ** -0", [] { return real_pow(0.0, -0.0); }, 1.0, {ZERO_POW}},
        {"0 ** -1", [] { return real_pow(0.0, -1.0); }, INF, {ZERO_POW}},
        {"-0 ** -1", [] { return real_pow(-0.0, -1.0); }, -INF, {ZERO_POW}},
        {"0 ** 2", [] { return real_pow(0.0, 2.0); }, 0.0, {}},
        {"0 ** NaN", [] { return real_pow(0.0, NaN); }, NaN, {}},
        {"-8 ** 1/3", [] { return real_pow(-8.0, 1.0 / 3.0); }, NaN, {NEG_FRACTION}},
        {"-2 ** 3", [] { return real_pow(-2.0, 3.0); }, -8.0, {}},
        {"-2 ** -0", [] { return real_pow(-2.0, -0.0); }, 1.0, {}},
        {"-2 ** inf", [] { return real_pow(-2.0, INF); }, INF, {}},
        {"-2 ** NaN", [] { return real_pow(-2.0, NaN); }, NaN, {NEG_FRACTION}},
        {"-0.5 ** -2.5", [] { return real_pow(-0.5, -2.5); }, NaN, {NEG_FRACTION}},
        {"NaN ** 0.5", [] { return real_pow(NaN, 0.5); }, NaN, {}},
        {"NaN ** 0", [] { return real_pow(NaN, 0.0); }, 1.0, {}},
        {"2 ** 0.5", [] { return real_pow(2.0, 0.5); }, std::pow(2.0, 0.5), {}},
    });
}

// The integer is converted to double before the power, so values above 2^53 may round:
// 9007199254740993 becomes 9007199254740992 already at exponent 1. INT64_MIN is a power of two and
// converts exactly. An integer zero has no sign, so the infinite result for exponent -1.5 is
// positive.
TEST_F(PowTest, IntegerBaseRealPowerTestsTheInteger)
{
    check({
        {"-2 ** 0.5", [] { return int_real_pow(-2, 0.5); }, NaN, {NEG_FRACTION}},
        {"0 ** 2", [] { return int_real_pow(0, 2.0); }, 0.0, {}},
        {"0 ** 0", [] { return int_real_pow(0, 0.0); }, 1.0, {ZERO_POW}},
        {"0 ** -1.5", [] { return int_real_pow(0, -1.5); }, INF, {ZERO_POW}},
        {"-3 ** 3", [] { return int_real_pow(-3, 3.0); }, -27.0, {}},
        {"-1 ** NaN", [] { return int_real_pow(-1, NaN); }, NaN, {NEG_FRACTION}},
        {"2^53 + 1 ** 1", [] { return int_real_pow(9007199254740993, 1.0); }, 9007199254740992.0, {}},
        {"INT64_MIN ** 1",
         [] { return int_real_pow(std::numeric_limits<int64_t>::min(), 1.0); },
         -9223372036854775808.0,
         {}},
        {"3 ** 0.5", [] { return int_real_pow(3, 0.5); }, std::pow(3.0, 0.5), {}},
    });
}

// A zero base comes back with its own zero signs, also where a message is expected. A base with a
// NaN part is not zero, so it goes through the formula without a report. INT64_MAX rounds to 2^63
// as a double, which makes the power of 2 infinite while the angle stays 0, hence (infinity, NaN).
TEST_F(PowTest, ComplexBaseIntegerPower)
{
    check({
        {"(0, 0) ** 3", [] { return ac_int_pow(cx(0.0, 0.0), 3); }, cx(0.0, 0.0), {}},
        {"(-0, 0) ** 3", [] { return ac_int_pow(cx(-0.0, 0.0), 3); }, cx(-0.0, 0.0), {}},
        {"(0, -0) ** 1", [] { return ac_int_pow(cx(0.0, -0.0), 1); }, cx(0.0, -0.0), {}},
        {"(0, 0) ** 0", [] { return ac_int_pow(cx(0.0, 0.0), 0); }, cx(0.0, 0.0), {ZERO_POW}},
        {"(-0, -0) ** -2", [] { return ac_int_pow(cx(-0.0, -0.0), -2); }, cx(-0.0, -0.0), {ZERO_POW}},
        {"(0, 1) ** 2", [] { return ac_int_pow(cx(0.0, 1.0), 2); }, polar(cx(0.0, 1.0), 2), {}},
        // The direct modulus overflows, and sin(0) * inf is NaN.
        {"(1e200, 0) ** 1", [] { return ac_int_pow(cx(1e200, 0.0), 1); }, cx(INF, NaN), {}},
        {"(3, 4) ** -2", [] { return ac_int_pow(cx(3.0, 4.0), -2); }, polar(cx(3.0, 4.0), -2), {}},
        {"(-2, 0) ** 3", [] { return ac_int_pow(cx(-2.0, 0.0), 3); }, polar(cx(-2.0, 0.0), 3), {}},
        {"(2, 0) ** INT64_MAX", [] { return ac_int_pow(cx(2.0, 0.0), INT64_MAX); }, cx(INF, NaN), {}},
        {"(NaN, 0) ** 2", [] { return ac_int_pow(cx(NaN, 0.0), 2); }, cx(NaN, NaN), {}},
        {"(0, NaN) ** -1", [] { return ac_int_pow(cx(0.0, NaN), -1); }, cx(NaN, NaN), {}},
        {"jac (0, 0) ** -1", [] { return jac_ac_int_pow(cx(0.0, 0.0), -1); }, cx(0.0, 0.0), {}},
        {"jac (-0, 0) ** 0", [] { return jac_ac_int_pow(cx(-0.0, 0.0), 0); }, cx(-0.0, 0.0), {}},
        {"jac (3, 4) ** -2", [] { return jac_ac_int_pow(cx(3.0, 4.0), -2); }, polar(cx(3.0, 4.0), -2), {}},
    });
    // (0, 1)^2 is not exactly -1: the angle pi carries its rounding.
    EXPECT_NE(0.0, ac_int_pow(cx(0.0, 1.0), 2).im);
}

// An imaginary part equal to zero, of either sign, selects the real power. Negative bases are then
// allowed, and the imaginary part of the result is exactly 0 even where the real part is NaN or
// infinite. A NaN imaginary part is not equal to zero, so the exponent (0, NaN) counts as complex:
// base 0 reports and gives 0, while base 2 gives NaN quietly.
TEST_F(PowTest, IntegerBaseComplexPower)
{
    check({
        {"2 ** (3, 0)", [] { return int_ac_pow(2, cx(3.0, 0.0)); }, cx(8.0, 0.0), {}},
        {"-2 ** (2, 0)", [] { return int_ac_pow(-2, cx(2.0, 0.0)); }, cx(4.0, 0.0), {}},
        {"0 ** (2, -0)", [] { return int_ac_pow(0, cx(2.0, -0.0)); }, cx(0.0, 0.0), {}},
        {"0 ** (0, 0)", [] { return int_ac_pow(0, cx(0.0, 0.0)); }, cx(0.0, 0.0), {ZERO_ZERO}},
        {"0 ** (-0, -0)", [] { return int_ac_pow(0, cx(-0.0, -0.0)); }, cx(0.0, 0.0), {ZERO_ZERO}},
        {"0 ** (0, 1)", [] { return int_ac_pow(0, cx(0.0, 1.0)); }, cx(0.0, 0.0), {NON_POSITIVE}},
        {"0 ** (0, NaN)", [] { return int_ac_pow(0, cx(0.0, NaN)); }, cx(0.0, 0.0), {NON_POSITIVE}},
        {"-1 ** (0, 1)", [] { return int_ac_pow(-1, cx(0.0, 1.0)); }, cx(NaN, NaN), {NON_POSITIVE}},
        {"0 ** (-1, 0)", [] { return int_ac_pow(0, cx(-1.0, 0.0)); }, cx(INF, 0.0), {ZERO_POW}},
        {"-8 ** (1/3, 0)", [] { return int_ac_pow(-8, cx(1.0 / 3.0, 0.0)); }, cx(NaN, 0.0), {NEG_FRACTION}},
        {"3 ** (inf, 0)", [] { return int_ac_pow(3, cx(INF, 0.0)); }, cx(INF, 0.0), {}},
        {"2 ** (1, 1)", [] { return int_ac_pow(2, cx(1.0, 1.0)); }, real_base(2.0, cx(1.0, 1.0)), {}},
        {"2 ** (0, NaN)", [] { return int_ac_pow(2, cx(0.0, NaN)); }, cx(NaN, NaN), {}},
    });
}

// Only a zero base is special here; the rest goes through the logarithm of the base. A negative
// base is NaN even for the exponent (2, 0), and 3 to the power (inf, 0) has a NaN imaginary part
// where the reporting function gives 0. These rows fix the differences, so the two functions can't
// simply share one body.
TEST_F(PowTest, QuietIntegerBaseComplexPowerHasNoRealCase)
{
    check({
        {"0 ** (-1, 0)", [] { return jac_int_ac_pow(0, cx(-1.0, 0.0)); }, cx(0.0, 0.0), {}},
        {"0 ** (0, 0)", [] { return jac_int_ac_pow(0, cx(0.0, 0.0)); }, cx(0.0, 0.0), {}},
        {"0 ** (NaN, 1)", [] { return jac_int_ac_pow(0, cx(NaN, 1.0)); }, cx(0.0, 0.0), {}},
        {"-2 ** (2, 0)", [] { return jac_int_ac_pow(-2, cx(2.0, 0.0)); }, cx(NaN, NaN), {}},
        {"-1 ** (0, 1)", [] { return jac_int_ac_pow(-1, cx(0.0, 1.0)); }, cx(NaN, NaN), {}},
        {"3 ** (inf, 0)", [] { return jac_int_ac_pow(3, cx(INF, 0.0)); }, cx(INF, NaN), {}},
        {"2 ** (3, 0)", [] { return jac_int_ac_pow(2, cx(3.0, 0.0)); }, cx(8.0, 0.0), {}},
        {"2 ** (1, 1)", [] { return jac_int_ac_pow(2, cx(1.0, 1.0)); }, real_base(2.0, cx(1.0, 1.0)), {}},
    });
}

// A real-valued exponent goes through the real power and brings its messages along, so -0 to the
// power (-1, 0) is (-infinity, 0) with the zero-base message. A NaN base is not <= 0, so it passes
// the non-positive test without a report and reaches the formula.
TEST_F(PowTest, RealBaseComplexPower)
{
    check({
        {"e ** (0, pi)", [] { return real_ac_pow(M_E, cx(0.0, M_PI)); }, real_base(M_E, cx(0.0, M_PI)), {}},
        {"NaN ** (1, 1)", [] { return real_ac_pow(NaN, cx(1.0, 1.0)); }, cx(NaN, NaN), {}},
        {"0 ** (0, 0)", [] { return real_ac_pow(0.0, cx(0.0, 0.0)); }, cx(0.0, 0.0), {ZERO_ZERO}},
        {"-0 ** (0, -0)", [] { return real_ac_pow(-0.0, cx(0.0, -0.0)); }, cx(0.0, 0.0), {ZERO_ZERO}},
        {"0 ** (0, 1)", [] { return real_ac_pow(0.0, cx(0.0, 1.0)); }, cx(0.0, 0.0), {NON_POSITIVE}},
        {"-1 ** (0, 1)", [] { return real_ac_pow(-1.0, cx(0.0, 1.0)); }, cx(NaN, NaN), {NON_POSITIVE}},
        {"-1 ** (2, NaN)", [] { return real_ac_pow(-1.0, cx(2.0, NaN)); }, cx(NaN, NaN), {NON_POSITIVE}},
        {"-2 ** (2, 0)", [] { return real_ac_pow(-2.0, cx(2.0, 0.0)); }, cx(4.0, 0.0), {}},
        {"-8 ** (1/3, 0)", [] { return real_ac_pow(-8.0, cx(1.0 / 3.0, 0.0)); }, cx(NaN, 0.0), {NEG_FRACTION}},
        {"0 ** (-1, 0)", [] { return real_ac_pow(0.0, cx(-1.0, 0.0)); }, cx(INF, 0.0), {ZERO_POW}},
        {"-0 ** (-1, 0)", [] { return real_ac_pow(-0.0, cx(-1.0, 0.0)); }, cx(-INF, 0.0), {ZERO_POW}},
        {"2.5 ** (1.5, -0.5)", [] { return real_ac_pow(2.5, cx(1.5, -0.5)); }, real_base(2.5, cx(1.5, -0.5)), {}},
    });
    // e**(i pi) is about (-1, 1.2e-16), not exactly -1.
    EXPECT_NE(0.0, real_ac_pow(M_E, cx(0.0, M_PI)).im);
}

// The NaN row separates this from the real power: pow(NaN, 0) is 1, but the angle is 0 * log(NaN)
// = NaN, which spoils both parts. A zero base gives (0, 0) for any exponent here, even one with a
// negative real part.
TEST_F(PowTest, QuietRealBaseComplexPower)
{
    check({
        {"0 ** (-1, 0)", [] { return jac_real_ac_pow(0.0, cx(-1.0, 0.0)); }, cx(0.0, 0.0), {}},
        {"-0 ** (1, 1)", [] { return jac_real_ac_pow(-0.0, cx(1.0, 1.0)); }, cx(0.0, 0.0), {}},
        {"NaN ** (0, 0)", [] { return jac_real_ac_pow(NaN, cx(0.0, 0.0)); }, cx(NaN, NaN), {}},
        {"-2 ** (2, 0)", [] { return jac_real_ac_pow(-2.0, cx(2.0, 0.0)); }, cx(NaN, NaN), {}},
        {"2.5 ** (1.5, -0.5)", [] { return jac_real_ac_pow(2.5, cx(1.5, -0.5)); }, real_base(2.5, cx(1.5, -0.5)), {}},
    });
}

TEST_F(PowTest, ComplexBaseRealPower)
{
    // This is +pi, as arg(-0, -0) is -pi. The cosine of pi is -1 and its rounded sine slightly
    // positive, so the expected value is (-infinity, +infinity), unlike the (infinity, NaN) for a
    // base of (0, 0).
    const double pi_back = -std::atan2(-0.0, -0.0); // -1 times arg(-0, -0)
    // Where two messages are listed, the power's own comes before the logarithm's. For exponent 0
    // the product is -infinity * 0 = NaN, so both parts are NaN and not 1 as in the real power. A
    // NaN exponent is not <= 0, so a zero base gives a quiet 0.
    check({
        {"(0, 0) ** 2", [] { return ac_real_pow(cx(0.0, 0.0), 2.0); }, cx(0.0, 0.0), {}},
        {"(0, 0) ** NaN", [] { return ac_real_pow(cx(0.0, 0.0), NaN); }, cx(0.0, 0.0), {}},
        {"(0, 0) ** -1", [] { return ac_real_pow(cx(0.0, 0.0), -1.0); }, cx(INF, NaN), {ZERO_POW, LOG_ZERO}},
        {"(0, 0) ** 0", [] { return ac_real_pow(cx(0.0, 0.0), 0.0); }, cx(NaN, NaN), {ZERO_POW, LOG_ZERO}},
        {"(-0, -0) ** -1",
         [] { return ac_real_pow(cx(-0.0, -0.0), -1.0); },
         cx(INF * std::cos(pi_back), INF * std::sin(pi_back)),
         {ZERO_POW, LOG_ZERO}},
        {"(-1, 0) ** 0.5",
         [] { return ac_real_pow(cx(-1.0, 0.0), 0.5); },
         logarithmic(cx(-1.0, 0.0), cx(0.5, 0.0), true),
         {}},
        // 10 log 100 is past 40: the exponential's line, not 1e20.
        {"(100, 0) ** 10",
         [] { return ac_real_pow(cx(100.0, 0.0), 10.0); },
         logarithmic(cx(100.0, 0.0), cx(10.0, 0.0), true),
         {}},
        {"(2, 1) ** 0.5",
         [] { return ac_real_pow(cx(2.0, 1.0), 0.5); },
         logarithmic(cx(2.0, 1.0), cx(0.5, 0.0), true),
         {}},
        {"(3, 4) ** -1.5",
         [] { return ac_real_pow(cx(3.0, 4.0), -1.5); },
         logarithmic(cx(3.0, 4.0), cx(-1.5, 0.0), true),
         {}},
        {"jac (0, 0) ** -1", [] { return jac_ac_real_pow(cx(0.0, 0.0), -1.0); }, cx(0.0, 0.0), {}},
        {"jac (0, -0) ** 0", [] { return jac_ac_real_pow(cx(0.0, -0.0), 0.0); }, cx(0.0, 0.0), {}},
        {"jac (2, 1) ** 0.5",
         [] { return jac_ac_real_pow(cx(2.0, 1.0), 0.5); },
         logarithmic(cx(2.0, 1.0), cx(0.5, 0.0), true),
         {}},
    });
    // The exponent 10 * log(100) is about 46.05, so the line gives about 7.05 * 2.354e17 =
    // 1.66e18. These bounds confirm that the result comes from the line, independently of the
    // helper above.
    const ac_complex hundred = ac_real_pow(cx(100.0, 0.0), 10.0);
    EXPECT_LT(hundred.re, 1.7e18);
    EXPECT_GT(hundred.re, 1.6e18);
}

TEST_F(PowTest, ComplexBaseComplexPower)
{
    check({
        {"(0, 0) ** (1, 0)", [] { return ac_pow(cx(0.0, 0.0), cx(1.0, 0.0)); }, cx(0.0, 0.0), {}},
        {"(0, 0) ** (-1, 0)", [] { return ac_pow(cx(0.0, 0.0), cx(-1.0, 0.0)); }, cx(0.0, 0.0), {}},
        {"(0, 0) ** (NaN, 0)", [] { return ac_pow(cx(0.0, 0.0), cx(NaN, 0.0)); }, cx(0.0, 0.0), {}},
        {"(0, 0) ** (0, 0)", [] { return ac_pow(cx(0.0, 0.0), cx(0.0, 0.0)); }, cx(0.0, 0.0), {ZERO_ZERO}},
        {"(-0, 0) ** (0, -0)", [] { return ac_pow(cx(-0.0, 0.0), cx(0.0, -0.0)); }, cx(0.0, 0.0), {ZERO_ZERO}},
        {"(2, 0) ** (0, 0)", [] { return ac_pow(cx(2.0, 0.0), cx(0.0, 0.0)); }, cx(1.0, 0.0), {}},
        {"(NaN, 0) ** (-0, 0)", [] { return ac_pow(cx(NaN, 0.0), cx(-0.0, 0.0)); }, cx(1.0, 0.0), {}},
        // i**i: M = (0, 1)(0, pi/2) = (-pi/2, +0) exactly.
        {"(0, 1) ** (0, 1)",
         [] { return ac_pow(cx(0.0, 1.0), cx(0.0, 1.0)); },
         cx(std::exp(-std::atan2(1.0, 0.0)), 0.0),
         {}},
        {"(1, 2) ** (0.5, -1)",
         [] { return ac_pow(cx(1.0, 2.0), cx(0.5, -1.0)); },
         logarithmic(cx(1.0, 2.0), cx(0.5, -1.0), false),
         {}},
        {"(10, 0) ** (50, 0)",
         [] { return ac_pow(cx(10.0, 0.0), cx(50.0, 0.0)); },
         logarithmic(cx(10.0, 0.0), cx(50.0, 0.0), false),
         {}},
        {"jac (0, 0) ** (0, 0)", [] { return jac_ac_pow(cx(0.0, 0.0), cx(0.0, 0.0)); }, cx(0.0, 0.0), {}},
        {"jac (2, 0) ** (0, 0)", [] { return jac_ac_pow(cx(2.0, 0.0), cx(0.0, 0.0)); }, cx(1.0, 0.0), {}},
        {"jac (1, 2) ** (0.5, -1)",
         [] { return jac_ac_pow(cx(1.0, 2.0), cx(0.5, -1.0)); },
         logarithmic(cx(1.0, 2.0), cx(0.5, -1.0), false),
         {}},
    });
    // A fixed decimal for exp(-pi/2), so this check does not depend on the steps used for the
    // expected row above.
    EXPECT_DOUBLE_BITS(0.20787957635076193, ac_pow(cx(0.0, 1.0), cx(0.0, 1.0)).re);
}

// Bases and exponents that hit every case: zeros of both signs, NaN parts,
// negatives, infinities.
const std::vector<double> PARTS = {0.0, -0.0, 1.0, -2.0, 0.5, 3.0, INF, -INF, NaN};
// Zero, one, and small even and odd exponents of both signs, plus the two ends of the range. As
// doubles the ends become 2^63 and -2^63, which drive the powers to infinity or zero.
const std::vector<int64_t> INTEGERS = {0, 1, -1, 2, -3, 7, INT64_MAX, INT64_MIN};

TEST_F(PowTest, QuietVariantsNeverReport)
{
    // Nine values in four places make 6561 operand pairs, including the ones for which the
    // reporting functions give messages, such as zero to a negative power.
    for (double a : PARTS)
        for (double b : PARTS)
            for (double c : PARTS)
                for (double d : PARTS) {
                    jac_ac_pow(cx(a, b), cx(c, d));
                    jac_ac_real_pow(cx(a, b), c);
                    jac_real_ac_pow(a, cx(c, d));
                }
    // The same parts serve once as a complex base under an integer exponent and once as a complex
    // exponent over an integer base, 648 combinations for each.
    for (int64_t n : INTEGERS)
        for (double a : PARTS)
            for (double b : PARTS) {
                jac_ac_int_pow(cx(a, b), n);
                jac_int_ac_pow(n, cx(a, b));
            }
    expect_messages({});
}

// Only these two pairs are compared, because their quiet and reporting versions differ in messages
// alone. The other quiet functions also differ in value; for example, (0, 0) to the real power -1
// is 0 in one and infinite in the other. Messages are not checked here, since the plain functions
// do report on some of these operands.
TEST_F(PowTest, QuietVariantsWithoutDifferencesGiveThePlainResults)
{
    for (double a : PARTS)
        for (double b : PARTS) {
            for (double c : PARTS)
                for (double d : PARTS) {
                    SCOPED_TRACE(testing::Message() << cx(a, b) << " ** " << cx(c, d));
                    // The assertion ends the test at the first mismatch, and the trace above names
                    // its operands, so one difference does not flood the output with thousands of
                    // failures.
                    ASSERT_PRED_FORMAT2(ComplexBitsEq, ac_pow(cx(a, b), cx(c, d)), jac_ac_pow(cx(a, b), cx(c, d)));
                }
            for (int64_t n : INTEGERS) {
                SCOPED_TRACE(testing::Message() << cx(a, b) << " ** " << n);
                ASSERT_PRED_FORMAT2(ComplexBitsEq, ac_int_pow(cx(a, b), n), jac_ac_int_pow(cx(a, b), n));
            }
        }
}

} // namespace
