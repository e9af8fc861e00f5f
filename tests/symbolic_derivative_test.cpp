// Every kind's symbolic derivative against central differences of the
// kind's own value, at points away from its corners and domain edges.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "symbolic/calculus.h"
#include "symbolic/walk.h"

namespace sy = ams::symbolic;
using sy::Kind;

namespace {

struct DerivativeCase {
    Kind kind;
    std::vector<std::vector<double>> points; // operand values, arity(kind) each
};

// Points must keep both samples of the central difference on one piece. Round uses -2.3 where
// Floor uses -2.5, because -2.5 lies halfway between integers and rounding jumps there. Piecewise
// kinds such as Limit get one point per piece: inside, below and above.
// CasesCoverEveryOperationKind fails for a kind that has no row here.
const std::vector<DerivativeCase> derivative_cases = {
    {Kind::Add, {{1.5, -2.0}, {-3.0, 0.25}}},
    {Kind::Sub, {{1.5, -2.0}, {-3.0, 0.25}}},
    {Kind::Mul, {{1.5, -2.0}, {-3.0, 0.25}}},
    {Kind::Div, {{1.5, -2.0}, {-3.0, 0.25}, {0.0, 4.0}}},
    {Kind::Neg, {{1.5}, {-0.7}}},
    {Kind::Pow, {{1.5, 2.5}, {0.3, -1.2}, {2.0, 3.0}}},
    {Kind::Sqrt, {{0.04}, {2.0}, {900.0}}},
    {Kind::Exp, {{-3.0}, {0.5}, {20.0}}},
    {Kind::Log, {{0.01}, {1.5}, {1e4}}},
    {Kind::Log10, {{0.01}, {1.5}, {1e4}}},
    {Kind::Log2, {{0.01}, {1.5}, {1e4}}},
    {Kind::Sin, {{-2.0}, {0.3}, {10.0}}},
    {Kind::Cos, {{-2.0}, {0.3}, {10.0}}},
    {Kind::Tan, {{-1.2}, {0.3}, {1.4}}},
    {Kind::Asin, {{-0.9}, {0.0}, {0.6}}},
    {Kind::Acos, {{-0.9}, {0.0}, {0.6}}},
    {Kind::Atan, {{-5.0}, {0.3}, {40.0}}},
    {Kind::Atan2, {{1.0, 2.0}, {-0.5, -3.0}, {2.0, -0.1}}},
    {Kind::Sinh, {{-3.0}, {0.2}, {5.0}}},
    {Kind::Cosh, {{-3.0}, {0.2}, {5.0}}},
    {Kind::Tanh, {{-2.0}, {0.2}, {1.5}}},
    {Kind::Asinh, {{-3.0}, {0.2}, {50.0}}},
    {Kind::Acosh, {{1.1}, {3.0}, {50.0}}},
    {Kind::Atanh, {{-0.9}, {0.2}, {0.6}}},
    {Kind::Abs, {{-2.5}, {0.7}}},
    {Kind::Floor, {{-2.5}, {0.7}}},
    {Kind::Ceil, {{-2.5}, {0.7}}},
    {Kind::Round, {{-2.3}, {0.7}}},
    {Kind::Trunc, {{-2.5}, {0.7}}},
    {Kind::Sign, {{-2.5}, {0.7}}},
    {Kind::Min, {{1.0, 2.0}, {3.0, -1.0}}},
    {Kind::Max, {{1.0, 2.0}, {3.0, -1.0}}},
    {Kind::Hypot, {{3.0, 4.0}, {-0.5, 2.0}}},
    {Kind::Pwr, {{-2.0, 1.5}, {0.5, 3.0}, {-0.3, -0.5}}},
    {Kind::Pwrs, {{-2.0, 1.5}, {0.5, 3.0}, {-0.3, -0.5}}},
    {Kind::U, {{-1.0}, {2.0}}},
    {Kind::Uramp, {{-1.0}, {2.0}}},
    {Kind::Limit, {{0.5, 0.0, 1.0}, {-1.0, 0.0, 1.0}, {3.0, 0.0, 1.0}}},
    {Kind::Lt, {{1.0, 2.0}, {3.0, 2.0}}},
    {Kind::Le, {{1.0, 2.0}, {3.0, 2.0}}},
    {Kind::Gt, {{1.0, 2.0}, {3.0, 2.0}}},
    {Kind::Ge, {{1.0, 2.0}, {3.0, 2.0}}},
    {Kind::Eq, {{1.0, 2.0}, {3.0, 2.0}}},
    {Kind::Ne, {{1.0, 2.0}, {3.0, 2.0}}},
    {Kind::And, {{1.0, 2.0}, {0.0, 2.0}}},
    {Kind::Or, {{1.0, 0.0}, {0.0, 0.0}}},
    {Kind::Not, {{1.5}, {0.0}}},
    {Kind::If, {{1.0, 2.0, -3.0}, {0.0, 2.0, -3.0}}},
};

// Operand i of the expression under test: a nonlinear function of its own
// variable, so the chain rule is exercised too (x + x^2/8, value at x0
// shifted back so the operand equals the wanted point).
sy::Expr operand_for(size_t i, double point, std::vector<double> &values) {
    sy::Expr x = sy::variable(i, "x" + std::to_string(i));
    // Slot i is the value of the variable with index i, so `values` must already be longer than i.
    values[i] = point;
    // At x = p this is p + p^2/8 - p^2/8 = p, with slope 1 + p/4. For p = 2 the operand is 2 and
    // its slope 1.5, so a derivative that forgets the inner factor is off by half. A point of -4
    // would make the slope 0 and hide the outer derivative.
    return sy::sub(sy::add(x, sy::div(sy::mul(x, x), sy::constant(8.0))),
                   sy::constant(point * point / 8.0));
}

// `values` is taken by copy, so moving slot i leaves the caller's point as it was.
double central_difference(const sy::Expr &e, std::vector<double> values, size_t i) {
    // The step grows with |x|: 1e-6 up to |x| = 1, 0.01 at x = 1e4. The floor of 1.0 keeps h above
    // zero at x = 0, where the quotient would otherwise be 0/0.
    const double h = 1e-6 * std::fmax(1.0, std::fabs(values[i]));
    const double x = values[i];
    values[i] = x + h;
    const double up = sy::evaluate(e, values);
    values[i] = x - h;
    const double down = sy::evaluate(e, values);
    return (up - down) / (2.0 * h);
}

void expect_close(double symbolic, double numeric, const std::string &what) {
    // The tolerance is absolute for slopes up to 1 and relative beyond: a slope of 400 allows
    // 4e-4. A NaN on either side fails the check.
    EXPECT_NEAR(symbolic, numeric, 1e-6 * std::fmax(1.0, std::fabs(numeric))) << what;
}

} // namespace

TEST(SymbolicDerivative, EveryKindAgreesWithCentralDifferences) {
    for (const DerivativeCase &c : derivative_cases) {
        const int n = sy::arity(c.kind);
        for (const std::vector<double> &point : c.points) {
            // Must stop the test here, since the loops below index point[i] up to the arity.
            ASSERT_EQ(point.size(), static_cast<size_t>(n)) << sy::kind_name(c.kind);
            // Three slots serve the largest arity handled below; slots past n stay 0 and no
            // operand refers to them.
            std::vector<double> values(3, 0.0);
            std::vector<sy::Expr> ops;
            for (int i = 0; i < n; ++i)
                ops.push_back(operand_for(i, point[i], values));
            sy::Expr e = n == 1   ? sy::apply(c.kind, ops[0])
                         : n == 2 ? sy::apply(c.kind, ops[0], ops[1])
                                  : sy::apply(c.kind, ops[0], ops[1], ops[2]);
            for (int i = 0; i < n; ++i) {
                // Built anew from the same index and name as in operand_for, which makes it the
                // same variable as the one inside the operand.
                sy::Expr v = sy::variable(i, "x" + std::to_string(i));
                const double d = sy::evaluate(sy::differentiate(e, v), values);
                expect_close(d, central_difference(e, values, i),
                             std::string(sy::kind_name(c.kind)) + " d/dx" + std::to_string(i) + " at " +
                                 std::to_string(point[i]) + ": " + sy::to_string(sy::differentiate(e, v)));
            }
        }
    }
}

TEST(SymbolicDerivative, TableSlopeInsideAndFlatOutside) {
    sy::Expr x = sy::variable(0, "x");
    // The table is read at 2x, so its corners lie at x = 0, 0.5 and 1.5. The segment slopes 2 and
    // -0.5 become 4 and -1 through the chain rule. At 0.9 the table is read at 1.8, on the second
    // segment, giving -1; at -1, 2 and 5 it is read outside its points, giving 0.
    auto t = sy::make_table(sy::mul(x, sy::constant(2.0)), {0.0, 1.0, 3.0}, {1.0, 3.0, 2.0});
    ASSERT_TRUE(t.ok());
    sy::Expr d = sy::differentiate(*t, x);
    for (double at : {-1.0, 0.2, 0.9, 1.2, 2.0, 5.0}) {
        std::vector<double> values{at};
        expect_close(sy::evaluate(d, values), central_difference(*t, values, 0), "table at " + std::to_string(at));
    }
    // The slope is itself piecewise constant.
    EXPECT_TRUE(sy::differentiate(d, x).is_constant(0.0));
}

TEST(SymbolicDerivative, CasesCoverEveryOperationKind) {
    std::set<Kind> covered;
    for (const DerivativeCase &c : derivative_cases)
        covered.insert(c.kind);
    // Relies on the enum keeping the operation kinds together from Add up to Table. Table itself
    // is left out because it needs points and has its own test above; a kind declared after it
    // would not be checked here.
    for (int k = static_cast<int>(Kind::Add); k < static_cast<int>(Kind::Table); ++k)
        EXPECT_TRUE(covered.count(static_cast<Kind>(k))) << sy::kind_name(static_cast<Kind>(k));
}

TEST(SymbolicDerivative, ConstantExponentBringsNoLogarithm) {
    // d/dx x^3 at x = -2 is 12; a log(x) term would make it NaN.
    sy::Expr x = sy::variable(0, "x");
    sy::Expr d = sy::differentiate(sy::pow(x, sy::constant(3.0)), x);
    EXPECT_EQ(sy::evaluate(d, {-2.0}), 12.0);
    for (Kind k : {Kind::Pwr, Kind::Pwrs}) {
        sy::Expr dk = sy::differentiate(sy::apply(k, x, sy::constant(2.0)), x);
        // At -3 with exponent 2 the slopes are those of |x|^2, which falls there (-6), and of
        // sign(x)*|x|^2, which rises (6).
        EXPECT_EQ(sy::evaluate(dk, {-3.0}), k == Kind::Pwr ? -6.0 : 6.0) << sy::kind_name(k);
    }
}

TEST(SymbolicDerivative, PiecewiseKindsTakeThePieceTheirValueSelects) {
    sy::Expr x = sy::variable(0, "x");
    sy::Expr y = sy::variable(1, "y");
    struct Corner {
        sy::Expr e;
        std::vector<double> at;
        double dx;
    };
    // A central difference is no judge at a corner: for Min at a tie it would average 1 and 0 to
    // 0.5. The expected slopes are therefore written out. Min and Max take the first operand on a
    // tie, Limit counts both bounds as inside, and Abs has slope 0 at 0.
    const Corner corners[] = {
        {sy::apply(Kind::Min, x, y), {1.0, 1.0}, 1.0},
        {sy::apply(Kind::Max, x, y), {1.0, 1.0}, 1.0},
        {sy::apply(Kind::Uramp, x), {0.0, 0.0}, 1.0},
        {sy::apply(Kind::Limit, x, sy::constant(0.0), sy::constant(1.0)), {1.0, 0.0}, 1.0},
        {sy::apply(Kind::Limit, x, sy::constant(0.0), sy::constant(1.0)), {0.0, 0.0}, 1.0},
        {sy::apply(Kind::Abs, x), {0.0, 0.0}, 0.0},
    };
    for (const Corner &c : corners)
        EXPECT_EQ(sy::evaluate(sy::differentiate(c.e, x), c.at), c.dx) << sy::to_string(c.e);
}
