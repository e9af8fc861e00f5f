/*
 * Turns a type-checked syntax tree into a symbolic expression paired with its type. lower()
 * dispatches on the node kind and recurses through name(), binary() and call(), handing an
 * operand's error straight up. ExpressionTypes must have accepted the tree first, since names are
 * fetched here without a check and argument counts are taken as right. The 'dot variables gather
 * in dots_ and next_index_, which last from one lower() call to the next, so dots() is complete
 * only after the last expression is lowered.
 */
#include "expression_lowering.h"

#include <cmath>
#include <unordered_map>

#include "symbolic/calculus.h"
#include "symbolic/walk.h"

namespace vhdl {

namespace {

std::string quoted(const std::string &s) { return "'" + s + "'"; }

// The memo maps a rewritten node to its result, so a subexpression reached by several paths is
// rebuilt once rather than once per path.
sym::Expr substitute(const sym::Expr &e, const sym::Expr &v, const sym::Expr &r,
                     std::unordered_map<sym::Expr, sym::Expr, sym::ExprHash> &memo)
{
    if (e == v)
        return r;
    // Leaves and subtrees without v come back as they are, so only the nodes above an occurrence
    // of v are rebuilt.
    if (e.operand_count() == 0 || !sym::depends_on(e, v))
        return e;
    auto it = memo.find(e);
    if (it != memo.end())
        return it->second;
    std::vector<sym::Expr> ops;
    for (size_t i = 0; i < e.operand_count(); ++i)
        ops.push_back(substitute(e.operand(i), v, r, memo));
    sym::Expr out;
    if (e.kind() == sym::Kind::Table || e.kind() == sym::Kind::TableSlope)
        out = e; // models written here make no tables
    else if (ops.size() == 1)
        out = sym::apply(e.kind(), ops[0]);
    else if (ops.size() == 2)
        out = sym::apply(e.kind(), ops[0], ops[1]);
    else
        out = sym::apply(e.kind(), ops[0], ops[1], ops[2]);
    memo.emplace(e, out);
    return out;
}

} // namespace

// Each call needs a fresh memo, because the entries hold for one pair of v and r. The replacement
// r is inserted without being searched, so r may itself contain v: replacing x by x + 1 ends after
// one pass.
sym::Expr substitute(const sym::Expr &e, const sym::Expr &v, const sym::Expr &r)
{
    std::unordered_map<sym::Expr, sym::Expr, sym::ExprHash> memo;
    return substitute(e, v, r, memo);
}

Result<Typed> ExpressionLowering::lower(const SyntaxExpr &e)
{
    using K = SyntaxExpr::Kind;
    switch (e.kind) {
    case K::Integer:
        return Typed{sym::constant(e.number), Type::Integer};
    case K::Real:
        return Typed{sym::constant(e.number), Type::Real};
    case K::Name:
        return name(e);
    case K::Unary: {
        Result<Typed> a = lower(*e.args[0]);
        if (!a)
            return a;
        if (e.text == "-")
            return Typed{sym::neg(a->e), a->type};
        if (e.text == "+")
            return a;
        if (e.text == "abs")
            return Typed{sym::apply(sym::Kind::Abs, a->e), a->type};
        // The parser builds unary nodes from '-', '+', 'abs' and 'not' alone, so what is left here
        // is 'not'.
        return Typed{sym::apply(sym::Kind::Not, a->e), Type::Boolean};
    }
    case K::Binary:
        return binary(e);
    case K::Call:
        return call(e);
    case K::Attribute: {
        Result<Typed> a = lower(*e.args[0]);
        if (!a)
            return a;
        return dot(a->e, e.at);
    }
    }
    return Diagnostic{e.at, "unexpected expression"};
}

// Gives the derivative of e a variable and records e as its charge. With a generic c and an across
// quantity v, (c * v)'dot yields one variable with the charge c * v; no product rule is applied
// here.
Result<Typed> ExpressionLowering::dot(const sym::Expr &e, Location at)
{
    bool varies = false;
    for (size_t q = 0; q < quantity_vars_.size(); ++q) {
        if (!sym::depends_on(e, quantity_vars_[q]))
            continue;
        const ModelQuantity::Role r = m_.quantities[q].role;
        // One computed quantity rejects the whole expression, even next to an across quantity, and
        // the first one in the model's order is named in the message.
        if (r != ModelQuantity::Role::Across && r != ModelQuantity::Role::Input)
            return Diagnostic{at, "'dot of " + quoted(m_.quantities[q].name) +
                                      ", a quantity the model computes, is not supported; "
                                      "take 'dot of across and input quantities"};
        varies = true;
    }
    if (!varies) // generics and constants do not change in time
        return Typed{sym::constant(0.0), Type::Real};
    // An equal charge gets its earlier variable back, so only new charges use up an index. With
    // first_dot_index 5, two distinct charges get 5 and 6, and the first one met again gives 5.
    for (const DotTerm &d : dots_)
        if (d.charge == e)
            return Typed{d.var, Type::Real};
    dots_.push_back({sym::variable(next_index_++, sym::to_string(e) + "'dot"), e});
    return Typed{dots_.back().var, Type::Real};
}

Result<Typed> ExpressionLowering::name(const SyntaxExpr &e)
{
    // at() throws on a missing name. Package constants and boolean literals are present only
    // because ExpressionTypes::lookup() added them during checking.
    const Symbol &s = m_.symbols.at(e.text);
    switch (s.kind) {
    case Symbol::Kind::Generic:
        return Typed{generic_vars_[s.index], m_.generics[s.index].type};
    case Symbol::Kind::Quantity:
        return Typed{quantity_vars_[s.index], Type::Real};
    case Symbol::Kind::Constant: {
        const ModelConstant &c = m_.constants[s.index];
        // A constant has no variable: its defining expression is lowered afresh at each use, which
        // follows constants built from other constants down to their values.
        return lower(*c.value);
    }
    case Symbol::Kind::MathConstant:
        return Typed{sym::constant(s.value), Type::Real};
    case Symbol::Kind::BooleanLiteral:
        return Typed{sym::constant(s.value), Type::Boolean};
    case Symbol::Kind::Pin:
        break;
    }
    return Diagnostic{e.at, "terminal " + quoted(e.text) + " has no value"};
}

Result<Typed> ExpressionLowering::binary(const SyntaxExpr &e)
{
    Result<Typed> l = lower(*e.args[0]);
    if (!l)
        return l;
    Result<Typed> r = lower(*e.args[1]);
    if (!r)
        return r;
    const sym::Expr a = l->e, b = r->e;
    // The left type can stand for the result because checking lets arithmetic operands differ in
    // type only for '**', whose result has the type of its base.
    const Type t = l->type;
    const bool integer = t == Type::Integer;
    const std::string &op = e.text;
    if (op == "+")
        return Typed{sym::add(a, b), t};
    if (op == "-")
        return Typed{sym::sub(a, b), t};
    if (op == "*")
        return Typed{sym::mul(a, b), t};
    // Integer division drops the fraction toward zero: 7 / 2 gives trunc(3.5) = 3, and -7 divided
    // by 2 gives -3.
    if (op == "/")
        return Typed{integer ? sym::apply(sym::Kind::Trunc, sym::div(a, b)) : sym::div(a, b), t};
    if (op == "**") {
        // An integer exponent is repeated multiplication, left to right
        // (a negative one its reciprocal), as the language defines it.
        if (r->type == Type::Integer && b.is_constant() && std::fabs(b.value()) <= kMaxRepeatedPower) {
            const int n = static_cast<int>(std::fabs(b.value()));
            // The 1.0 survives only for exponent 0; otherwise the first pass replaces it with a.
            // For real x, x ** 3 becomes (x * x) * x and x ** (-2) becomes 1 / (x * x).
            sym::Expr product = sym::constant(1.0);
            for (int k = 0; k < n; ++k)
                product = k == 0 ? a : sym::mul(product, a);
            return Typed{b.value() < 0 ? sym::div(sym::constant(1.0), product) : product, t};
        }
        // Reached by real exponents, integer ones that are not constant, and those beyond the
        // limit: x ** 16 is still a product, x ** 17 is a pow.
        return Typed{sym::pow(a, b), t};
    }
    if (op == "mod" || op == "rem") {
        // a - b * q with q the quotient rounded down (mod) or toward zero (rem).
        const sym::Kind k = op == "mod" ? sym::Kind::Floor : sym::Kind::Trunc;
        // The two differ when the signs do: for a = -7 and b = 3, mod gives -7 - 3 * (-3) = 2 and
        // rem gives -7 - 3 * (-2) = -1.
        return Typed{sym::sub(a, sym::mul(b, sym::apply(k, sym::div(a, b)))), t};
    }
    static const std::pair<const char *, sym::Kind> relations[] = {
        {"=", sym::Kind::Eq}, {"/=", sym::Kind::Ne}, {"<", sym::Kind::Lt},    {"<=", sym::Kind::Le},
        {">", sym::Kind::Gt}, {">=", sym::Kind::Ge}, {"and", sym::Kind::And}, {"or", sym::Kind::Or}};
    for (const auto &[name, kind] : relations)
        if (op == name)
            return Typed{sym::apply(kind, a, b), Type::Boolean};
    return Diagnostic{e.at, "operator " + quoted(op) + " is not supported"};
}

Result<Typed> ExpressionLowering::call(const SyntaxExpr &e)
{
    std::vector<sym::Expr> args;
    for (const SyntaxPtr &a : e.args) {
        Result<Typed> t = lower(*a);
        if (!t)
            return t;
        args.push_back(t->e);
    }
    // Only the type changes, since integers and reals are both held as the same kind of symbolic
    // expression.
    if (e.text == "real")
        return Typed{args[0], Type::Real};
    if (e.text == "integer")
        return Typed{sym::apply(sym::Kind::Round, args[0]), Type::Integer};
    // The second argument is the base, so log(8.0, 2.0) is ln 8 / ln 2 = 3. This form and the
    // two-argument arctan must be caught before the table, which maps both names to one-operand
    // kinds.
    if (e.text == "log" && args.size() == 2)
        return Typed{sym::div(sym::apply(sym::Kind::Log, args[0]), sym::apply(sym::Kind::Log, args[1])), Type::Real};
    if (e.text == "arctan" && args.size() == 2)
        return Typed{sym::apply(sym::Kind::Atan2, args[0], args[1]), Type::Real};
    static const std::pair<const char *, sym::Kind> functions[] = {
        {"sqrt", sym::Kind::Sqrt},     {"exp", sym::Kind::Exp},       {"log", sym::Kind::Log},
        {"log10", sym::Kind::Log10},   {"log2", sym::Kind::Log2},     {"sin", sym::Kind::Sin},
        {"cos", sym::Kind::Cos},       {"tan", sym::Kind::Tan},       {"arcsin", sym::Kind::Asin},
        {"arccos", sym::Kind::Acos},   {"arctan", sym::Kind::Atan},   {"sinh", sym::Kind::Sinh},
        {"cosh", sym::Kind::Cosh},     {"tanh", sym::Kind::Tanh},     {"arcsinh", sym::Kind::Asinh},
        {"arccosh", sym::Kind::Acosh}, {"arctanh", sym::Kind::Atanh}, {"ceil", sym::Kind::Ceil},
        {"floor", sym::Kind::Floor},   {"round", sym::Kind::Round},   {"trunc", sym::Kind::Trunc},
        {"sign", sym::Kind::Sign},     {"realmax", sym::Kind::Max},   {"realmin", sym::Kind::Min}};
    // The number of arguments picks the form of apply(), so a wrong count would pass unnoticed
    // here; ExpressionTypes::call() has to refuse it.
    for (const auto &[name, kind] : functions)
        if (e.text == name)
            return Typed{args.size() == 1 ? sym::apply(kind, args[0]) : sym::apply(kind, args[0], args[1]), Type::Real};
    return Diagnostic{e.at, "unknown function " + quoted(e.text)};
}

} // namespace vhdl
