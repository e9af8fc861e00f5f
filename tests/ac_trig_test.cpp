// Circular and hyperbolic functions, their inverses and the two-argument
// arc tangents, bit for bit. Closed forms where the steps give them; other
// rows re-evaluate the written formulas here with the math library.
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "ac_functions.h"
#include "ac_runtime_services.h"
#include "bits.h"

namespace {

const double INF = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();
const std::string LOG_ZERO = "Nul parameter in function LOG()";

// Reference steps for operands whose parts stay well below 1e150, where the
// modulus and the division take their plain formulas.
namespace ref {

ac_complex mul(ac_complex x, ac_complex y)
{
    // All four products are formed even when a factor is zero, so multiplying by (0, 1) or (0, -1)
    // is more than a swap of parts: a zero times an infinite part puts a NaN in the result.
    const double rr = x.re * y.re, ii = x.im * y.im, ri = x.re * y.im, ir = x.im * y.re;
    return cx(rr - ii, ri + ir);
}

ac_complex add(ac_complex x, ac_complex y) { return cx(x.re + y.re, x.im + y.im); }

ac_complex div(ac_complex x, ac_complex y)
{
    // This records a failure but does not stop the division. At the bound each square is 1e300, so
    // their sum is still finite; a NaN divisor fails the comparison and is reported as well.
    EXPECT_TRUE(std::fabs(y.re) <= 1e150 && std::fabs(y.im) <= 1e150) << "reference out of its range";
    const double s = y.re * y.re + y.im * y.im;
    return cx((x.re * y.re + x.im * y.im) / s, (x.im * y.re - x.re * y.im) / s);
}

double modulus(ac_complex z) { return std::sqrt(z.re * z.re + z.im * z.im); }

ac_complex sqrt(ac_complex z)
{
    // Polar form: the root of the modulus at half the angle. For (-0.75, 0), which ach (0.5, 0)
    // reaches, the half angle is a rounded pi/2, so the real part is about 5e-17 and not 0. Such
    // rows therefore need this reference instead of a closed form.
    const double s = std::sqrt(modulus(z));
    const double h = std::atan2(z.im, z.re) / 2.0;
    return cx(std::cos(h) * s, std::sin(h) * s);
}

ac_complex log(ac_complex z) { return cx(std::log(modulus(z)), std::atan2(z.im, z.re)); }

ac_complex exp(ac_complex z)
{
    // Above 40 the growth is linear: 41 gives 2 * line and 80 gives 41 * line. Exactly 40 still
    // goes through std::exp.
    const double line = 2.35385266837002e17;
    const double e = z.re > 40.0 ? (z.re - 40.0) * line + line : std::exp(z.re);
    return cx(e * std::cos(z.im), e * std::sin(z.im));
}

// NaN fails both comparisons and passes through unchanged, so it reaches sinh and cosh.
double held(double x) { return x > 50.0 ? 50.0 : x < -50.0 ? -50.0 : x; }

ac_complex sin(ac_complex z)
{
    return cx(std::sin(z.re) * std::cosh(held(z.im)), std::cos(z.re) * std::sinh(held(z.im)));
}

ac_complex cos(ac_complex z)
{
    // Negating the sine turns its +0 at z.re = 0 into -0, so the imaginary part is -0 for a
    // positive z.im and +0 for a negative one. A bit comparison sees the difference.
    return cx(std::cos(z.re) * std::cosh(held(z.im)), (-std::sin(z.re)) * std::sinh(held(z.im)));
}

// log(z + sqrt(z^2 + u))
ac_complex log_root_sum(ac_complex z, double u)
{
    // u is added to the real part alone. With u = 1 this is the inverse hyperbolic sine and with u
    // = -1 the inverse hyperbolic cosine; the inverse sine and cosine below are built on it as
    // well.
    const ac_complex q = mul(z, z);
    return log(add(z, sqrt(cx(q.re + u, q.im))));
}

ac_complex ath(ac_complex z)
{
    // Half the logarithm of (1 + z) / (1 - z). The divisor's imaginary part is negated, not
    // subtracted from 0, which keeps the sign of a zero: (0.5, 0) gives (1.5, 0) / (0.5, -0) = (3,
    // 0), while (0.5, -0) gives (3, -0), and that sign survives into the result.
    const ac_complex l = log(div(cx(z.re + 1.0, z.im), cx(1.0 - z.re, -z.im)));
    return cx(0.5 * l.re, 0.5 * l.im);
}

// -i ath(i z). For z = (1, 0), i z is (0, 1), the quotient (1, 1) / (1, -1) is (0, 1), its
// logarithm is (0, pi/2), half of that is (0, pi/4), and the last product turns it into (pi/4, 0).
ac_complex atan(ac_complex z) { return mul(cx(0.0, -1.0), ath(mul(cx(0.0, 1.0), z))); }

} // namespace ref

class TrigTest : public HostTest {};

struct HeldRow {
    double y;
    double held; // the argument sinh and cosh receive
};

// sin (0, y) = (0 cosh y, sinh y) and cos (0, y) = (cosh y, -0 sinh y) show
// the limited hyperbolic functions directly.
TEST_F(TrigTest, HyperbolicFactorsHoldTheirArgumentWithin50)
{
    // The doubles next to 50 on either side: the upper one must be cut to 50, the lower one must
    // arrive unchanged.
    const double above = std::nextafter(50.0, 51.0);
    const double below = std::nextafter(50.0, 0.0);
    const std::vector<HeldRow> rows = {
        {1e6, 50.0},    {-1e6, -50.0},  {above, 50.0}, {-above, -50.0}, {50.0, 50.0},
        {-50.0, -50.0}, {below, below}, {3.0, 3.0},    {INF, 50.0},     {-INF, -50.0},
    };
    for (const HeldRow &row : rows) {
        SCOPED_TRACE(describe(row.y));
        // The expected factors come from the table's held value, not from ref::held, so the rows
        // check the limit independently of the reference.
        const double sh = std::sinh(row.held), ch = std::cosh(row.held);
        // The zeros stay written as products so that they take the sign of the other factor: for y
        // = -50, -0.0 * sh is +0, and for y = 50 it is -0.
        EXPECT_COMPLEX_BITS(cx(0.0 * ch, sh), ac_sin(cx(0.0, row.y)));
        EXPECT_COMPLEX_BITS(cx(ch, -0.0 * sh), ac_cos(cx(0.0, row.y)));
        EXPECT_COMPLEX_BITS(cx(sh, 0.0 * ch), ac_sh(cx(row.y, 0.0)));
    }
    // The limit does not stop a NaN, and 0 * NaN is NaN, so both parts are lost even though one
    // has a zero factor.
    EXPECT_COMPLEX_BITS(cx(NaN, NaN), ac_sin(cx(0.0, NaN)));
    EXPECT_COMPLEX_BITS(cx(NaN, NaN), ac_sh(cx(NaN, 0.0)));
    // Beyond 50 the result no longer grows: finite where sinh(100) is 1.3e43.
    EXPECT_COMPLEX_BITS(cx(0.0, std::sinh(50.0)), ac_sin(cx(0.0, 100.0)));
    EXPECT_COMPLEX_BITS(cx(std::cosh(50.0), -0.0), ac_cos(cx(0.0, 100.0)));
    // The loop never resets the host, so this covers every call made in the test.
    expect_messages({});
}

TEST_F(TrigTest, SineCosineHyperbolicSine)
{
    // check() resets the host before each row, so a row's message list covers its own call alone.
    // In the cos (0, -100) row the imaginary part is -0 times a negative sinh, hence +0.
    check({
        {"sin (1, 2)",
         [] { return ac_sin(cx(1.0, 2.0)); },
         cx(std::sin(1.0) * std::cosh(2.0), std::cos(1.0) * std::sinh(2.0)),
         {}},
        {"cos (1, 2)",
         [] { return ac_cos(cx(1.0, 2.0)); },
         cx(std::cos(1.0) * std::cosh(2.0), (-std::sin(1.0)) * std::sinh(2.0)),
         {}},
        {"cos (0, -100)", [] { return ac_cos(cx(0.0, -100.0)); }, cx(std::cosh(-50.0), 0.0), {}},
        {"sh (1, 2)",
         [] { return ac_sh(cx(1.0, 2.0)); },
         cx(std::sinh(1.0) * std::cos(2.0), std::cosh(1.0) * std::sin(2.0)),
         {}},
        {"sh (800, 1)",
         [] { return ac_sh(cx(800.0, 1.0)); },
         cx(std::sinh(50.0) * std::cos(1.0), std::cosh(50.0) * std::sin(1.0)),
         {}},
        {"sh (-1e6, 0.5)",
         [] { return ac_sh(cx(-1e6, 0.5)); },
         cx(std::sinh(-50.0) * std::cos(0.5), std::cosh(-50.0) * std::sin(0.5)),
         {}},
    });
}

TEST_F(TrigTest, TangentTakesTheAsymptoteAbove40Only)
{
    // The bound is strict and one-sided: 40 itself and -100 still take the quotient. Held at 50,
    // the factors reach about 2.6e21, far inside the range ref::div accepts. A NaN or infinite
    // real part is not hidden by the asymptote, because its sine and cosine are NaN.
    check({
        // (sin, cos) / (cos, -sin): numerator and divisor sum the same squares.
        {"(0.7, 41)", [] { return ac_tan(cx(0.7, 41.0)); }, cx(0.0, 1.0), {}},
        {"(0.7, 40)",
         [] { return ac_tan(cx(0.7, 40.0)); },
         ref::div(ref::sin(cx(0.7, 40.0)), ref::cos(cx(0.7, 40.0))),
         {}},
        {"(0.3, 5)", [] { return ac_tan(cx(0.3, 5.0)); }, ref::div(ref::sin(cx(0.3, 5.0)), ref::cos(cx(0.3, 5.0))), {}},
        {"(0.5, -100)",
         [] { return ac_tan(cx(0.5, -100.0)); },
         ref::div(ref::sin(cx(0.5, -100.0)), ref::cos(cx(0.5, -100.0))),
         {}},
        {"(1, 0)", [] { return ac_tan(cx(1.0, 0.0)); }, ref::div(ref::sin(cx(1.0, 0.0)), ref::cos(cx(1.0, 0.0))), {}},
        {"(NaN, 41)", [] { return ac_tan(cx(NaN, 41.0)); }, cx(NaN, NaN), {}},
        {"(inf, 41)", [] { return ac_tan(cx(INF, 41.0)); }, cx(NaN, NaN), {}},
        {"(0.3, NaN)", [] { return ac_tan(cx(0.3, NaN)); }, cx(NaN, NaN), {}},
    });
    // Below the bound the quotient is not the asymptote yet.
    const ac_complex t5 = ac_tan(cx(0.3, 5.0));
    // Fails only when both parts equal the asymptote; at 5 the true value is still about 1e-4 away
    // from it.
    EXPECT_FALSE(same_double(0.0, t5.re) && same_double(1.0, t5.im));
    const ac_complex low = ac_tan(cx(0.5, -100.0));
    // The argument is held at -50, so the squares in the quotient stay finite. The value is close
    // to -i, but it comes from rounded steps, hence a tolerance here and not a bit comparison.
    EXPECT_TRUE(std::isfinite(low.re) && std::isfinite(low.im));
    EXPECT_NEAR(-1.0, low.im, 1e-15);
}

TEST_F(TrigTest, HyperbolicCosineUsesTheUnlimitedExponential)
{
    // Expected values keep the grouping of each branch, since another order of the same operations
    // may round differently: real operands halve the sum last, the general case halves the cosine
    // or sine first. For (-800, 1) the exponential underflows to 0 and its reciprocal is infinite,
    // which gives (inf, -inf).
    const double e1 = std::exp(1.0);
    const double r1 = 1.0 / e1;
    check({
        {"(0, 2)", [] { return ac_ch(cx(0.0, 2.0)); }, cx(std::cos(2.0), 0.0), {}},
        {"(-0, 2)", [] { return ac_ch(cx(-0.0, 2.0)); }, cx(std::cos(2.0), 0.0), {}},
        // The general formula would give a -0 imaginary part here.
        {"(0, -2)", [] { return ac_ch(cx(0.0, -2.0)); }, cx(std::cos(-2.0), 0.0), {}},
        {"(0, NaN)", [] { return ac_ch(cx(0.0, NaN)); }, cx(NaN, 0.0), {}},
        {"(1, 0)", [] { return ac_ch(cx(1.0, 0.0)); }, cx((1.0 / e1 + e1) * 0.5, 0.0), {}},
        {"(1, -0)", [] { return ac_ch(cx(1.0, -0.0)); }, cx((1.0 / e1 + e1) * 0.5, 0.0), {}},
        // The general formula would give 0 * inf = NaN for the imaginary part.
        {"(800, 0)", [] { return ac_ch(cx(800.0, 0.0)); }, cx(INF, 0.0), {}},
        {"(NaN, 0)", [] { return ac_ch(cx(NaN, 0.0)); }, cx(NaN, 0.0), {}},
        {"(800, 1)", [] { return ac_ch(cx(800.0, 1.0)); }, cx(INF, INF), {}},
        {"(-800, 1)", [] { return ac_ch(cx(-800.0, 1.0)); }, cx(INF, -INF), {}},
        {"(1, 2)",
         [] { return ac_ch(cx(1.0, 2.0)); },
         cx((0.5 * std::cos(2.0)) * (e1 + r1), (0.5 * std::sin(2.0)) * (e1 - r1)),
         {}},
    });
}

TEST_F(TrigTest, HyperbolicTangentSaturatesAbove40)
{
    // (e^(2z) - 1) / (e^(2z) + 1). Doubling comes before the exponential's own bound of 40, so a
    // real part of 30 already lands on the linear piece, at 60.
    const auto formula = [](ac_complex z) {
        const ac_complex e = ref::exp(cx(z.re * 2.0, z.im * 2.0));
        return ref::div(cx(e.re - 1.0, e.im), cx(e.re + 1.0, e.im));
    };
    // Above 40 the imaginary part is ignored, even a NaN. There is no such shortcut on the
    // negative side: at -1000 the exponential underflows to 0 and the quotient (-1, 0) / (1, 0)
    // gives -1 by itself.
    check({
        {"(41, NaN)", [] { return ac_th(cx(41.0, NaN)); }, cx(1.0, 0.0), {}},
        {"(41, 1)", [] { return ac_th(cx(41.0, 1.0)); }, cx(1.0, 0.0), {}},
        // Through the exponential's line: E +- 1 round back to E.
        {"(40, 0)", [] { return ac_th(cx(40.0, 0.0)); }, cx(1.0, 0.0), {}},
        {"(-1000, 0)", [] { return ac_th(cx(-1000.0, 0.0)); }, cx(-1.0, 0.0), {}},
        {"(0.5, 0.3)", [] { return ac_th(cx(0.5, 0.3)); }, formula(cx(0.5, 0.3)), {}},
        {"(30, 0.25)", [] { return ac_th(cx(30.0, 0.25)); }, formula(cx(30.0, 0.25)), {}},
        {"(40, 1)", [] { return ac_th(cx(40.0, 1.0)); }, formula(cx(40.0, 1.0)), {}},
        {"(NaN, 0)", [] { return ac_th(cx(NaN, 0.0)); }, cx(NaN, NaN), {}},
    });
}

TEST_F(TrigTest, InverseHyperbolicFunctionsArePlainLogarithms)
{
    // LOG_ZERO is expected where the logarithm's operand is exactly zero. ath (-1, 0) gets there
    // through (0, 0) / (2, -0), and halving -inf leaves it -inf.
    check({
        {"ash (0, 0)", [] { return ac_ash(cx(0.0, 0.0)); }, cx(0.0, 0.0), {}},
        {"ash (1, 0)", [] { return ac_ash(cx(1.0, 0.0)); }, cx(std::log(1.0 + std::sqrt(2.0)), 0.0), {}},
        // z^2 + 1 rounds to z^2 and the root cancels z exactly.
        {"ash (-1e9, 0)", [] { return ac_ash(cx(-1e9, 0.0)); }, cx(-INF, 0.0), {LOG_ZERO}},
        {"ash (0.3, 0.4)", [] { return ac_ash(cx(0.3, 0.4)); }, ref::log_root_sum(cx(0.3, 0.4), 1.0), {}},
        {"ach (1, 0)", [] { return ac_ach(cx(1.0, 0.0)); }, cx(0.0, 0.0), {}},
        {"ach (0.5, 0)", [] { return ac_ach(cx(0.5, 0.0)); }, ref::log_root_sum(cx(0.5, 0.0), -1.0), {}},
        {"ach (0.3, 0.4)", [] { return ac_ach(cx(0.3, 0.4)); }, ref::log_root_sum(cx(0.3, 0.4), -1.0), {}},
        {"ath (0.5, 0)", [] { return ac_ath(cx(0.5, 0.0)); }, cx(0.5 * std::log(3.0), 0.0), {}},
        {"ath (0.5, -0)", [] { return ac_ath(cx(0.5, -0.0)); }, cx(0.5 * std::log(3.0), -0.0), {}},
        {"ath (-1, 0)", [] { return ac_ath(cx(-1.0, 0.0)); }, cx(-INF, 0.0), {LOG_ZERO}},
        // (2, 0) / (0, -0) is (NaN, NaN): not zero, so no report.
        {"ath (1, 0)", [] { return ac_ath(cx(1.0, 0.0)); }, cx(NaN, NaN), {}},
        {"ath (0.3, 0.4)", [] { return ac_ath(cx(0.3, 0.4)); }, ref::ath(cx(0.3, 0.4)), {}},
    });
}

TEST_F(TrigTest, InverseCircularFunctionsRotateByTheImaginaryUnit)
{
    // (i z)^2 is -z^2, so u = 1 puts 1 - z^2 under the root.
    const auto asin = [](ac_complex z) {
        return ref::mul(cx(0.0, -1.0), ref::log_root_sum(ref::mul(cx(0.0, 1.0), z), 1.0));
    };
    const auto acos = [](ac_complex z) { return ref::mul(cx(0.0, -1.0), ref::log_root_sum(z, -1.0)); };
    // In the atan (0, 1) row the inner result is (-inf, 0). Multiplying it by (0, -1) forms 0 *
    // -inf, a NaN, in the real part and -1 * -inf = inf in the imaginary part.
    check({
        {"atan (1, 0)", [] { return ac_atan(cx(1.0, 0.0)); }, cx(0.5 * std::atan2(1.0, 0.0), 0.0), {}},
        // i z = (-1, 0) reaches the logarithm of zero.
        {"atan (0, 1)", [] { return ac_atan(cx(0.0, 1.0)); }, cx(NaN, INF), {LOG_ZERO}},
        {"atan (0.3, 0.4)", [] { return ac_atan(cx(0.3, 0.4)); }, ref::atan(cx(0.3, 0.4)), {}},
        {"acos (2, 0)", [] { return ac_acos(cx(2.0, 0.0)); }, cx(0.0, -std::log(2.0 + std::sqrt(3.0))), {}},
        {"acos (0.3, 0.4)", [] { return ac_acos(cx(0.3, 0.4)); }, acos(cx(0.3, 0.4)), {}},
        {"asin (0.5, 0)", [] { return ac_asin(cx(0.5, 0.0)); }, asin(cx(0.5, 0.0)), {}},
        {"asin (0.3, 0.4)", [] { return ac_asin(cx(0.3, 0.4)); }, asin(cx(0.3, 0.4)), {}},
        {"asin (0, 0)", [] { return ac_asin(cx(0.0, 0.0)); }, cx(0.0, 0.0), {}},
    });
}

TEST_F(TrigTest, TwoArgumentArcTangentDividesTheSecondByTheFirst)
{
    const ac_complex half = ref::atan(cx(0.5, 0.0));
    // The first argument is the divisor. When it is zero the quotient is NaN, which is not the
    // zero that the logarithm reports, so those rows expect no message. In the (1, 0) (0, 1) row
    // the quotient is i, which does reach the logarithm of zero.
    check({
        {"ac_atan2 (2, 0) (1, 0)", [] { return ac_atan2(cx(2.0, 0.0), cx(1.0, 0.0)); }, half, {}},
        {"real_ac_atan2 2 (1, 0)", [] { return real_ac_atan2(2.0, cx(1.0, 0.0)); }, half, {}},
        // real_ac_div gives (0.5, -0); i times it is still (0, 0.5).
        {"ac_real_atan2 (2, 0) 1", [] { return ac_real_atan2(cx(2.0, 0.0), 1.0); }, half, {}},
        // No quadrant: -1 / -1 is the arc tangent of 1.
        {"ac_atan2 (-1, 0) (-1, 0)",
         [] { return ac_atan2(cx(-1.0, 0.0), cx(-1.0, 0.0)); },
         cx(0.5 * std::atan2(1.0, 0.0), 0.0),
         {}},
        {"ac_atan2 (1, 0) (0, 1)", [] { return ac_atan2(cx(1.0, 0.0), cx(0.0, 1.0)); }, cx(NaN, INF), {LOG_ZERO}},
        {"ac_atan2 (0, 0) (1, 0)", [] { return ac_atan2(cx(0.0, 0.0), cx(1.0, 0.0)); }, cx(NaN, NaN), {}},
        {"ac_real_atan2 (0, 0) 1", [] { return ac_real_atan2(cx(0.0, 0.0), 1.0); }, cx(NaN, NaN), {}},
        {"real_ac_atan2 0 (1, 0)", [] { return real_ac_atan2(0.0, cx(1.0, 0.0)); }, cx(NaN, NaN), {}},
        // The mixed divisions do not widen the real operand: 1 / 1e-200 stays
        // finite, 1 / (1e200, 0) collapses to (0, -0) unscaled.
        {"real_ac_atan2 1e-200 (1, 0)", [] { return real_ac_atan2(1e-200, cx(1.0, 0.0)); }, cx(0.5 * M_PI, 0.0), {}},
        {"ac_real_atan2 (1e200, 0) 1", [] { return ac_real_atan2(cx(1e200, 0.0), 1.0); }, cx(0.0, 0.0), {}},
        {"ac_atan2 (1, 1) (0.3, 0.4)",
         [] { return ac_atan2(cx(1.0, 1.0), cx(0.3, 0.4)); },
         ref::atan(ref::div(cx(0.3, 0.4), cx(1.0, 1.0))),
         {}},
    });
    // The rows above compare with half, itself computed by the reference, so a literal is needed
    // to pin which argument divides which.
    EXPECT_NEAR(0.4636476090008061, half.re, 1e-15); // atan(0.5), not atan(2)
}

} // namespace
