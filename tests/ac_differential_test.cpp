// Every runtime operation against its formula evaluated step by step here,
// bit for bit, on a large fixed set of operands: random bit patterns,
// special values, values at the formulas' limits (40, 50, 1e150, 1e308, the
// overflow of squares and of exp) and ordinary magnitudes. One table per
// family; any NaN matches any NaN.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "ac_functions.h"
#include "ac_literal_formulas.h"
#include "ac_runtime_services.h"
#include "bits.h"
#include "split_mix64.h"

namespace {

const double INF = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();
const size_t OPERAND_COUNT = 200000;

// Drawn without a random sign, so negative values that matter are listed themselves. The last
// three are the smallest subnormal, the smallest normal and the largest finite double.
const double SPECIALS[] = {0.0,
                           -0.0,
                           INF,
                           -INF,
                           NaN,
                           1.0,
                           -1.0,
                           0.5,
                           2.0,
                           M_PI,
                           M_PI_2,
                           1e-300,
                           5e-324,
                           2.2250738585072014e-308,
                           1.7976931348623157e308};

// Where the formulas change branch or leave the binary64 range.
const double LIMITS[] = {40.0, 50.0, 1e150, 1e308, 1.3407807929942596e154, 709.782712893384, 1e-150, 9007199254740992.0,
                         1e9,  3.0};

// Moves v by -2 to 2 representable doubles, so a limit is hit exactly as well as just below and
// above it. At most one of the loops runs, as steps has one sign.
double nudged(SplitMix64 &rng, double v)
{
    const int steps = static_cast<int>(rng.below(5)) - 2;
    for (int k = 0; k < steps; ++k)
        v = std::nextafter(v, INF);
    for (int k = 0; k > steps; --k)
        v = std::nextafter(v, -INF);
    return v;
}

double part(SplitMix64 &rng)
{
    // Drawn before the switch and so consumed even by the cases that ignore it; an added or
    // dropped draw here changes every later operand.
    const double sign = (rng.next() & 1) ? -1.0 : 1.0;
    switch (rng.below(8)) {
    case 0:
    case 1:
        // Raw bits reach any exponent, subnormals, infinities and NaNs included.
        return from_bits(rng.next());
    case 2:
        return SPECIALS[rng.below(sizeof SPECIALS / sizeof SPECIALS[0])];
    case 3:
        return sign * nudged(rng, LIMITS[rng.below(sizeof LIMITS / sizeof LIMITS[0])]);
    case 4:
        return sign * std::floor(rng.unit() * 8.0); // small integers, zeros included
    default:
        // Three cases in eight land here: magnitudes from 1e-4 to 1e4, spread evenly over the
        // exponent.
        return sign * std::pow(10.0, 8.0 * rng.unit() - 4.0);
    }
}

// A quarter of the values are raw 64-bit patterns, a quarter lie within 2 of either end of the
// range, and the other half are small, from -20 to 20.
int64_t integer(SplitMix64 &rng)
{
    switch (rng.below(4)) {
    case 0:
        return static_cast<int64_t>(rng.next());
    case 1:
        return rng.below(2) ? INT64_MAX - static_cast<int64_t>(rng.below(3))
                            : INT64_MIN + static_cast<int64_t>(rng.below(3));
    default:
        return static_cast<int64_t>(rng.below(41)) - 20;
    }
}

// Parallel arrays: index i across all four forms one operand set, and an operation takes from it
// what its parameter types ask for.
struct Operands {
    std::vector<ac_complex> first, second;
    std::vector<double> real;
    std::vector<int64_t> integer;
};

const Operands &operands()
{
    // Built once on the first call and then shared by the tests; the fixed seed lets a failure be
    // repeated.
    static const Operands set = [] {
        Operands o;
        SplitMix64 rng{0x5EED0AC};
        for (size_t i = 0; i < OPERAND_COUNT; ++i) {
            o.first.push_back(cx(part(rng), part(rng)));
            o.second.push_back(cx(part(rng), part(rng)));
            o.real.push_back(part(rng));
            o.integer.push_back(integer(rng));
        }
        return o;
    }();
    return set;
}

// Only declared here: a parameter type without a specialisation below has no definition to link
// to. Position counts the parameters from 0.
template <typename T>
T operand(const Operands &o, size_t position, size_t i);
template <>
ac_complex operand<ac_complex>(const Operands &o, size_t position, size_t i)
{
    // The first parameter reads first[i] and a later one second[i], so a complex operand after a
    // real one comes from second.
    return position == 0 ? o.first[i] : o.second[i];
}
template <>
double operand<double>(const Operands &o, size_t, size_t i)
{
    return o.real[i];
}
template <>
int64_t operand<int64_t>(const Operands &o, size_t, size_t i)
{
    return o.integer[i];
}

// Gives real and complex results one type, so a single comparison serves both; a real result gets
// +0 on both sides and is judged by its real part.
ac_complex as_complex(ac_complex z) { return z; }
ac_complex as_complex(double d) { return cx(d, 0.0); }

std::string describe_operand(ac_complex z) { return describe(z); }
std::string describe_operand(double d) { return describe(d); }
std::string describe_operand(int64_t n) { return std::to_string(n); }

// Hides the signature of an operation behind std::function, so that operations with different
// parameters can share one table.
struct Row {
    const char *name;
    // The operation and its formula on operand i.
    std::function<std::pair<ac_complex, ac_complex>(const Operands &, size_t)> evaluate;
    std::function<std::string(const Operands &, size_t)> describe_operands;
};

// A and K expand together, one parameter type with its position. For a (double, ac_complex)
// function the call becomes ours(o.real[i], o.second[i]), and the formula gets the same arguments.
// Both pointers share R and A, so a formula with another signature does not compile.
template <typename R, typename... A, size_t... K>
Row make_row(const char *name, R (*ours)(A...), R (*formula)(A...), std::index_sequence<K...>)
{
    Row r;
    r.name = name;
    r.evaluate = [ours, formula](const Operands &o, size_t i) {
        return std::make_pair(as_complex(ours(operand<A>(o, K, i)...)), as_complex(formula(operand<A>(o, K, i)...)));
    };
    r.describe_operands = [](const Operands &o, size_t i) {
        std::string text;
        ((text += describe_operand(operand<A>(o, K, i)) + " "), ...);
        return text;
    };
    return r;
}

// Deduces the signature from the two pointers and supplies the parameter positions 0, 1 and so on
// to make_row.
template <typename R, typename... A>
Row row(const char *name, R (*ours)(A...), R (*formula)(A...))
{
    return make_row(name, ours, formula, std::index_sequence_for<A...>{});
}

class DifferentialTest : public HostTest {
protected:
    static void check(const std::vector<Row> &rows)
    {
        const Operands &o = operands();
        for (const Row &r : rows) {
            // Keeps messages from piling up over the rows; this test compares results, not
            // reports.
            fake_host::reset();
            size_t mismatches = 0;
            for (size_t i = 0; i < OPERAND_COUNT; ++i) {
                const std::pair<ac_complex, ac_complex> e = r.evaluate(o, i);
                const ac_complex ours = e.first, formula = e.second;
                if (same_double(formula.re, ours.re) && same_double(formula.im, ours.im))
                    continue;
                // Only the first three mismatches of a row are printed, the rest just counted for
                // the total below.
                if (++mismatches <= 3)
                    ADD_FAILURE() << r.name << " of " << r.describe_operands(o, i) << "\n  is " << describe(ours)
                                  << "\n  formula " << describe(formula);
            }
            EXPECT_EQ(0u, mismatches) << r.name << ": operands whose result differs from the formula";
        }
    }
};

TEST_F(DifferentialTest, ArithmeticMatchesItsFormulas)
{
    check({
        row("real2complex", real2complex, literal::real2complex),
        row("ac_plus", ac_plus, literal::plus),
        row("ac_minus", ac_minus, literal::minus),
        row("real_ac_add", real_ac_add, literal::real_ac_add),
        row("ac_real_add", ac_real_add, literal::ac_real_add),
        row("ac_add", ac_add, literal::add),
        row("real_ac_sub", real_ac_sub, literal::real_ac_sub),
        row("ac_real_sub", ac_real_sub, literal::ac_real_sub),
        row("ac_sub", ac_sub, literal::sub),
        row("real_ac_mul", real_ac_mul, literal::real_ac_mul),
        row("ac_real_mul", ac_real_mul, literal::ac_real_mul),
        row("ac_mul", ac_mul, literal::mul),
        row("real_ac_div", real_ac_div, literal::real_ac_div),
        row("ac_real_div", ac_real_div, literal::ac_real_div),
        row("ac_div", ac_div, literal::div),
    });
}

TEST_F(DifferentialTest, RootsExponentialAndLogarithmsMatchTheirFormulas)
{
    // LIMITS holds the argument near 709.78 where exp overflows, and nudged puts operands on both
    // sides of it.
    check({
        row("ac_sqrt", ac_sqrt, literal::sqrt),
        row("ac_cbrt", ac_cbrt, literal::cbrt),
        row("math_real_exp", math_real_exp, literal::real_exp),
        row("ac_exp", ac_exp, literal::exp),
        row("ac_log_n", ac_log_n, literal::log_n),
        row("ac_log_base", ac_log_base, literal::log_base),
    });
}

TEST_F(DifferentialTest, PowersMatchTheirFormulas)
{
    // Integer bases and exponents come from Operands::integer, so they reach both ends of the
    // 64-bit range as well as small values of either sign.
    check({
        row("real_pow", real_pow, literal::real_pow),
        row("int_real_pow", int_real_pow, literal::int_real_pow),
        row("ac_int_pow", ac_int_pow, literal::ac_int_pow),
        row("jac_ac_int_pow", jac_ac_int_pow, literal::jac_ac_int_pow),
        row("int_ac_pow", int_ac_pow, literal::int_ac_pow),
        row("jac_int_ac_pow", jac_int_ac_pow, literal::jac_int_ac_pow),
        row("real_ac_pow", real_ac_pow, literal::real_ac_pow),
        row("jac_real_ac_pow", jac_real_ac_pow, literal::jac_real_ac_pow),
        row("ac_real_pow", ac_real_pow, literal::ac_real_pow),
        row("jac_ac_real_pow", jac_ac_real_pow, literal::jac_ac_real_pow),
        row("ac_pow", ac_pow, literal::ac_pow),
        row("jac_ac_pow", jac_ac_pow, literal::jac_ac_pow),
    });
}

TEST_F(DifferentialTest, TrigonometricAndHyperbolicFunctionsMatchTheirFormulas)
{
    // The form with two complex operands draws from first and second, which are independent, so an
    // exchange of its arguments would show as mismatches.
    check({
        row("ac_sin", ac_sin, literal::sin),
        row("ac_cos", ac_cos, literal::cos),
        row("ac_tan", ac_tan, literal::tan),
        row("ac_sh", ac_sh, literal::sh),
        row("ac_ch", ac_ch, literal::ch),
        row("ac_th", ac_th, literal::th),
        row("ac_ash", ac_ash, literal::ash),
        row("ac_ach", ac_ach, literal::ach),
        row("ac_ath", ac_ath, literal::ath),
        row("ac_asin", ac_asin, literal::asin),
        row("ac_acos", ac_acos, literal::acos),
        row("ac_atan", ac_atan, literal::atan),
        row("real_ac_atan2", real_ac_atan2, literal::real_ac_atan2),
        row("ac_real_atan2", ac_real_atan2, literal::ac_real_atan2),
        row("ac_atan2", ac_atan2, literal::atan2),
    });
}

} // namespace
