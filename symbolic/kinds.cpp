// Names and arities of the kinds, and the table interpolation.
#include <algorithm>
#include <iterator>

#include "kinds.h"

namespace ams::symbolic {
namespace {

struct KindInfo {
    Kind kind;
    const char *name;
    int arity;
    bool callable; // reachable by call name
};

// A row's position is the numeric value of its kind, which info() relies on to index directly.
// Rows marked not callable keep operators, leaves and tables out of function_kind().
constexpr KindInfo kinds[] = {
    {Kind::Constant, "constant", 0, false},
    {Kind::Variable, "variable", 0, false},
    {Kind::Add, "+", 2, false},
    {Kind::Sub, "-", 2, false},
    {Kind::Mul, "*", 2, false},
    {Kind::Div, "/", 2, false},
    {Kind::Neg, "neg", 1, false},
    {Kind::Pow, "pow", 2, true},
    {Kind::Sqrt, "sqrt", 1, true},
    {Kind::Exp, "exp", 1, true},
    {Kind::Log, "log", 1, true},
    {Kind::Log10, "log10", 1, true},
    {Kind::Log2, "log2", 1, true},
    {Kind::Sin, "sin", 1, true},
    {Kind::Cos, "cos", 1, true},
    {Kind::Tan, "tan", 1, true},
    {Kind::Asin, "asin", 1, true},
    {Kind::Acos, "acos", 1, true},
    {Kind::Atan, "atan", 1, true},
    {Kind::Atan2, "atan2", 2, true},
    {Kind::Sinh, "sinh", 1, true},
    {Kind::Cosh, "cosh", 1, true},
    {Kind::Tanh, "tanh", 1, true},
    {Kind::Asinh, "asinh", 1, true},
    {Kind::Acosh, "acosh", 1, true},
    {Kind::Atanh, "atanh", 1, true},
    {Kind::Abs, "abs", 1, true},
    {Kind::Floor, "floor", 1, true},
    {Kind::Ceil, "ceil", 1, true},
    {Kind::Round, "round", 1, true},
    {Kind::Trunc, "trunc", 1, true},
    {Kind::Sign, "sign", 1, true},
    {Kind::Min, "min", 2, true},
    {Kind::Max, "max", 2, true},
    {Kind::Hypot, "hypot", 2, true},
    {Kind::Pwr, "pwr", 2, true},
    {Kind::Pwrs, "pwrs", 2, true},
    {Kind::U, "u", 1, true},
    {Kind::Uramp, "uramp", 1, true},
    {Kind::Limit, "limit", 3, true},
    {Kind::Lt, "<", 2, false},
    {Kind::Le, "<=", 2, false},
    {Kind::Gt, ">", 2, false},
    {Kind::Ge, ">=", 2, false},
    {Kind::Eq, "==", 2, false},
    {Kind::Ne, "!=", 2, false},
    {Kind::And, "&&", 2, false},
    {Kind::Or, "||", 2, false},
    {Kind::Not, "!", 1, false},
    {Kind::If, "if", 3, true},
    {Kind::Table, "table", 1, false},
    {Kind::TableSlope, "table_slope", 1, false},
    {Kind::Fmod, "fmod", 2, true},
};

// Evaluated at compile time: a swapped or missing row stops the build instead of giving kinds the
// wrong arity. The size test uses kLastKind, so that constant must move whenever a kind is
// appended.
constexpr bool in_kind_order()
{
    for (size_t i = 0; i < std::size(kinds); ++i)
        if (static_cast<size_t>(kinds[i].kind) != i)
            return false;
    return std::size(kinds) == static_cast<size_t>(kLastKind) + 1;
}
static_assert(in_kind_order(), "one entry per kind, in the order of the enum");

const KindInfo &info(Kind kind) { return kinds[static_cast<size_t>(kind)]; }

// Index of the segment [xs[i], xs[i+1]] holding x, for xs[0] <= x < xs[n-1].
size_t segment(const double *xs, size_t n, double x)
{
    // upper_bound finds the first point strictly above x, so a point belongs to the segment on its
    // right. With xs = 0, 1, 3 and x = 1 it stops at index 2 and the result is 1.
    const double *hi = std::upper_bound(xs, xs + n, x);
    return static_cast<size_t>(hi - xs) - 1;
}

} // namespace

int arity(Kind kind) { return info(kind).arity; }
const char *kind_name(Kind kind) { return info(kind).name; }

// These are the kinds whose numeric definition goes through truth().
bool is_truth_kind(Kind kind)
{
    switch (kind) {
    case Kind::Lt:
    case Kind::Le:
    case Kind::Gt:
    case Kind::Ge:
    case Kind::Eq:
    case Kind::Ne:
    case Kind::And:
    case Kind::Or:
    case Kind::Not:
        return true;
    default:
        return false;
    }
}

bool function_kind(const std::string &name, Kind *kind)
{
    // A second spelling, handled apart because a row holds one name; kind_name() still prints
    // "sign".
    if (name == "sgn") {
        *kind = Kind::Sign;
        return true;
    }
    // On failure *kind is left untouched, so the caller must test the result before reading it.
    for (const KindInfo &k : kinds)
        if (k.callable && name == k.name) {
            *kind = k.kind;
            return true;
        }
    return false;
}

double table_value(const double *xs, const double *ys, size_t n, double x)
{
    // NaN must leave here: it fails both range tests below, and segment() would then return the
    // last point, whose right neighbour does not exist.
    if (x != x)
        return x;
    // The two end tests ensure that point i+1 exists for the interpolation. A table of one point
    // returns from one of them for any x that is not NaN.
    if (x <= xs[0])
        return ys[0];
    if (x >= xs[n - 1])
        return ys[n - 1];
    size_t i = segment(xs, n, x);
    // Multiplies before dividing, and another order could round differently. Between (0, 10) and
    // (2, 20), x = 0.5 gives 10 + 10*0.5/2 = 12.5.
    return ys[i] + (ys[i + 1] - ys[i]) * (x - xs[i]) / (xs[i + 1] - xs[i]);
}

double table_slope(const double *xs, const double *ys, size_t n, double x)
{
    if (x != x)
        return x;
    // Unlike table_value(), the first point itself passes through and takes the slope of the first
    // segment, while the last point already counts as outside.
    if (x < xs[0] || x >= xs[n - 1])
        return 0.0;
    size_t i = segment(xs, n, x);
    return (ys[i + 1] - ys[i]) / (xs[i + 1] - xs[i]);
}

} // namespace ams::symbolic
