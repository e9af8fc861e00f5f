// The operations an expression node can hold, their names and arities, and
// the one numeric definition of each that tree evaluation, the tape and
// constant folding all share, so that the three agree bit for bit.
#ifndef AMS_SYMBOLIC_KINDS_H
#define AMS_SYMBOLIC_KINDS_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace ams::symbolic {

// New kinds are appended at the end, so that the numbering of existing ones
// holds.
enum class Kind : uint8_t {
    Constant,
    Variable,
    Add,
    Sub,
    Mul,
    Div,
    Neg,
    Pow, // std::pow(a, b)
    Sqrt,
    Exp,
    Log, // natural logarithm
    Log10,
    Log2,
    Sin,
    Cos,
    Tan,
    Asin,
    Acos,
    Atan,
    Atan2, // atan2(y, x)
    Sinh,
    Cosh,
    Tanh,
    Asinh,
    Acosh,
    Atanh,
    Abs,
    Floor,
    Ceil,
    Round, // half away from zero
    Trunc,
    Sign, // -1, 0 or 1 (also spelled sgn); NaN stays NaN
    Min,
    Max,
    Hypot,
    Pwr,   // |a|^b
    Pwrs,  // sign(a)*|a|^b
    U,     // unit step: 0 below zero, 1/2 at zero, 1 above
    Uramp, // a above zero, else 0
    Limit, // limit(x, lo, hi): x held within [lo, hi]
    Lt,
    Le,
    Gt,
    Ge,
    Eq,
    Ne,
    And,
    Or,
    Not,
    If,         // if(c, a, b): a where c is nonzero, else b
    Table,      // piecewise linear in its argument, flat outside the points
    TableSlope, // the slope of the segment a table argument falls in, 0 outside
    Fmod,       // fmod(a, b): a - trunc(a/b)*b, exactly, with the sign of a
};
constexpr Kind kLastKind = Kind::Fmod;

// Number of operands (a table's points are data, not operands).
int arity(Kind kind);
// The name a printer uses: "+" for Add, "sqrt", "atan2", "if", "table", ...
const char *kind_name(Kind kind);
// The function kind of a call name as written (lower case, "sgn" and "sign"
// alike), or false when no function has that name. Operators have no call
// name; "table" is built by make_table, not by name.
bool function_kind(const std::string &name, Kind *kind);
// A comparison or a logical operation: its value is 0 or 1.
bool is_truth_kind(Kind kind);

inline double truth(bool b) { return b ? 1.0 : 0.0; }

inline double sign_of(double a)
{
    if (a > 0.0)
        return 1.0;
    if (a < 0.0)
        return -1.0;
    return a; // keeps 0, -0 and NaN
}

// The value of a kind with operands a, b, c (unused ones ignored). Kinds
// without operands, and tables, are not handled here.
inline double apply(Kind kind, double a, double b, double c)
{
    switch (kind) {
    case Kind::Add:
        return a + b;
    case Kind::Sub:
        return a - b;
    case Kind::Mul:
        return a * b;
    case Kind::Div:
        return a / b;
    case Kind::Neg:
        return -a;
    case Kind::Pow:
        return std::pow(a, b);
    case Kind::Sqrt:
        return std::sqrt(a);
    case Kind::Exp:
        return std::exp(a);
    case Kind::Log:
        return std::log(a);
    case Kind::Log10:
        return std::log10(a);
    case Kind::Log2:
        return std::log2(a);
    case Kind::Sin:
        return std::sin(a);
    case Kind::Cos:
        return std::cos(a);
    case Kind::Tan:
        return std::tan(a);
    case Kind::Asin:
        return std::asin(a);
    case Kind::Acos:
        return std::acos(a);
    case Kind::Atan:
        return std::atan(a);
    case Kind::Atan2:
        return std::atan2(a, b);
    case Kind::Sinh:
        return std::sinh(a);
    case Kind::Cosh:
        return std::cosh(a);
    case Kind::Tanh:
        return std::tanh(a);
    case Kind::Asinh:
        return std::asinh(a);
    case Kind::Acosh:
        return std::acosh(a);
    case Kind::Atanh:
        return std::atanh(a);
    case Kind::Abs:
        return std::fabs(a);
    case Kind::Floor:
        return std::floor(a);
    case Kind::Ceil:
        return std::ceil(a);
    case Kind::Round:
        return std::round(a);
    case Kind::Trunc:
        return std::trunc(a);
    case Kind::Sign:
        return sign_of(a);
    case Kind::Min:
        return std::fmin(a, b);
    case Kind::Max:
        return std::fmax(a, b);
    case Kind::Hypot:
        return std::hypot(a, b);
    case Kind::Pwr:
        return std::pow(std::fabs(a), b);
    case Kind::Pwrs:
        return sign_of(a) * std::pow(std::fabs(a), b);
    case Kind::U:
        return a > 0.0 ? 1.0 : (a < 0.0 ? 0.0 : (a == 0.0 ? 0.5 : a));
    case Kind::Uramp:
        return a > 0.0 ? a : (a != a ? a : 0.0);
    case Kind::Limit:
        return a < b ? b : (a > c ? c : a);
    case Kind::Lt:
        return truth(a < b);
    case Kind::Le:
        return truth(a <= b);
    case Kind::Gt:
        return truth(a > b);
    case Kind::Ge:
        return truth(a >= b);
    case Kind::Eq:
        return truth(a == b);
    case Kind::Ne:
        return truth(a != b);
    case Kind::And:
        return truth(a != 0.0 && b != 0.0);
    case Kind::Or:
        return truth(a != 0.0 || b != 0.0);
    case Kind::Not:
        return truth(a == 0.0);
    case Kind::If:
        return a != 0.0 ? b : c;
    case Kind::Fmod:
        return std::fmod(a, b);
    default:
        return std::nan("");
    }
}

// Table value and slope at x over points (xs[i], ys[i]), xs strictly
// increasing, n >= 1. Between points the value is y0 + (y1-y0)*(x-x0)/(x1-x0),
// rounded in that order; outside it is the first or last y.
double table_value(const double *xs, const double *ys, size_t n, double x);
double table_slope(const double *xs, const double *ys, size_t n, double x);

} // namespace ams::symbolic

#endif
