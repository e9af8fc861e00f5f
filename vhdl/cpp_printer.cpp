/*
 * Prints symbolic expressions as C++ source. share() names the subexpressions used more than once
 * and returns their declarations; print() and print_condition() then walk the tree, calling each
 * other where numbers and truth values meet, and a named node prints as its temporary. The
 * temporaries stay in the printer, so their declarations must be in scope wherever its later text
 * is placed.
 */
#include "cpp_printer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "symbolic/walk.h"

namespace vhdl {

std::string cpp_double(double v)
{
    if (std::isnan(v))
        return "std::numeric_limits<double>::quiet_NaN()";
    if (std::isinf(v))
        return v > 0 ? "HUGE_VAL" : "-HUGE_VAL";
    char buf[40];
    // Finds the shortest text that reads back as the same double; 17 digits always suffice. 0.1
    // stops at one digit, while 12 needs two because 1e+01 is 10. The sign test tells -0.0 from
    // 0.0.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (std::strtod(buf, nullptr) == v && std::signbit(std::strtod(buf, nullptr)) == std::signbit(v))
            break;
    }
    std::string s = buf;
    // Without a point or exponent the text would be an integer literal, and 1 / 2 would divide as
    // integers: 2 becomes 2.0, while 1e+02 stays.
    if (s.find_first_of(".en") == std::string::npos)
        s += ".0";
    return s;
}

namespace {

using sym::Kind;

// C++ precedence levels, smaller binds tighter.
enum { kPrimary = 0, kUnary = 3, kMul = 5, kAdd = 6, kRel = 9, kEq = 10, kAnd = 14, kOr = 15, kCond = 16 };

const char *function_name(Kind k)
{
    switch (k) {
    case Kind::Sqrt:
        return "std::sqrt";
    case Kind::Exp:
        return "std::exp";
    case Kind::Log:
        return "std::log";
    case Kind::Log10:
        return "std::log10";
    case Kind::Log2:
        return "std::log2";
    case Kind::Sin:
        return "std::sin";
    case Kind::Cos:
        return "std::cos";
    case Kind::Tan:
        return "std::tan";
    case Kind::Asin:
        return "std::asin";
    case Kind::Acos:
        return "std::acos";
    case Kind::Atan:
        return "std::atan";
    case Kind::Atan2:
        return "std::atan2";
    case Kind::Sinh:
        return "std::sinh";
    case Kind::Cosh:
        return "std::cosh";
    case Kind::Tanh:
        return "std::tanh";
    case Kind::Asinh:
        return "std::asinh";
    case Kind::Acosh:
        return "std::acosh";
    case Kind::Atanh:
        return "std::atanh";
    case Kind::Abs:
        return "std::fabs";
    case Kind::Floor:
        return "std::floor";
    case Kind::Ceil:
        return "std::ceil";
    case Kind::Round:
        return "std::round";
    case Kind::Trunc:
        return "std::trunc";
    case Kind::Min:
        return "std::fmin";
    case Kind::Max:
        return "std::fmax";
    case Kind::Hypot:
        return "std::hypot";
    case Kind::Pow:
        return "std::pow";
    case Kind::Sign:
        return "sign_of";
    case Kind::Pwr:
        return "pwr";
    case Kind::Pwrs:
        return "pwrs";
    case Kind::U:
        return "unit_step";
    case Kind::Uramp:
        return "unit_ramp";
    case Kind::Limit:
        return "limit";
    default:
        return nullptr;
    }
}

// Parentheses are added when the operator binds looser than its place allows. The right operand of
// a minus gets one level less than the operator, so a - (b - c) has 6 > 5 and keeps them, while in
// (a - b) - c the test 6 > 6 fails and they go.
std::string wrap(const std::string &s, int own, int context) { return own > context ? "(" + s + ")" : s; }

} // namespace

std::string CppPrinter::share(const std::vector<sym::Expr> &roots, const std::string &indent)
{
    // Counts one use per operand slot and one per root. In (a + b) * (a + b) the sum counts 2 and
    // becomes t1, giving t1 * t1. Operands of nodes already named are not counted, as such a node
    // prints as just its name.
    std::unordered_map<sym::Expr, int, sym::ExprHash> uses;
    const std::vector<sym::Expr> order = sym::topological_order(roots);
    for (const sym::Expr &n : order)
        if (!temporaries_.count(n))
            for (size_t i = 0; i < n.operand_count(); ++i)
                ++uses[n.operand(i)];
    for (const sym::Expr &r : roots)
        ++uses[r];
    std::string out;
    for (const sym::Expr &n : order) {
        // A leaf is as short as a name. Truth kinds stay unnamed because print_condition() writes
        // them out as comparisons and does not look up temporaries for them.
        if (n.operand_count() == 0 || temporaries_.count(n) || uses[n] < 2 || sym::is_truth_kind(n.kind()))
            continue;
        if (n.kind() == Kind::Neg && n.operand(0).operand_count() == 0)
            continue; // -x reads better than a name for it
        const std::string name = "t" + std::to_string(++next_temporary_);
        // The node is printed before it is recorded; otherwise print() would find it and write t1
        // = t1. The order must list operands before their users, so that the names used here are
        // already declared.
        out += indent + (dual_ ? "const Dual " : "const double ") + name + " = " + print(n, 99) + ";\n";
        temporaries_.emplace(n, name);
    }
    return out;
}

std::string CppPrinter::condition(const sym::Expr &e) const { return print_condition(e, 99); }

std::string CppPrinter::print_condition(const sym::Expr &e, int context) const
{
    switch (e.kind()) {
    case Kind::Lt:
    case Kind::Le:
    case Kind::Gt:
    case Kind::Ge: {
        // The offset from Lt picks the operator, so Lt, Le, Gt and Ge must stay consecutive in
        // Kind.
        static const char *ops[] = {" < ", " <= ", " > ", " >= "};
        const char *op = ops[static_cast<int>(e.kind()) - static_cast<int>(Kind::Lt)];
        return wrap(print(e.operand(0), kRel - 1) + op + print(e.operand(1), kRel - 1), kRel, context);
    }
    case Kind::Eq:
    case Kind::Ne:
        return wrap(print(e.operand(0), kRel) + (e.kind() == Kind::Eq ? " == " : " != ") + print(e.operand(1), kRel),
                    kEq, context);
    case Kind::And:
        return wrap(print_condition(e.operand(0), kAnd) + " && " + print_condition(e.operand(1), kAnd - 1), kAnd,
                    context);
    case Kind::Or:
        return wrap(print_condition(e.operand(0), kOr) + " || " + print_condition(e.operand(1), kOr - 1), kOr, context);
    case Kind::Not:
        // kPrimary forces parentheses around a comparison, as in !(v.a < v.b), because ! binds
        // tighter than <.
        return "!" + print_condition(e.operand(0), kPrimary);
    default:
        return wrap(print(e, kRel) + " != 0.0", kEq, context);
    }
}

std::string CppPrinter::print(const sym::Expr &e, int context) const
{
    if (auto it = temporaries_.find(e); it != temporaries_.end())
        return it->second;
    const Kind k = e.kind();
    switch (k) {
    case Kind::Constant: {
        const std::string s = cpp_double(e.value());
        return s[0] == '-' ? wrap(s, kUnary, context) : s;
    }
    case Kind::Variable:
        return variable_name_(e);
    case Kind::Add:
    case Kind::Sub:
        // The tighter right side keeps a + (b + c) as grouped in the tree; floating-point sums
        // depend on the grouping.
        return wrap(print(e.operand(0), kAdd) + (k == Kind::Add ? " + " : " - ") + print(e.operand(1), kAdd - 1), kAdd,
                    context);
    case Kind::Mul:
    case Kind::Div:
        return wrap(print(e.operand(0), kMul) + (k == Kind::Mul ? " * " : " / ") + print(e.operand(1), kMul - 1), kMul,
                    context);
    case Kind::Neg:
        return wrap("-" + print(e.operand(0), kUnary), kUnary, context);
    case Kind::If:
        return wrap(print_condition(e.operand(0), kCond - 1) + " ? " + print(e.operand(1), kCond) + " : " +
                        print(e.operand(2), kCond),
                    kCond, context);
    default:
        break;
    }
    // A truth value used as a number becomes 1.0 or 0.0, in parentheses inside a sum or product.
    if (sym::is_truth_kind(k))
        return wrap(print_condition(e, kCond - 1) + " ? 1.0 : 0.0", kCond, context);
    std::string s = function_name(k) ? function_name(k) : "unsupported";
    // An unqualified name lets the call resolve to overloads for Dual; std:: would limit the
    // lookup to that namespace.
    if (dual_ && s.rfind("std::", 0) == 0)
        s = s.substr(5);
    s += "(";
    for (size_t i = 0; i < e.operand_count(); ++i)
        s += (i ? ", " : "") + print(e.operand(i), 99);
    return s + ")";
}

} // namespace vhdl
