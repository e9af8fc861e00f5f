/*
 * Parses expressions by recursive descent, one method per precedence level, each calling the next
 * tighter one and primary() returning to expression() for parentheses and call arguments. Tokens
 * are read in place from the inherited cursor, so a method leaves it on the first token it did not
 * use. Null means an error has been set, and callers pass it up at once. Nodes go through make(),
 * except number literals, which primary() fills in itself.
 */
#include "expression_parser.h"

namespace vhdl {

// Builds a node one level deeper than its deepest child. A long chain such as a + b + c deepens
// the tree in a loop, without nesting calls to expression(), so the limit is needed here too:
// later passes recurse over the tree. The children must not be null, as their depth is read.
SyntaxPtr ExpressionParser::make(SyntaxExpr::Kind kind, Location at, std::string text, std::vector<SyntaxPtr> args)
{
    auto e = std::make_shared<SyntaxExpr>();
    e->kind = kind;
    e->at = at;
    e->text = std::move(text);
    e->args = std::move(args);
    for (const SyntaxPtr &a : e->args)
        e->depth = std::max(e->depth, a->depth + 1);
    if (e->depth > kMaxDepth) {
        set_error(at, "expression nested too deeply (more than " + std::to_string(kMaxDepth) + " levels)");
        return nullptr;
    }
    return e;
}

bool ExpressionParser::logical_op() const
{
    // The unsupported operators are listed too, so that expression() stops at them with a message
    // of its own instead of leaving them to the caller as stray tokens.
    return word("and") || word("or") || word("nand") || word("nor") || word("xor") || word("xnor");
}

SyntaxPtr ExpressionParser::expression()
{
    // Parentheses and call arguments re-enter here, so this guard bounds the parser's own
    // recursion.
    Nesting nest(*this);
    if (nest.too_deep())
        return nullptr;
    SyntaxPtr left = relation();
    if (!left)
        return nullptr;
    std::string op;
    while (logical_op()) {
        const Token t = cur();
        if (t.text != "and" && t.text != "or") {
            set_error(t.at, "operator " + quoted(t.text) + " is not supported");
            return nullptr;
        }
        // op remembers the operator of this level. 'a and b and c' groups from the left, while 'a
        // and b or c' stops at 'or'. A parenthesized part has its own call and its own op, so 'a
        // and (b or c)' passes.
        if (!op.empty() && op != t.text) {
            set_error(t.at, "mixing 'and' and 'or' needs parentheses");
            return nullptr;
        }
        op = t.text;
        next();
        SyntaxPtr right = relation();
        if (!right)
            return nullptr;
        left = make(SyntaxExpr::Kind::Binary, t.at, op, {left, right});
        if (!left)
            return nullptr;
    }
    return left;
}

// Takes at most one relational operator: in 'a < b < c' the second '<' is left unread for the
// caller.
SyntaxPtr ExpressionParser::relation()
{
    SyntaxPtr left = simple();
    if (!left)
        return nullptr;
    static const char *const ops[] = {"=", "/=", "<", "<=", ">", ">="};
    for (const char *op : ops)
        if (symbol(op)) {
            // Copied before next() moves on, because the node is placed at its operator.
            const Token t = cur();
            next();
            SyntaxPtr right = simple();
            if (!right)
                return nullptr;
            return make(SyntaxExpr::Kind::Binary, t.at, op, {left, right});
        }
    return left;
}

// A sign is accepted only in front of the first term and covers that whole term: '-a * b + c' is
// (-(a * b)) + c, and 'a * -b' fails in primary().
SyntaxPtr ExpressionParser::simple()
{
    SyntaxPtr left;
    if (symbol("-") || symbol("+")) {
        const Token t = cur();
        next();
        SyntaxPtr operand = term();
        if (!operand)
            return nullptr;
        left = make(SyntaxExpr::Kind::Unary, t.at, t.text, {operand});
        if (!left)
            return nullptr;
    } else if (!(left = term()))
        return nullptr;
    while (symbol("+") || symbol("-") || symbol("&")) {
        const Token t = cur();
        if (t.text == "&") {
            set_error(t.at, "operator '&' is not supported");
            return nullptr;
        }
        next();
        SyntaxPtr right = term();
        if (!right)
            return nullptr;
        left = make(SyntaxExpr::Kind::Binary, t.at, t.text, {left, right});
        if (!left)
            return nullptr;
    }
    return left;
}

// Groups from the left, so 'a / b * c' is (a / b) * c.
SyntaxPtr ExpressionParser::term()
{
    SyntaxPtr left = factor();
    if (!left)
        return nullptr;
    while (symbol("*") || symbol("/") || word("mod") || word("rem")) {
        const Token t = cur();
        next();
        SyntaxPtr right = factor();
        if (!right)
            return nullptr;
        left = make(SyntaxExpr::Kind::Binary, t.at, t.text, {left, right});
        if (!left)
            return nullptr;
    }
    return left;
}

// Operands are primaries, so a negative exponent needs parentheses, as in 'x ** (-2)', and 'a ** b
// ** c' leaves the second '**' unread.
SyntaxPtr ExpressionParser::factor()
{
    if (word("abs") || word("not")) {
        const Token t = cur();
        next();
        SyntaxPtr operand = primary();
        return operand ? make(SyntaxExpr::Kind::Unary, t.at, t.text, {operand}) : nullptr;
    }
    SyntaxPtr base = primary();
    if (!base)
        return nullptr;
    if (symbol("**")) {
        const Token t = cur();
        next();
        SyntaxPtr exponent = primary();
        return exponent ? make(SyntaxExpr::Kind::Binary, t.at, "**", {base, exponent}) : nullptr;
    }
    return base;
}

// Accepts a null prefix and returns it unchanged, so primary() can pass the result of make()
// without testing it.
SyntaxPtr ExpressionParser::attributes(SyntaxPtr prefix)
{
    while (prefix && cur().kind == Tok::Tick) {
        next();
        if (cur().kind != Tok::Identifier) {
            error_here("expected an attribute name");
            return nullptr;
        }
        const Token t = cur();
        if (t.text != "dot") {
            set_error(t.at, "attribute '" + t.text + " is not supported");
            return nullptr;
        }
        next();
        prefix = make(SyntaxExpr::Kind::Attribute, t.at, t.text, {prefix});
    }
    return prefix;
}

SyntaxPtr ExpressionParser::primary()
{
    const Token t = cur();
    if (t.kind == Tok::Integer || t.kind == Tok::Real) {
        next();
        // make() takes no numeric value, so the literal is filled in directly. It also returns
        // without attributes(), so a tick after a bare number is not read here.
        auto e = std::make_shared<SyntaxExpr>();
        e->kind = t.kind == Tok::Integer ? SyntaxExpr::Kind::Integer : SyntaxExpr::Kind::Real;
        e->at = t.at;
        e->text = t.text;
        e->number = t.number;
        return e;
    }
    if (accept("(")) {
        SyntaxPtr inner = expression();
        if (!inner || !expect(")"))
            return nullptr;
        // No node records the parentheses; the shape of the tree keeps the grouping.
        return attributes(inner);
    }
    if (t.kind == Tok::Identifier && !is_reserved(t)) {
        next();
        if (accept("(")) {
            std::vector<SyntaxPtr> args;
            // The loop body runs before any test for ')', so an empty list 'f()' is an error.
            do {
                SyntaxPtr a = expression();
                if (!a)
                    return nullptr;
                // In 'f(x => 1.0)' the x has already parsed as an ordinary name, so the arrow can
                // only be noticed after it.
                if (symbol("=>")) {
                    set_error(cur().at, "named association is not supported");
                    return nullptr;
                }
                args.push_back(a);
            } while (accept(","));
            if (!expect(")"))
                return nullptr;
            return attributes(make(SyntaxExpr::Kind::Call, t.at, t.text, std::move(args)));
        }
        return attributes(make(SyntaxExpr::Kind::Name, t.at, t.text));
    }
    if (t.kind == Tok::String) {
        set_error(t.at, "string values are not supported here");
        return nullptr;
    }
    error_here("expected an expression");
    return nullptr;
}

} // namespace vhdl
