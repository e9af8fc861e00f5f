// Comparisons (equality on both parts, ordering on real parts) and the
// functions of the real part, bit for bit, with the MOD report.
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

// The expected value is an exact int32_t, so a comparison that returned some other nonzero value
// for true would fail.
struct TruthRow {
    const char *what;
    std::function<int32_t()> call;
    int32_t expected;
};

class CompareTest : public HostTest {
protected:
    // Runs each row's comparison, then checks that the host received no messages from the whole
    // table.
    void check_truths(const std::vector<TruthRow> &rows)
    {
        for (const TruthRow &row : rows) {
            SCOPED_TRACE(row.what);
            EXPECT_EQ(row.expected, row.call());
        }
        expect_messages({});
    }
};

// Equality needs both parts equal under IEEE rules: -0 equals +0, and a NaN in either part makes a
// value unequal to itself. A real operand equals a complex one only when the imaginary part is a
// zero of either sign, so 1 and (1, 1e-300) differ.
TEST_F(CompareTest, EqualityComparesBothParts)
{
    check_truths({
        {"ac_eq (1, +0) (1, -0)", [] { return ac_eq(cx(1.0, 0.0), cx(1.0, -0.0)); }, 1},
        {"ac_eq (1, 2) (1, 3)", [] { return ac_eq(cx(1.0, 2.0), cx(1.0, 3.0)); }, 0},
        {"ac_eq (1, 2) (4, 2)", [] { return ac_eq(cx(1.0, 2.0), cx(4.0, 2.0)); }, 0},
        {"ac_eq (NaN, 0) itself", [] { return ac_eq(cx(NaN, 0.0), cx(NaN, 0.0)); }, 0},
        {"ac_neq (NaN, 0) itself", [] { return ac_neq(cx(NaN, 0.0), cx(NaN, 0.0)); }, 1},
        {"ac_eq (1, NaN) itself", [] { return ac_eq(cx(1.0, NaN), cx(1.0, NaN)); }, 0},
        {"real_ac_eq 1 (1, 1e-300)", [] { return real_ac_eq(1.0, cx(1.0, 1e-300)); }, 0},
        {"real_ac_eq -0 (0, -0)", [] { return real_ac_eq(-0.0, cx(0.0, -0.0)); }, 1},
        {"ac_real_eq (2, 0) 2", [] { return ac_real_eq(cx(2.0, 0.0), 2.0); }, 1},
        {"ac_real_eq (2, NaN) 2", [] { return ac_real_eq(cx(2.0, NaN), 2.0); }, 0},
        {"real_ac_neq 1 (1, 1e-300)", [] { return real_ac_neq(1.0, cx(1.0, 1e-300)); }, 1},
        {"ac_real_neq (2, -0) 2", [] { return ac_real_neq(cx(2.0, -0.0), 2.0); }, 0},
        {"ac_neq (1, 5) (1, 5)", [] { return ac_neq(cx(1.0, 5.0), cx(1.0, 5.0)); }, 0},
    });
}

// Only real parts are ordered, so a NaN imaginary part does not matter: 3 >= (-inf, NaN) is 1. A
// NaN real part makes all four orderings 0, which means a < b cannot be replaced by the negation
// of a >= b.
TEST_F(CompareTest, OrderingIgnoresImaginaryParts)
{
    check_truths({
        {"ac_lt (1, 5) (2, -5)", [] { return ac_lt(cx(1.0, 5.0), cx(2.0, -5.0)); }, 1},
        {"ac_gt (1, 5) (2, -5)", [] { return ac_gt(cx(1.0, 5.0), cx(2.0, -5.0)); }, 0},
        {"ac_real_le equal", [] { return ac_real_le(cx(3.0, 9.0), 3.0); }, 1},
        {"ac_real_lt equal", [] { return ac_real_lt(cx(3.0, 9.0), 3.0); }, 0},
        {"ac_real_ge equal", [] { return ac_real_ge(cx(3.0, -9.0), 3.0); }, 1},
        {"ac_real_gt equal", [] { return ac_real_gt(cx(3.0, -9.0), 3.0); }, 0},
        {"real_ac_lt 1 (2, 0)", [] { return real_ac_lt(1.0, cx(2.0, 0.0)); }, 1},
        {"real_ac_gt 1 (2, 0)", [] { return real_ac_gt(1.0, cx(2.0, 0.0)); }, 0},
        {"real_ac_le -0 (+0, 1)", [] { return real_ac_le(-0.0, cx(0.0, 1.0)); }, 1},
        {"real_ac_ge 3 (-inf, NaN)", [] { return real_ac_ge(3.0, cx(-INF, NaN)); }, 1},
        {"ac_le (-0, 0) (0, 0)", [] { return ac_le(cx(-0.0, 0.0), cx(0.0, 0.0)); }, 1},
        {"ac_ge (2, 0) (1, 7)", [] { return ac_ge(cx(2.0, 0.0), cx(1.0, 7.0)); }, 1},
        {"ac_lt NaN real part", [] { return ac_lt(cx(NaN, 0.0), cx(1.0, 0.0)); }, 0},
        {"ac_le NaN real part", [] { return ac_le(cx(NaN, 0.0), cx(1.0, 0.0)); }, 0},
        {"ac_gt NaN real part", [] { return ac_gt(cx(NaN, 0.0), cx(1.0, 0.0)); }, 0},
        {"ac_ge NaN real part", [] { return ac_ge(cx(NaN, 0.0), cx(1.0, 0.0)); }, 0},
        {"real_ac_lt NaN", [] { return real_ac_lt(NaN, cx(1.0, 0.0)); }, 0},
        {"ac_real_ge NaN", [] { return ac_real_ge(cx(1.0, 0.0), NaN); }, 0},
    });
}

// Grid of parts that stress the comparisons: signed zeros, infinities, NaN.
const std::vector<double> GRID = {-INF, -1.0, -0.0, 0.0, 1e-300, 1.0, INF, NaN};

TEST_F(CompareTest, EachEqualityAndItsNegationDisagree)
{
    // Eight grid values in each of four parts give 4096 pairs. The ASSERT forms leave the test at
    // the first failing pair instead of repeating one broken rule thousands of times.
    for (double ar : GRID)
        for (double ai : GRID)
            for (double br : GRID)
                for (double bi : GRID) {
                    const ac_complex a = cx(ar, ai), b = cx(br, bi);
                    SCOPED_TRACE(testing::Message() << a << " vs " << b);
                    const int32_t eq = ac_eq(a, b);
                    // 1 - eq below is a negation only if eq is exactly 0 or 1.
                    ASSERT_TRUE(eq == 0 || eq == 1);
                    ASSERT_EQ(1 - eq, ac_neq(a, b));
                    // A real operand is the complex value with a +0 imaginary part.
                    ASSERT_EQ(ac_eq(cx(ar, 0.0), b), real_ac_eq(ar, b));
                    ASSERT_EQ(ac_eq(cx(ar, 0.0), b), ac_real_eq(b, ar));
                    ASSERT_EQ(1 - real_ac_eq(ar, b), real_ac_neq(ar, b));
                    ASSERT_EQ(1 - ac_real_eq(b, ar), ac_real_neq(b, ar));
                }
}

TEST_F(CompareTest, MixedOrderingsMirrorTheComplexOnes)
{
    for (double a : GRID)
        for (double r : GRID) {
            const ac_complex x = cx(r, NaN); // the imaginary part never counts
            // A nonzero imaginary part, so wa is not merely a widened to (a, +0): agreement with
            // the real operand must come from the real parts alone.
            const ac_complex wa = cx(a, -1.0);
            SCOPED_TRACE(testing::Message() << describe(a) << " vs " << describe(r));
            ASSERT_EQ(ac_lt(wa, x), real_ac_lt(a, x));
            ASSERT_EQ(ac_le(wa, x), real_ac_le(a, x));
            ASSERT_EQ(ac_gt(wa, x), real_ac_gt(a, x));
            ASSERT_EQ(ac_ge(wa, x), real_ac_ge(a, x));
            ASSERT_EQ(ac_lt(x, wa), ac_real_lt(x, a));
            ASSERT_EQ(ac_le(x, wa), ac_real_le(x, a));
            ASSERT_EQ(ac_gt(x, wa), ac_real_gt(x, a));
            ASSERT_EQ(ac_ge(x, wa), ac_real_ge(x, a));
            // a < b exactly when b > a; with NaN both are 0.
            ASSERT_EQ(ac_lt(wa, x), ac_gt(x, wa));
            ASSERT_EQ(ac_le(wa, x), ac_ge(x, wa));
            // The equalities above would also hold if both sides returned the same odd value; this
            // pins the result to 0 or 1.
            const int32_t lt = ac_lt(wa, x);
            ASSERT_TRUE(lt == 0 || lt == 1);
        }
    expect_messages({});
}

TEST_F(CompareTest, AbsoluteValueSignCeilingFloor)
{
    // Each function reads the real part alone and returns a +0 imaginary part: ac_abs (-3, 4) is
    // 3, not the modulus 5. ac_sign maps both -1e-300 and NaN to -1 and gives +0 for -0. ac_ceil
    // keeps the sign of a vanishing result, so -0.5 becomes -0.
    check({
        {"ac_abs (-3, 4)", [] { return ac_abs(cx(-3.0, 4.0)); }, cx(3.0, 0.0)},
        {"ac_abs (-0, -1)", [] { return ac_abs(cx(-0.0, -1.0)); }, cx(0.0, 0.0)},
        {"ac_abs (-inf, NaN)", [] { return ac_abs(cx(-INF, NaN)); }, cx(INF, 0.0)},
        {"ac_sign (-0, 7)", [] { return ac_sign(cx(-0.0, 7.0)); }, cx(0.0, 0.0)},
        {"ac_sign (NaN, 0)", [] { return ac_sign(cx(NaN, 0.0)); }, cx(-1.0, 0.0)},
        {"ac_sign (2, -9)", [] { return ac_sign(cx(2.0, -9.0)); }, cx(1.0, 0.0)},
        {"ac_sign (-1e-300, 0)", [] { return ac_sign(cx(-1e-300, 0.0)); }, cx(-1.0, 0.0)},
        {"ac_ceil (-0.5, -2)", [] { return ac_ceil(cx(-0.5, -2.0)); }, cx(-0.0, 0.0)},
        {"ac_ceil (1.1, 0)", [] { return ac_ceil(cx(1.1, 0.0)); }, cx(2.0, 0.0)},
        {"ac_floor (-0.5, -2)", [] { return ac_floor(cx(-0.5, -2.0)); }, cx(-1.0, 0.0)},
        {"ac_floor (0.5, NaN)", [] { return ac_floor(cx(0.5, NaN)); }, cx(0.0, 0.0)},
        {"ac_floor (-inf, 1)", [] { return ac_floor(cx(-INF, 1.0)); }, cx(-INF, 0.0)},
    });
    // The sign bit is cleared even on a NaN.
    const double negative_nan = from_bits(0xfff8000000000123ull);
    // The payload 0x123 has to survive, so the two patterns differ in bit 63 alone, and the
    // imaginary 1 still becomes +0.
    EXPECT_COMPLEX_PAYLOAD(cx(from_bits(0x7ff8000000000123ull), 0.0), ac_abs(cx(negative_nan, 1.0)));
}

// A real part and the real part expected back; the loops add an arbitrary imaginary part that must
// come back as +0.
struct RealRow {
    double x;
    double expected;
};

TEST_F(CompareTest, RoundingHalvesAwayFromZero)
{
    // The expected values are those of floor(x + 0.5) above zero and ceil(x - 0.5) at zero and
    // below, with the sum itself rounded to double. So 0.3 gives floor(0.8) = 0 and -0.3 gives
    // ceil(-0.8) = -0, while 1.4999999999999998 + 0.5 stays just under 2 and gives 1.
    const std::vector<RealRow> rows = {
        {2.5, 3.0},
        {-2.5, -3.0},
        {0.5, 1.0},
        {-0.5, -1.0},
        {1.4999999999999998, 1.0},
        {0.49999999999999994, 1.0}, // the sum is already 1
        {-0.49999999999999994, -1.0},
        {0.0, -0.0}, // ceil(-0.5)
        {-0.0, -0.0},
        {0.3, 0.0},
        {-0.3, -0.0},
        {4503599627370497.0, 4503599627370498.0}, // 2^52 + 1.5 rounds to even first
        {INF, INF},
        {-INF, -INF},
        {NaN, NaN},
    };
    for (const RealRow &row : rows) {
        SCOPED_TRACE(describe(row.x));
        EXPECT_COMPLEX_BITS(cx(row.expected, 0.0), ac_round(cx(row.x, -5.0)));
    }
    expect_messages({});
}

TEST_F(CompareTest, TruncationTowardZero)
{
    // -0.7 keeps its sign as -0, yet an input of -0 comes back as +0, which std::trunc would not
    // do. Infinities and NaN pass through.
    const std::vector<RealRow> rows = {
        {-0.0, 0.0}, {0.0, 0.0}, {0.7, 0.0}, {-0.7, -0.0}, {-2.5, -2.0}, {2.5, 2.0}, {-INF, -INF}, {NaN, NaN},
    };
    for (const RealRow &row : rows) {
        SCOPED_TRACE(describe(row.x));
        EXPECT_COMPLEX_BITS(cx(row.expected, 0.0), ac_trunc(cx(row.x, 3.0)));
    }
    expect_messages({});
}

struct ModRow {
    double a;
    double b;
    double expected;
    std::vector<std::string> messages;
};

TEST_F(CompareTest, ModTakesTheSignOfTheDivisorAndReportsZero)
{
    const std::vector<std::string> mod0 = {"MOD(X, 0.0) is undefined"};
    // The quotient is floored, so the remainder follows the divisor: -7 / 3 floors to -3 and -7 -
    // 3 * -3 is 2, while 7 MOD -3 gives 7 - 9 = -2. A -0 dividend stays -0, but an exact multiple
    // like -6 MOD 3 gives +0. The message goes with a zero divisor of either sign; NaN results
    // from NaN or infinite operands come without one.
    const std::vector<ModRow> rows = {
        {7.0, 3.0, 1.0, {}},   {-7.0, 3.0, 2.0, {}},  {7.0, -3.0, -2.0, {}}, {-7.0, -3.0, -1.0, {}},
        {5.5, 2.0, 1.5, {}},   {-5.5, 2.0, 0.5, {}},  {5.5, -2.0, -0.5, {}}, {-6.0, 3.0, 0.0, {}},
        {6.0, -3.0, 0.0, {}},  {-0.0, 3.0, -0.0, {}}, {3.0, 0.0, NaN, mod0}, {-3.0, -0.0, NaN, mod0},
        {0.0, 0.0, NaN, mod0}, {NaN, 2.0, NaN, {}},   {2.0, NaN, NaN, {}},   {INF, 2.0, NaN, {}},
        {5.0, INF, NaN, {}}, // inf * floor(0)
    };
    for (const ModRow &row : rows) {
        SCOPED_TRACE(testing::Message() << describe(row.a) << " MOD " << describe(row.b));
        fake_host::reset();
        EXPECT_DOUBLE_BITS(row.expected, real_mod(row.a, row.b));
        expect_messages(row.messages);

        // The same row through the complex form, whose imaginary parts 4 and 9 must be ignored.
        // The reset keeps the first call's message from being counted again.
        fake_host::reset();
        EXPECT_COMPLEX_BITS(cx(row.expected, 0.0), ac_mod(cx(row.a, 4.0), cx(row.b, 9.0)));
        expect_messages(row.messages);
    }
}

TEST_F(CompareTest, MinimumAndMaximumTakeTheFirstOnlyOnAStrictComparison)
{
    // The first operand wins only if it compares strictly smaller, or larger for the maximum;
    // otherwise the second is returned. Swapping operands can thus change the result: the minimum
    // of NaN and 1 is 1, but that of 1 and NaN is NaN, and zeros of opposite sign give whichever
    // stands second. The imaginary part is +0 whichever operand is taken.
    check({
        {"real_ac_fmin NaN (1, 0)", [] { return real_ac_fmin(NaN, cx(1.0, 0.0)); }, cx(1.0, 0.0)},
        {"real_ac_fmin 1 (NaN, 0)", [] { return real_ac_fmin(1.0, cx(NaN, 0.0)); }, cx(NaN, 0.0)},
        {"real_ac_fmin 1 (2, 5)", [] { return real_ac_fmin(1.0, cx(2.0, 5.0)); }, cx(1.0, 0.0)},
        {"real_ac_fmin -0 (+0, 5)", [] { return real_ac_fmin(-0.0, cx(0.0, 5.0)); }, cx(0.0, 0.0)},
        {"ac_real_fmin (1, 5) 2", [] { return ac_real_fmin(cx(1.0, 5.0), 2.0); }, cx(1.0, 0.0)},
        {"ac_real_fmin (3, 5) 2", [] { return ac_real_fmin(cx(3.0, 5.0), 2.0); }, cx(2.0, 0.0)},
        {"ac_real_fmin (+0, 5) -0", [] { return ac_real_fmin(cx(0.0, 5.0), -0.0); }, cx(-0.0, 0.0)},
        {"ac_real_fmin (NaN, 5) 2", [] { return ac_real_fmin(cx(NaN, 5.0), 2.0); }, cx(2.0, 0.0)},
        {"ac_fmin (1, 5) (2, -7)", [] { return ac_fmin(cx(1.0, 5.0), cx(2.0, -7.0)); }, cx(1.0, 0.0)},
        {"ac_fmin (-0, 1) (+0, 1)", [] { return ac_fmin(cx(-0.0, 1.0), cx(0.0, 1.0)); }, cx(0.0, 0.0)},
        {"ac_fmin (1, 0) (NaN, 0)", [] { return ac_fmin(cx(1.0, 0.0), cx(NaN, 0.0)); }, cx(NaN, 0.0)},
        {"real_ac_fmax 3 (2, 5)", [] { return real_ac_fmax(3.0, cx(2.0, 5.0)); }, cx(3.0, 0.0)},
        {"real_ac_fmax +0 (-0, 5)", [] { return real_ac_fmax(0.0, cx(-0.0, 5.0)); }, cx(-0.0, 0.0)},
        {"real_ac_fmax NaN (2, 5)", [] { return real_ac_fmax(NaN, cx(2.0, 5.0)); }, cx(2.0, 0.0)},
        {"ac_real_fmax (2, 5) 3", [] { return ac_real_fmax(cx(2.0, 5.0), 3.0); }, cx(3.0, 0.0)},
        {"ac_real_fmax (4, 5) 3", [] { return ac_real_fmax(cx(4.0, 5.0), 3.0); }, cx(4.0, 0.0)},
        {"ac_real_fmax (2, 5) NaN", [] { return ac_real_fmax(cx(2.0, 5.0), NaN); }, cx(NaN, 0.0)},
        {"ac_fmax (-0, 0) (+0, 0)", [] { return ac_fmax(cx(-0.0, 0.0), cx(0.0, 0.0)); }, cx(0.0, 0.0)},
        {"ac_fmax (+0, 0) (-0, 0)", [] { return ac_fmax(cx(0.0, 0.0), cx(-0.0, 0.0)); }, cx(-0.0, 0.0)},
        {"ac_fmax (7, 1) (2, 9)", [] { return ac_fmax(cx(7.0, 1.0), cx(2.0, 9.0)); }, cx(7.0, 0.0)},
    });
}

} // namespace
