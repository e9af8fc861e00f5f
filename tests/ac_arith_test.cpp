// Construction, unary operators, arithmetic in every operand mix and the
// scaling of physical values, bit for bit.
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
// Bit 63 of a binary64; XORing it in negates any value, a NaN included, and leaves the other bits
// alone.
const uint64_t SIGN_BIT = 0x8000000000000000ull;
// A quiet NaN with low bits set, so a result that is merely some NaN can be told from this one
// passed through.
const double PAYLOAD_NAN = from_bits(0x7ff800000000beefull);
// The quiet bit is clear here; IEEE arithmetic would set it, so the pattern survives only a plain
// copy.
const double SIGNALLING_NAN = from_bits(0x7ff0000000000001ull);

class ArithTest : public HostTest {};

// Signs of zeros are part of the expected values: ac_minus(0, 0) must give (-0, -0), where 0 - 0
// would give +0. real2complex pairs even -0 and -inf with a +0 imaginary part.
TEST_F(ArithTest, ConstructionAndUnaryOperators)
{
    check({
        {"real2complex(-0)", [] { return real2complex(-0.0); }, cx(-0.0, 0.0)},
        {"real2complex(-inf)", [] { return real2complex(-INF); }, cx(-INF, 0.0)},
        {"ac_plus", [] { return ac_plus(cx(-0.0, 2.5)); }, cx(-0.0, 2.5)},
        {"ac_minus(0, 0)", [] { return ac_minus(cx(0.0, 0.0)); }, cx(-0.0, -0.0)},
        {"ac_minus(-0, inf)", [] { return ac_minus(cx(-0.0, INF)); }, cx(0.0, -INF)},
        {"ac_minus(3, -4)", [] { return ac_minus(cx(3.0, -4.0)); }, cx(-3.0, 4.0)},
    });
}

TEST_F(ArithTest, ValuesPassThroughWithTheirNanPayloads)
{
    EXPECT_COMPLEX_PAYLOAD(cx(PAYLOAD_NAN, 0.0), real2complex(PAYLOAD_NAN));
    EXPECT_COMPLEX_PAYLOAD(cx(PAYLOAD_NAN, SIGNALLING_NAN), ac_plus(cx(PAYLOAD_NAN, SIGNALLING_NAN)));
    // Negation is a sign flip, not a subtraction from zero.
    EXPECT_COMPLEX_PAYLOAD(cx(from_bits(bits_of(PAYLOAD_NAN) ^ SIGN_BIT), -1.0), ac_minus(cx(PAYLOAD_NAN, 1.0)));
}

// The real operand may touch only the real part: inf + -inf makes a NaN there while the imaginary
// 1 stays. 1 - (2, 0) negates its imaginary zero to -0, where 0 - 0 would give +0. With two
// complex operands zeros add as usual: -0 + -0 is -0, but -0 + +0 is +0.
TEST_F(ArithTest, MixedAdditionAndSubtractionLeaveTheImaginaryPartAlone)
{
    check({
        {"real_ac_add 1 + (2, 3)", [] { return real_ac_add(1.0, cx(2.0, 3.0)); }, cx(3.0, 3.0)},
        // Widening 1 to (1, +0) would turn -0 into +0.
        {"real_ac_add 1 + (2, -0)", [] { return real_ac_add(1.0, cx(2.0, -0.0)); }, cx(3.0, -0.0)},
        {"ac_real_add (2, -0) + 1", [] { return ac_real_add(cx(2.0, -0.0), 1.0); }, cx(3.0, -0.0)},
        {"ac_real_add (inf, 1) + -inf", [] { return ac_real_add(cx(INF, 1.0), -INF); }, cx(NaN, 1.0)},
        {"ac_add (1, -0) + (2, -0)", [] { return ac_add(cx(1.0, -0.0), cx(2.0, -0.0)); }, cx(3.0, -0.0)},
        {"ac_add (1, -0) + (2, 0)", [] { return ac_add(cx(1.0, -0.0), cx(2.0, 0.0)); }, cx(3.0, 0.0)},
        {"real_ac_sub 1 - (2, 3)", [] { return real_ac_sub(1.0, cx(2.0, 3.0)); }, cx(-1.0, -3.0)},
        {"real_ac_sub 1 - (2, 0)", [] { return real_ac_sub(1.0, cx(2.0, 0.0)); }, cx(-1.0, -0.0)},
        {"ac_real_sub (2, -0) - 1", [] { return ac_real_sub(cx(2.0, -0.0), 1.0); }, cx(1.0, -0.0)},
        {"ac_real_sub (1, 5) - 1", [] { return ac_real_sub(cx(1.0, 5.0), 1.0); }, cx(0.0, 5.0)},
        {"ac_sub (5, 1) - (2, 1)", [] { return ac_sub(cx(5.0, 1.0), cx(2.0, 1.0)); }, cx(3.0, 0.0)},
        {"ac_sub (1, -0) - (0, 0)", [] { return ac_sub(cx(1.0, -0.0), cx(0.0, 0.0)); }, cx(1.0, -0.0)},
    });
}

TEST_F(ArithTest, Multiplication)
{
    // 1 + 2^-30 and 1 - 2^-30 are both exact, and their product 1 - 2^-60 is too close to 1 for 53
    // bits, so it rounds to 1 and the real part is 1 - 1 * 1 = 0.
    const double e = 0x1p-30;
    // A real factor multiplies each part separately, so 2 (inf, 0) keeps its 0. The full product
    // crosses the parts: (1, 2)(3, 4) is 3 - 8 = -5 and 4 + 6 = 10.
    check({
        {"real_ac_mul 2 (inf, 0)", [] { return real_ac_mul(2.0, cx(INF, 0.0)); }, cx(INF, 0.0)},
        {"ac_real_mul (inf, 0) 2", [] { return ac_real_mul(cx(INF, 0.0), 2.0); }, cx(INF, 0.0)},
        {"real_ac_mul -1 (0, 0)", [] { return real_ac_mul(-1.0, cx(0.0, 0.0)); }, cx(-0.0, -0.0)},
        {"ac_real_mul (1.5, -2) 4", [] { return ac_real_mul(cx(1.5, -2.0), 4.0); }, cx(6.0, -8.0)},
        // The widened zero meets the infinity: 0 * inf.
        {"ac_mul (2, 0) (inf, 0)", [] { return ac_mul(cx(2.0, 0.0), cx(INF, 0.0)); }, cx(INF, NaN)},
        {"ac_mul (1, 2) (3, 4)", [] { return ac_mul(cx(1.0, 2.0), cx(3.0, 4.0)); }, cx(-5.0, 10.0)},
        // (1 + e)(1 - e) rounds to 1 before the difference; a fused
        // multiply-subtract would leave -e^2.
        {"ac_mul products rounded first", [e] { return ac_mul(cx(1.0 + e, 1.0), cx(1.0 - e, 1.0)); }, cx(0.0, 2.0)},
    });
}

TEST_F(ArithTest, RealByComplexDivisionIsUnscaled)
{
    // With d the sum of the divisor's squares, 5 / (3, 4) is (5 * 3 / 25, -5 * 4 / 25). For 1e200
    // the square is infinite, so both quotients collapse to zeros, and a zero divisor gives 0 / 0
    // in both parts.
    check({
        {"real_ac_div 2 / (0, 1)", [] { return real_ac_div(2.0, cx(0.0, 1.0)); }, cx(0.0, -2.0)},
        {"real_ac_div 1 / (0, 0)", [] { return real_ac_div(1.0, cx(0.0, 0.0)); }, cx(NaN, NaN)},
        // d overflows to infinity: no scaling here.
        {"real_ac_div 1 / (1e200, 0)", [] { return real_ac_div(1.0, cx(1e200, 0.0)); }, cx(0.0, -0.0)},
        {"real_ac_div 5 / (3, 4)", [] { return real_ac_div(5.0, cx(3.0, 4.0)); }, cx(15.0 / 25.0, -20.0 / 25.0)},
    });
}

// Each part is divided on its own, so a zero divisor gives signed infinities for nonzero parts and
// NaN for a zero part.
TEST_F(ArithTest, ComplexByRealDivision)
{
    check({
        {"ac_real_div (6, -3) / 2", [] { return ac_real_div(cx(6.0, -3.0), 2.0); }, cx(3.0, -1.5)},
        {"ac_real_div (1, -2) / 0", [] { return ac_real_div(cx(1.0, -2.0), 0.0); }, cx(INF, -INF)},
        {"ac_real_div (1, 0) / -0", [] { return ac_real_div(cx(1.0, 0.0), -0.0); }, cx(-INF, NaN)},
    });
}

TEST_F(ArithTest, ComplexDivisionScalesALargeDivisorPart)
{
    // Exactly 1e150 takes the plain formula.
    const double big = 1e150;
    // The squares are about 1e300 each and their sum 2e300, still finite, so the unscaled quotient
    // is usable right at the limit.
    const double s_plain = big * big + big * big;
    // |yr| beyond 1e150 scales by yr even when |yi| is far larger: s
    // overflows there, while scaling by yi would give -1e-300.
    check({
        {"(1, 2) / (3, 4)", [] { return ac_div(cx(1.0, 2.0), cx(3.0, 4.0)); }, cx(0.44, 0.08)},
        {"(1e300, 1e300) / (1e300, 1e300)", [] { return ac_div(cx(1e300, 1e300), cx(1e300, 1e300)); }, cx(1.0, 0.0)},
        {"(1, 0) / (0, 1e200)", [] { return ac_div(cx(1.0, 0.0), cx(0.0, 1e200)); }, cx(0.0, -1.0 / 1e200)},
        {"(1, 0) / (1e200, 0)", [] { return ac_div(cx(1.0, 0.0), cx(1e200, 0.0)); }, cx(1.0 / 1e200, 0.0)},
        {"(1, 1) / (1e150, 1e150)", [=] { return ac_div(cx(1.0, 1.0), cx(big, big)); },
         cx((big + big) / s_plain, (big - big) / s_plain)},
        {"(1, 0) / (2e150, 1e300)", [] { return ac_div(cx(1.0, 0.0), cx(2e150, 1e300)); }, cx(0.0, -0.0)},
        {"(1, 1) / (0, 0)", [] { return ac_div(cx(1.0, 1.0), cx(0.0, 0.0)); }, cx(NaN, NaN)},
        {"(3, -7) / (-0.5, 0)", [] { return ac_div(cx(3.0, -7.0), cx(-0.5, 0.0)); }, cx(-6.0, 14.0)},
    });
    // The threshold row only shows the strict test if scaling would differ.
    EXPECT_NE(bits_of((big + big) / s_plain), bits_of(2.0 / (big + big)));
}

// One scaling call: physical value p, real operand a, the integer expected back and the host
// messages expected with it.
struct PhysRow {
    int64_t p;
    double a;
    int64_t expected;
    std::vector<std::string> messages;
};

TEST_F(ArithTest, PhysicalScalingFloorsAndFallsBackToInt64Min)
{
    // MIN is both the out-of-range answer and a legal result: 1 * -2^63 fits exactly and gives it
    // too.
    const int64_t MIN = std::numeric_limits<int64_t>::min();
    const int64_t MAX = std::numeric_limits<int64_t>::max();
    // Doubles just under 2^63 are 1024 apart, so this is the largest one that still fits int64_t.
    const double below_2_63 = 9223372036854774784.0; // 2^63 - 1024
    // The product is taken in double and floored: 2.5 gives 2 and -2.5 gives -3. 2^53 + 1 has no
    // double of its own and comes back as 2^53. A NaN product, such as 0 * inf, gets MIN like an
    // overflow.
    const std::vector<PhysRow> mul_rows = {
        {10, 0.25, 2, {}},
        {-10, 0.25, -3, {}},
        {3, -0.5, -2, {}},
        {0, -1.0, 0, {}},
        {9007199254740993, 1.0, 9007199254740992, {}},
        {1, below_2_63, 9223372036854774784, {}},
        {1, -9223372036854775808.0, MIN, {}},
        {MAX, 1.0, MIN, {}}, // 2^63 after conversion: out of range
        {-1, 9223372036854777856.0, MIN, {}},
        {1, INF, MIN, {}},
        {1, NaN, MIN, {}},
        {0, INF, MIN, {}},
    };
    for (const PhysRow &row : mul_rows) {
        SCOPED_TRACE(testing::Message() << "phys_ac_mul(" << row.p << ", " << describe(row.a) << ")");
        fake_host::reset();
        EXPECT_EQ(row.expected, phys_ac_mul(row.p, row.a));
        expect_messages(row.messages);
    }

    const std::vector<std::string> div0 = {"Divide by 0 error"};
    // Only a zero divisor, of either sign, reports; 0 / 0 does as well. A NaN divisor or a
    // quotient beyond the range, like 1 / 1e-300, returns MIN silently.
    const std::vector<PhysRow> div_rows = {
        {7, 2.0, 3, {}},       {-7, 2.0, -4, {}}, {5, 0.0, MIN, div0},  {5, -0.0, MIN, div0},
        {0, 0.0, MIN, div0},   {5, NaN, MIN, {}}, {1, 1e-300, MIN, {}}, {MIN, -1.0, MIN, {}}, // 2^63
        {1, 0x1p-63, MIN, {}},                                                                // exactly 2^63
        {9, -INF, 0, {}},                                                                     // floor(-0)
        {-9, INF, 0, {}},
    };
    for (const PhysRow &row : div_rows) {
        SCOPED_TRACE(testing::Message() << "phys_ac_div(" << row.p << ", " << describe(row.a) << ")");
        fake_host::reset();
        EXPECT_EQ(row.expected, phys_ac_div(row.p, row.a));
        expect_messages(row.messages);
    }
}

} // namespace
