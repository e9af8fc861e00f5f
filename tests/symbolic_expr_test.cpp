// Making nodes: sharing, folding and simplification, errors, locating a
// non-finite value, and walking a DAG.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "symbolic/calculus.h"
#include "symbolic/walk.h"

namespace sy = ams::symbolic;
using sy::Kind;

namespace {
// The index is also the position in the value lists given to evaluate and find_non_finite: {2.0,
// 0.0} means x = 2, y = 0.
const sy::Expr x = sy::variable(0, "x");
const sy::Expr y = sy::variable(1, "y");
sy::Expr C(double v) { return sy::constant(v); }
} // namespace

TEST(SymbolicExpr, EqualExpressionsAreOneNode)
{
    EXPECT_EQ(sy::add(sy::mul(x, y), C(2.0)), sy::add(sy::mul(x, y), C(2.0)));
    EXPECT_NE(sy::mul(x, y), sy::mul(y, x));               // operand order is kept
    EXPECT_NE(sy::variable(0, "x"), sy::variable(0, "v")); // a variable is its index and name
    // The two zeros compare equal as doubles but must stay separate nodes: 1/0.0 is +inf and
    // 1/-0.0 is -inf.
    EXPECT_NE(C(0.0), C(-0.0));
    EXPECT_EQ(*sy::make_table(x, {0.0, 1.0}, {2.0, 3.0}), *sy::make_table(x, {0.0, 1.0}, {2.0, 3.0}));
}

TEST(SymbolicExpr, FoldingGivesTheBinary64ResultOfTheOperation)
{
    // volatile keeps the compiler from working out the expected values itself, so they come from
    // run-time arithmetic as the folded ones do.
    volatile double a = 0.1, b = 0.2, three = 3.0;
    const sy::Expr sum = sy::add(C(a), C(b));
    ASSERT_TRUE(sum.is_constant());
    EXPECT_EQ(sum.value(), a + b);
    // 0.1 + 0.2 in binary64 is 0.30000000000000004, one step above the literal 0.3.
    EXPECT_NE(sum.value(), 0.3);
    EXPECT_EQ(sy::apply(Kind::Sin, C(three)).value(), std::sin(three));
    EXPECT_EQ(sy::apply(Kind::Limit, C(5.0), C(0.0), C(1.0)).value(), 1.0);
    EXPECT_EQ(sy::make_table(C(0.5), {0.0, 1.0}, {2.0, 4.0})->value(), 3.0);
}

TEST(SymbolicExpr, SimplificationRules)
{
    // A non-constant operand, so that the results below come from the simplification rules and not
    // from constant folding.
    const sy::Expr e = sy::apply(Kind::Exp, x);
    struct Rule {
        sy::Expr made, expected;
        const char *name;
    };
    // Both sides are compared as nodes and nothing is evaluated, which works because equal
    // expressions share one node. The zero rules give a plain constant whatever e would evaluate
    // to, and a constant condition leaves just the chosen branch.
    const Rule rules[] = {
        {sy::add(e, C(0.0)), e, "x+0"},
        {sy::add(C(0.0), e), e, "0+x"},
        {sy::sub(e, C(0.0)), e, "x-0"},
        {sy::sub(C(0.0), e), sy::neg(e), "0-x"},
        {sy::mul(e, C(1.0)), e, "x*1"},
        {sy::mul(C(1.0), e), e, "1*x"},
        {sy::mul(e, C(0.0)), C(0.0), "x*0"},
        {sy::mul(C(0.0), e), C(0.0), "0*x"},
        {sy::mul(e, C(-1.0)), sy::neg(e), "x*-1"},
        {sy::div(e, C(1.0)), e, "x/1"},
        {sy::div(C(0.0), e), C(0.0), "0/x"},
        {sy::neg(sy::neg(e)), e, "--x"},
        {sy::pow(e, C(1.0)), e, "x^1"},
        {sy::pow(e, C(0.0)), C(1.0), "x^0"},
        {sy::if_then_else(C(1.0), e, y), e, "if(1,a,b)"},
        {sy::if_then_else(C(0.0), e, y), y, "if(0,a,b)"},
        {sy::if_then_else(y, e, e), e, "if(c,a,a)"},
    };
    for (const Rule &r : rules)
        EXPECT_EQ(r.made, r.expected) << r.name << ": " << sy::to_string(r.made);
    // Kept: x - x (not 0 when x is infinite) and x/x.
    EXPECT_FALSE(sy::sub(e, e).is_constant());
    // x/x has no value at x = 0, so folding it to 1 would hide a NaN.
    EXPECT_FALSE(sy::div(e, e).is_constant());
}

TEST(SymbolicExpr, CallsByName)
{
    auto ok = sy::call("atan2", {x, y});
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok->kind(), Kind::Atan2);
    EXPECT_EQ(sy::call("sgn", {x})->kind(), Kind::Sign);
    struct Bad {
        const char *name;
        std::vector<sy::Expr> operands;
        const char *message;
    };
    // The count is checked against the function's arity and the message switches between
    // "argument" and "arguments". An operator symbol is refused as an unknown name even with the
    // right number of operands.
    const Bad bad[] = {
        {"frobnicate", {x}, "unknown function 'frobnicate'"},
        {"limit", {x, y}, "function 'limit' takes 3 arguments, not 2"},
        {"sqrt", {x, y}, "function 'sqrt' takes 1 argument, not 2"},
        {"+", {x, y}, "unknown function '+'"},
    };
    for (const Bad &b : bad) {
        auto r = sy::call(b.name, b.operands);
        ASSERT_FALSE(r.ok()) << b.name;
        EXPECT_EQ(r.error().message, b.message);
    }
}

TEST(SymbolicExpr, TableValuesAndErrors)
{
    const sy::Expr t = *sy::make_table(x, {-1.0, 0.0, 2.0}, {3.0, -1.0, 4.0});
    // Pairs of x and expected value. Between points the table is linear: -0.5 is midway from 3 to
    // -1, giving 1, and 1.0 is midway from -1 to 4, giving 1.5. Beyond the ends the end value
    // holds.
    const double at[][2] = {{-5.0, 3.0}, {-1.0, 3.0}, {-0.5, 1.0}, {0.0, -1.0}, {1.0, 1.5}, {2.0, 4.0}, {9.0, 4.0}};
    for (const auto &p : at)
        EXPECT_EQ(sy::evaluate(t, {p[0]}), p[1]) << "x = " << p[0];
    EXPECT_EQ(sy::evaluate(*sy::make_table(x, {1.0}, {7.0}), {-3.0}), 7.0);

    struct Bad {
        std::vector<double> xs, ys;
        const char *message;
    };
    // Messages count points from 1, and an equal x is refused as well as a smaller one. The NaN
    // has to be reported as not finite, not as an x that fails to increase.
    const Bad bad[] = {
        {{}, {}, "a table needs at least one point, each with an x and a y"},
        {{0.0, 1.0}, {1.0}, "a table needs at least one point, each with an x and a y"},
        {{0.0, 1.0, 1.0}, {1.0, 2.0, 3.0}, "table x values must increase: point 3 is not past point 2"},
        {{0.0, NAN}, {1.0, 2.0}, "table point 2 is not finite"},
    };
    for (const Bad &b : bad) {
        auto r = sy::make_table(x, b.xs, b.ys);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message, b.message);
    }
}

TEST(SymbolicExpr, DependsOnAndVariables)
{
    const sy::Expr e = sy::add(sy::apply(Kind::Sin, y), sy::mul(x, y));
    EXPECT_TRUE(sy::depends_on(e, x));
    EXPECT_TRUE(sy::depends_on(x, x));
    EXPECT_FALSE(sy::depends_on(e, sy::variable(2, "z")));
    const std::vector<sy::Expr> vars = sy::variables_of(e);
    ASSERT_EQ(vars.size(), 2u);
    // The order is that of the walk, not of the indices: sin(y) is the first operand of the sum,
    // so y comes before x.
    EXPECT_EQ(vars[0], y);
    EXPECT_EQ(vars[1], x);
}

TEST(SymbolicExpr, FindsTheNodeThatStopsBeingFinite)
{
    const sy::Expr quotient = sy::div(C(1.0), sy::sub(x, C(2.0)));
    const sy::Expr e = sy::add(sy::apply(Kind::Exp, y), quotient);
    // With x = 2 the quotient is 1/0, and the sum above it is infinite too. The node reported is
    // the quotient, where finite operands first give a non-finite result.
    sy::NonFinite f = sy::find_non_finite(e, {2.0, 0.0});
    EXPECT_EQ(f.node, quotient);
    EXPECT_TRUE(f.division);

    const sy::Expr logarithm = sy::apply(Kind::Log, x);
    // log(0) is -inf and so is the product with y = 1; again the inner node is named, this time
    // without the division flag.
    f = sy::find_non_finite(sy::mul(y, logarithm), {0.0, 1.0});
    EXPECT_EQ(f.node, logarithm);
    EXPECT_FALSE(f.division);

    // The branch not taken does not count; a finite value finds nothing.
    const sy::Expr guarded = sy::if_then_else(sy::apply(Kind::Gt, x, C(0.0)), logarithm, C(0.0));
    EXPECT_TRUE(sy::find_non_finite(guarded, {0.0, 0.0}).node.empty());
    // At x = 1 the quotient is -1 and exp(0) is 1, so the sum is 0; an empty node means nothing
    // was found.
    EXPECT_TRUE(sy::find_non_finite(e, {1.0, 0.0}).node.empty());
}

TEST(SymbolicExpr, WalkVisitsSharedNodesOnceOperandsFirst)
{
    const sy::Expr s = sy::mul(x, y);
    const sy::Expr e = sy::add(s, sy::apply(Kind::Sin, s));
    const std::vector<sy::Expr> order = sy::topological_order({e});
    // Written out as a tree the sum has 8 nodes; the shared product and its two variables count
    // once, leaving 5.
    ASSERT_EQ(order.size(), 5u); // x y x*y sin(x*y) sum
    for (size_t i = 0; i < order.size(); ++i)
        for (size_t k = 0; k < order[i].operand_count(); ++k) {
            // An operand absent from the list gives position 5, which fails the comparison below
            // just as a late one does.
            const auto pos = std::find(order.begin(), order.end(), order[i].operand(k)) - order.begin();
            EXPECT_LT(static_cast<size_t>(pos), i);
        }
    EXPECT_EQ(order.back(), e);
    EXPECT_EQ(sy::to_string(e), "((x * y) + sin((x * y)))");
}
