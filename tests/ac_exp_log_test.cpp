// Modulus, roots, the limited exponential and the logarithms, bit for bit.
// Expected values are the written steps evaluated here with the math
// library, or exact where the steps give an exact value.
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
// At x = 41 the line gives 1 * C + C = 2C, about 4.7e17, where the true exponential would be about
// 6.4e17.
const double C = 2.35385266837002e17; // value and slope of the exponential's line
const std::string LOG_ZERO = "Nul parameter in function LOG()";

class ExpLogTest : public HostTest {};

struct ModulusRow {
    ac_complex z;
    double modulus;
};

// The cube root hands the modulus to the host, which shows it bit for bit.
TEST_F(ExpLogTest, ModulusScalesByAPartBeyond1e150RealPartFirst)
{
    // The ratio is imaginary over real, since the real part is tested first. Its negative sign
    // disappears when it is squared, so the row below comes to 3e200 * sqrt(16/9 + 1), about
    // 5e200.
    const double t = 4e200 / -3e200;
    const std::vector<ModulusRow> rows = {
        {cx(3.0, 4.0), 5.0},
        {cx(-1e200, 0.0), 1e200},
        {cx(0.0, -1e200), 1e200},
        {cx(1e150, 1e150), std::sqrt(1e150 * 1e150 + 1e150 * 1e150)}, // not scaled
        {cx(2e151, 1e307), INF},                                      // scaled by the real part: (5e155)^2 overflows
        {cx(1e200, 1e200), 1e200 * std::sqrt(2.0)},
        {cx(-3e200, 4e200), 3e200 * std::sqrt(t * t + 1.0)},
        {cx(1e-200, 1e-200), 0.0}, // small parts are not scaled: the squares vanish
        {cx(NaN, 1e200), NaN},
        {cx(1e200, NaN), NaN},
    };
    // Each row starts from a reset host, so the recorded argument list can hold only that row's
    // modulus. The size is asserted before element 0 is read. The (1e-200, 1e-200) row still
    // reaches the host with a modulus of 0, because the shortcut for zero looks at the operand's
    // parts and not at the modulus.
    for (const ModulusRow &row : rows) {
        SCOPED_TRACE(describe(row.z));
        fake_host::reset();
        ac_cbrt(row.z);
        ASSERT_EQ(1u, fake_host::cbrt_arguments().size());
        EXPECT_DOUBLE_BITS(row.modulus, fake_host::cbrt_arguments()[0]);
    }
    // The direct formula at exactly 1e150 differs from the scaled one.
    EXPECT_NE(bits_of(std::sqrt(1e150 * 1e150 + 1e150 * 1e150)), bits_of(1e150 * std::sqrt(2.0)));
}

TEST_F(ExpLogTest, SquareRootIsThePrincipalRoot)
{
    // The sign of a zero imaginary part chooses the side of the cut along the negative real axis:
    // atan2 gives +pi for +0 and -pi for -0. The halved angles are therefore +pi/2 and -pi/2, and
    // the two roots of -4 lie near (0, 2) and (0, -2).
    const double h_neg = std::atan2(0.0, -4.0) / 2.0;
    const double h_neg_lower = std::atan2(-0.0, -4.0) / 2.0;
    const double h34 = std::atan2(4.0, 3.0) / 2.0;
    const double s5 = std::sqrt(5.0);
    check({
        {"(0, 0)", [] { return ac_sqrt(cx(0.0, 0.0)); }, cx(0.0, 0.0), {}},
        {"(-0, 0)", [] { return ac_sqrt(cx(-0.0, 0.0)); }, cx(0.0, 0.0), {}},
        // The formula would give (0, -0) here.
        {"(0, -0)", [] { return ac_sqrt(cx(0.0, -0.0)); }, cx(0.0, 0.0), {}},
        {"(4, 0)", [] { return ac_sqrt(cx(4.0, 0.0)); }, cx(2.0, 0.0), {}},
        {"(-4, 0)", [] { return ac_sqrt(cx(-4.0, 0.0)); }, cx(std::cos(h_neg) * 2.0, std::sin(h_neg) * 2.0), {}},
        {"(-4, -0)",
         [] { return ac_sqrt(cx(-4.0, -0.0)); },
         cx(std::cos(h_neg_lower) * 2.0, std::sin(h_neg_lower) * 2.0),
         {}},
        {"(3, 4)", [] { return ac_sqrt(cx(3.0, 4.0)); }, cx(std::cos(h34) * s5, std::sin(h34) * s5), {}},
        {"(NaN, 0)", [] { return ac_sqrt(cx(NaN, 0.0)); }, cx(NaN, NaN), {}},
    });
    // The real part of sqrt(-4) is not exactly zero.
    EXPECT_NE(0.0, ac_sqrt(cx(-4.0, 0.0)).re);
}

TEST_F(ExpLogTest, CubeRootTakesItsRealRootFromTheHost)
{
    // The expected moduli come from the host's own cube root, so the rows hold whatever its last
    // bit is. The separate check that the root of 8 is exactly 2 keeps them from being purely
    // self-referential.
    const double r8 = fake_host::libm_cbrt(8.0);
    // A third of pi is 60 degrees, so the principal cube root of -8 is near (1, 1.732), not the
    // real root -2.
    const double h = std::atan2(0.0, -8.0) / 3.0;
    const double r5 = fake_host::libm_cbrt(5.0);
    const double h34 = std::atan2(4.0, 3.0) / 3.0;
    check({
        {"(8, 0)", [] { return ac_cbrt(cx(8.0, 0.0)); }, cx(r8, 0.0), {}},
        {"(-8, 0)", [] { return ac_cbrt(cx(-8.0, 0.0)); }, cx(std::cos(h) * r8, std::sin(h) * r8), {}},
        {"(3, 4)", [] { return ac_cbrt(cx(3.0, 4.0)); }, cx(std::cos(h34) * r5, std::sin(h34) * r5), {}},
        {"(-0, -0)", [] { return ac_cbrt(cx(-0.0, -0.0)); }, cx(0.0, 0.0), {}},
    });
    EXPECT_DOUBLE_BITS(2.0, r8);

    // Whatever the host answers is the root's modulus.
    fake_host::reset();
    // An answer of 10 for the argument 8 is deliberately wrong, which shows that the result uses
    // the host's value and does not compute a root of its own. The angle is 0, so the 10 appears
    // unchanged as the real part.
    fake_host::override_cbrt(10.0);
    EXPECT_COMPLEX_BITS(cx(10.0, 0.0), ac_cbrt(cx(8.0, 0.0)));
    ASSERT_EQ(1u, fake_host::cbrt_arguments().size());
    EXPECT_DOUBLE_BITS(8.0, fake_host::cbrt_arguments()[0]);

    // A zero operand never reaches the host.
    fake_host::reset();
    ac_cbrt(cx(0.0, -0.0));
    EXPECT_TRUE(fake_host::cbrt_arguments().empty());
}

struct RealRow {
    double x;
    double expected;
};

TEST_F(ExpLogTest, RealExponentialContinuesLinearlyBeyond40)
{
    // The smallest double above 40 must already be on the line, while 40 itself still goes to the
    // library exponential. This pins the comparison as strictly greater. A NaN fails the
    // comparison and comes back through the library as NaN.
    const double just_above = std::nextafter(40.0, 41.0);
    const std::vector<RealRow> rows = {
        {0.0, 1.0},
        {40.0, std::exp(40.0)},
        {just_above, (just_above - 40.0) * C + C},
        {40.5, 0.5 * C + C},
        {41.0, 2.0 * C}, // 1 * C + C, exact
        {1000.0, 960.0 * C + C},
        {-1.0, std::exp(-1.0)},
        {-INF, 0.0},
        {INF, INF},
        {NaN, NaN},
    };
    for (const RealRow &row : rows) {
        SCOPED_TRACE(describe(row.x));
        EXPECT_DOUBLE_BITS(row.expected, math_real_exp(row.x));
    }
    expect_messages({});
    // The line starts from the decimal constant, not from exp(40).
    EXPECT_NE(bits_of(2.0 * std::exp(40.0)), bits_of(2.0 * C));
}

TEST_F(ExpLogTest, ComplexExponential)
{
    const double e = std::exp(1.0);
    // The line keeps this factor finite, so (1000, 0) has an imaginary part of e1000 * sin(0) = 0.
    // With the library exponential the factor would be infinite, and infinity times 0 would give
    // NaN.
    const double e1000 = 960.0 * C + C;
    check({
        {"(0, pi)", [] { return ac_exp(cx(0.0, M_PI)); }, cx(std::cos(M_PI), std::sin(M_PI)), {}},
        {"(1000, 0)", [] { return ac_exp(cx(1000.0, 0.0)); }, cx(e1000, 0.0), {}},
        {"(41, 2)", [] { return ac_exp(cx(41.0, 2.0)); }, cx(2.0 * C * std::cos(2.0), 2.0 * C * std::sin(2.0)), {}},
        {"(1, 2)", [] { return ac_exp(cx(1.0, 2.0)); }, cx(e * std::cos(2.0), e * std::sin(2.0)), {}},
        {"(-inf, 1)", [] { return ac_exp(cx(-INF, 1.0)); }, cx(0.0, 0.0), {}},
        {"(NaN, 0)", [] { return ac_exp(cx(NaN, 0.0)); }, cx(NaN, NaN), {}},
    });
}

// The report depends on both parts comparing equal to zero, which -0 also does, while the angle
// still follows the signs: 0, pi, -0 and -pi for the four zero operands. NaN parts are not zero
// and stay quiet. The (-1e200, 0) row needs the scaled modulus, as its square would overflow.
TEST_F(ExpLogTest, NaturalLogarithmReportsAZeroOperand)
{
    check({
        {"(0, 0)", [] { return ac_log_n(cx(0.0, 0.0)); }, cx(-INF, 0.0), {LOG_ZERO}},
        {"(-0, 0)", [] { return ac_log_n(cx(-0.0, 0.0)); }, cx(-INF, std::atan2(0.0, -0.0)), {LOG_ZERO}},
        {"(0, -0)", [] { return ac_log_n(cx(0.0, -0.0)); }, cx(-INF, -0.0), {LOG_ZERO}},
        {"(-0, -0)", [] { return ac_log_n(cx(-0.0, -0.0)); }, cx(-INF, std::atan2(-0.0, -0.0)), {LOG_ZERO}},
        {"(-1, 0)", [] { return ac_log_n(cx(-1.0, 0.0)); }, cx(0.0, std::atan2(0.0, -1.0)), {}},
        {"(-1, -0)", [] { return ac_log_n(cx(-1.0, -0.0)); }, cx(0.0, std::atan2(-0.0, -1.0)), {}},
        {"(-1e200, 0)", [] { return ac_log_n(cx(-1e200, 0.0)); }, cx(std::log(1e200), std::atan2(0.0, -1e200)), {}},
        {"(3, 4)", [] { return ac_log_n(cx(3.0, 4.0)); }, cx(std::log(5.0), std::atan2(4.0, 3.0)), {}},
        // Not zero, although its modulus underflows: no report.
        {"(1e-200, 0)", [] { return ac_log_n(cx(1e-200, 0.0)); }, cx(-INF, 0.0), {}},
        {"(NaN, 0)", [] { return ac_log_n(cx(NaN, 0.0)); }, cx(NaN, NaN), {}},
        {"(0, NaN)", [] { return ac_log_n(cx(0.0, NaN)); }, cx(NaN, NaN), {}},
    });
}

TEST_F(ExpLogTest, LogarithmToABaseMultipliesByOneReciprocal)
{
    // One reciprocal per base multiplies both the log of the modulus and the angle, so each part
    // is rounded twice: once in the reciprocal and once in the product.
    const double k2 = 1.0 / std::log(2.0);
    const double k8 = 1.0 / std::log(8.0);
    const double k10 = 1.0 / std::log(10.0);
    // The log of 0 is -infinity and its reciprocal is -0, which turns log(5) and the angle 0 into
    // -0. For a zero operand the real part is -infinity * -0 = NaN, and the message is still
    // expected only once although both operand and base are zero. Base 1 has an infinite
    // reciprocal, and 0 * infinity gives NaN in both parts.
    const double k0 = 1.0 / std::log(0.0); // -0
    check({
        {"(8, 0) base 2", [] { return ac_log_base(cx(8.0, 0.0), 2.0); }, cx(std::log(8.0) * k2, 0.0), {}},
        {"(2, 0) base 8", [] { return ac_log_base(cx(2.0, 0.0), 8.0); }, cx(std::log(2.0) * k8, 0.0), {}},
        {"(1, 1) base 10",
         [] { return ac_log_base(cx(1.0, 1.0), 10.0); },
         cx(std::log(std::sqrt(2.0)) * k10, std::atan2(1.0, 1.0) * k10),
         {}},
        {"(-1, 0) base 2", [] { return ac_log_base(cx(-1.0, 0.0), 2.0); }, cx(0.0, std::atan2(0.0, -1.0) * k2), {}},
        {"(5, 0) base 0", [] { return ac_log_base(cx(5.0, 0.0), 0.0); }, cx(std::log(5.0) * k0, 0.0 * k0), {LOG_ZERO}},
        {"(5, 0) base -0",
         [] { return ac_log_base(cx(5.0, 0.0), -0.0); },
         cx(std::log(5.0) * k0, 0.0 * k0),
         {LOG_ZERO}},
        {"(0, 0) base 0", [] { return ac_log_base(cx(0.0, 0.0), 0.0); }, cx(NaN, -0.0), {LOG_ZERO}},
        {"(0, 0) base 10", [] { return ac_log_base(cx(0.0, 0.0), 10.0); }, cx(-INF, 0.0), {LOG_ZERO}},
        {"(1, 0) base 1", [] { return ac_log_base(cx(1.0, 0.0), 1.0); }, cx(NaN, NaN), {}},
        {"(4, 0) base -2", [] { return ac_log_base(cx(4.0, 0.0), -2.0); }, cx(NaN, NaN), {}},
        {"(4, 0) base NaN", [] { return ac_log_base(cx(4.0, 0.0), NaN); }, cx(NaN, NaN), {}},
    });
    // The product by the reciprocal, not the quotient, with this library.
    EXPECT_NE(bits_of(std::log(8.0) * k2), bits_of(std::log(8.0) / std::log(2.0)));
}

} // namespace
