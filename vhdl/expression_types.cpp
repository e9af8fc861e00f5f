/*
 * Computes the type of a syntax tree from the leaves up and stops at the first broken rule.
 * check() hands operators to binary() and calls to call(), which come back to it for their
 * operands. Types are returned, not stored in the tree. What does last is the model's symbol
 * table: lookup() adds the package constants and boolean literals it meets, and ExpressionLowering
 * later relies on finding them there.
 */
#include "expression_types.h"

#include "ieee_packages.h"

namespace vhdl {

namespace {

std::string quoted(const std::string &s) { return "'" + s + "'"; }

} // namespace

Diagnostic type_mismatch(Location at, const std::string &what, Type got)
{
    std::string hint;
    if (got == Type::Integer)
        hint = "; convert with real(...)";
    return Diagnostic{at, "type mismatch: " + what + ", not " + type_name(got) + hint};
}

Result<Type> ExpressionTypes::check(const SyntaxExpr &e)
{
    using K = SyntaxExpr::Kind;
    switch (e.kind) {
    case K::Integer:
        return Type::Integer;
    case K::Real:
        return Type::Real;
    case K::Name: {
        Result<const Symbol *> s = lookup(e);
        // The two Result types do not convert into each other, so the diagnostic is taken out and
        // wrapped again.
        if (!s)
            return s.error();
        return symbol_type(*s.value(), e);
    }
    case K::Unary: {
        Result<Type> t = check(*e.args[0]);
        if (!t)
            return t;
        if (e.text == "not") {
            if (t.value() != Type::Boolean)
                return type_mismatch(e.at, "operator 'not' takes a boolean", t.value());
            return Type::Boolean;
        }
        // The operators left are '-', '+' and 'abs', which keep the type of their operand.
        if (t.value() == Type::Boolean)
            return type_mismatch(e.at, "operator " + quoted(e.text) + " takes a number", t.value());
        return t;
    }
    case K::Binary:
        return binary(e);
    case K::Call:
        return call(e);
    case K::Attribute: {
        Result<Type> t = check(*e.args[0]);
        if (!t)
            return t;
        // Only the type is tested here; whether the quantities inside may be differentiated is
        // decided in ExpressionLowering::dot().
        if (t.value() != Type::Real)
            return type_mismatch(e.at, "'dot takes a real quantity or expression", t.value());
        return Type::Real;
    }
    }
    return Type::Real;
}

// Finds a name among the declarations first, so a declared name hides a literal or package
// constant of the same spelling. The pointer refers to the entry in the model's table, which stays
// the owner.
Result<const Symbol *> ExpressionTypes::lookup(const SyntaxExpr &e)
{
    auto it = m_.symbols.find(e.text);
    if (it != m_.symbols.end())
        return &it->second;
    if (e.text == "true" || e.text == "false") {
        // The index means nothing for a literal; its truth value travels as 1.0 or 0.0, which
        // lowering turns into a constant.
        Symbol s{Symbol::Kind::BooleanLiteral, 0, e.text == "true" ? 1.0 : 0.0};
        return &m_.symbols.emplace(e.text, s).first->second;
    }
    if (const ConstantInfo *c = find_constant(e.text)) {
        // A constant is added only once its package is known to be in use, so a failed lookup
        // leaves the table as it was.
        if (!packages_.has(c->package))
            return Diagnostic{e.at, quoted(e.text) + " needs 'use ieee." + c->package + ".all;'"};
        Symbol s{Symbol::Kind::MathConstant, 0, c->value};
        return &m_.symbols.emplace(e.text, s).first->second;
    }
    return Diagnostic{e.at, "unknown name " + quoted(e.text)};
}

// The expression e serves only the pin's message; the type comes from the symbol, and for generics
// and constants from the model list that s.index points into.
Result<Type> ExpressionTypes::symbol_type(const Symbol &s, const SyntaxExpr &e)
{
    switch (s.kind) {
    case Symbol::Kind::Generic:
        return m_.generics[s.index].type;
    case Symbol::Kind::Pin:
        return Diagnostic{e.at, "terminal " + quoted(e.text) + " has no value; use a branch quantity"};
    case Symbol::Kind::Quantity:
        return Type::Real;
    case Symbol::Kind::Constant:
        return m_.constants[s.index].type;
    case Symbol::Kind::MathConstant:
        return Type::Real;
    case Symbol::Kind::BooleanLiteral:
        return Type::Boolean;
    }
    return Type::Real;
}

// Both operands are checked before the operator's own rule, so an error inside the left one is
// reported first. An operand of the wrong kind is reported at its own position, two numbers that
// do not match at the operator.
Result<Type> ExpressionTypes::binary(const SyntaxExpr &e)
{
    Result<Type> l = check(*e.args[0]);
    if (!l)
        return l;
    Result<Type> r = check(*e.args[1]);
    if (!r)
        return r;
    const Type a = l.value(), b = r.value();
    const std::string op = quoted(e.text);
    if (e.text == "and" || e.text == "or") {
        if (a != Type::Boolean)
            return type_mismatch(e.args[0]->at, "operator " + op + " takes booleans", a);
        if (b != Type::Boolean)
            return type_mismatch(e.args[1]->at, "operator " + op + " takes booleans", b);
        return Type::Boolean;
    }
    // Comparisons come through here as well, so even 'true = false' is refused.
    if (a == Type::Boolean)
        return type_mismatch(e.args[0]->at, "operator " + op + " takes numbers", a);
    if (b == Type::Boolean)
        return type_mismatch(e.args[1]->at, "operator " + op + " takes numbers", b);
    // Must precede the test for equal types, because a real base may take an integer exponent: 2.0
    // ** 3 is real, 2 ** 3 is integer, and 2 ** 0.5 is refused.
    if (e.text == "**") {
        if (a == Type::Integer && b != Type::Integer)
            return Diagnostic{e.args[1]->at,
                              "type mismatch: an integer raised to a real power; convert with real(...)"};
        return a;
    }
    if (a != b)
        return Diagnostic{e.at, std::string("type mismatch: operator ") + op + " between " + type_name(a) + " and " +
                                    type_name(b) + "; convert with real(...) or integer(...)"};
    static const std::set<std::string> relations = {"=", "/=", "<", "<=", ">", ">="};
    // Both types are equal by now, so the arithmetic operators can return either one.
    return relations.count(e.text) ? Type::Boolean : a;
}

Result<Type> ExpressionTypes::call(const SyntaxExpr &e)
{
    std::vector<Type> args;
    for (const SyntaxPtr &a : e.args) {
        Result<Type> t = check(*a);
        if (!t)
            return t;
        args.push_back(t.value());
    }
    // Conversions are settled before any table is searched, so they need no package and a
    // declaration cannot hide them. A value that already has the target type is accepted.
    if (e.text == "real" || e.text == "integer") {
        if (args.size() != 1)
            return Diagnostic{e.at, "conversion " + e.text + "(...) takes one value"};
        if (args[0] == Type::Boolean)
            return type_mismatch(e.args[0]->at, "conversion " + e.text + "(...) takes a number", args[0]);
        return e.text == "real" ? Type::Real : Type::Integer;
    }
    // Tested before the function table, so a declared name hides a function: with a quantity
    // called exp, 'exp(x)' is an error.
    if (m_.symbols.count(e.text))
        return Diagnostic{e.at, quoted(e.text) + " is not a function"};
    const FunctionInfo *f = find_math_function(e.text);
    if (!f)
        return Diagnostic{e.at, "unknown function " + quoted(e.text)};
    if (!packages_.has("math_real"))
        return Diagnostic{e.at, "function " + quoted(e.text) + " needs 'use ieee.math_real.all;'"};
    const int n = static_cast<int>(args.size());
    // Lowering indexes its arguments without counting them, so the range is enforced here. For a
    // function of one or two arguments the message reads 'takes 1 or 2 arguments, not 3'.
    if (n < f->min_args || n > f->max_args)
        return Diagnostic{e.at, "function " + quoted(e.text) + " takes " + std::to_string(f->min_args) +
                                    (f->max_args != f->min_args ? " or " + std::to_string(f->max_args) : "") +
                                    " argument" + (f->max_args > 1 ? "s" : "") + ", not " + std::to_string(n)};
    // Integers are not widened: sqrt(4) is refused, sqrt(4.0) passes.
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i] != Type::Real)
            return type_mismatch(e.args[i]->at, "function " + quoted(e.text) + " takes real arguments", args[i]);
    return Type::Real;
}

} // namespace vhdl
