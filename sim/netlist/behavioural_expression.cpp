/*
 * Parses the text of a behavioural source into a symbolic expression and the list of signals it
 * depends on. One class is a recursive descent parser with a method per precedence level; the
 * other gives names their meaning and builds variables, constants and calls. A call to a user
 * function starts a second parser on the function's body, with the arguments already parsed, and
 * adds its signals to the same list. Errors travel up as failed results, so parsing stops at the
 * first one.
 */
#include "netlist/behavioural_expression.h"

#include <cctype>
#include <cmath>
#include <map>

#include "netlist/expression_cursor.h"
#include "netlist/lexer.h"
#include "netlist/spice_number.h"
#include "symbolic/kinds.h"

namespace ams {

namespace sy = symbolic;

namespace {

using expression_text::Cursor;
using expression_text::is_digit;
using expression_text::is_name_start;

// Spellings of the deck that differ from the engine's names.
bool deck_function(const std::string &name, sy::Kind *kind)
{
    // The table is searched before the engine's own names, so its meaning wins where both know a
    // spelling: "pow" gives Pwr here, while "pwr" gives Pwrs.
    static const std::map<std::string, sy::Kind> aliases = {
        {"ln", sy::Kind::Log},   {"int", sy::Kind::Trunc}, {"nint", sy::Kind::Round},  {"pow", sy::Kind::Pwr},
        {"pwr", sy::Kind::Pwrs}, {"fabs", sy::Kind::Abs},  {"arctan", sy::Kind::Atan},
    };
    if (auto it = aliases.find(name); it != aliases.end()) {
        *kind = it->second;
        return true;
    }
    return sy::function_kind(name, kind);
}

// What the names of an expression mean: parameters, signals (one variable
// each), functions and tables.
// Arguments of the .func being expanded, by parameter name.
using Bindings = std::map<std::string, sy::Expr>;

// Resolves names for one parser. The cursor serves to place errors, the signals are collected in
// out_, and bound_ is null outside a function body.
class Meanings {
public:
    Meanings(const Cursor &cursor, BehaviouralNames &names, Behavioural &out, const Bindings *bound, size_t depth)
        : cursor_(cursor), names_(names), out_(out), bound_(bound), depth_(depth)
    {
    }

    // A name that is not a call: a .func argument, a parameter, time,
    // temper or pi.
    Expected<sy::Expr> value(const std::string &written, size_t at)
    {
        const std::string lower = lower_case(written);
        // The order of the lookups sets what hides what: a function argument hides a parameter,
        // and a parameter hides time, temper and pi.
        if (bound_)
            if (auto it = bound_->find(lower); it != bound_->end())
                return it->second;
        // Two levels of outcome: a failed lookup is an error, while a success without a value
        // means there is no such parameter and the search goes on.
        Expected<std::optional<double>> p = names_.parameter(lower, cursor_.at(at));
        if (!p)
            return p.error();
        if (*p)
            return sy::constant(**p);
        if (lower == "time")
            return signal(BehaviouralSignal::Kind::Time, "time", at);
        if (lower == "temper")
            return signal(BehaviouralSignal::Kind::Temperature, "temper", at);
        if (lower == "pi")
            return sy::constant(3.14159265358979323846);
        return cursor_.fault(at, "unknown name in the expression (not a parameter, time or temper)", written);
    }

    Expected<sy::Expr> voltage(const Cursor::References &refs, size_t at, size_t end)
    {
        if (refs.size() > 2)
            return cursor_.fault(at, "V() takes one or two nodes", cursor_.text(at, end));
        sy::Expr v[2];
        for (size_t k = 0; k < refs.size(); ++k) {
            const auto &[written, offset] = refs[k];
            Expected<std::string> node = names_.node(written, cursor_.at(offset));
            if (!node)
                return node.error();
            v[k] = signal(BehaviouralSignal::Kind::Node, *node, offset);
        }
        // V(a,b) is built as V(a) - V(b), so only single nodes ever become signals.
        return refs.size() == 1 ? v[0] : sy::sub(v[0], v[1]);
    }

    Expected<sy::Expr> current(const Cursor::References &refs, size_t at, size_t end)
    {
        if (refs.size() != 1)
            return cursor_.fault(at, "I() takes one element", cursor_.text(at, end));
        return signal(BehaviouralSignal::Kind::Current, names_.element(refs[0].first), refs[0].second);
    }

    Expected<sy::Expr> call(const std::string &written, const std::vector<sy::Expr> &args, size_t at)
    {
        // User functions come first, so a deck can redefine table() or a built-in function.
        const std::string lower = lower_case(written);
        if (const UserFunction *f = names_.function(lower))
            return expand(*f, args, written, at);
        if (lower == "table")
            return table(args, written, at);
        sy::Kind kind;
        if (!deck_function(lower, &kind))
            return cursor_.fault(at, "unknown function", written);
        // The engine builds the call and may refuse it; its message is then reported at the place
        // of the name in the deck.
        auto made = sy::call(sy::kind_name(kind), args);
        if (!made)
            return cursor_.fault(at, made.error().message, written);
        return *made;
    }

private:
    // A .func call: its body read with the arguments' expressions.
    Expected<sy::Expr> expand(const UserFunction &f, const std::vector<sy::Expr> &args, const std::string &written,
                              size_t at);

    // The variable of a signal, one per distinct signal.
    sy::Expr signal(BehaviouralSignal::Kind kind, const std::string &name, size_t at)
    {
        // The variable's number is its index in out_.signals, so entries must not be reordered or
        // removed once handed out. V(a)*V(a) yields one signal used twice, also when one of the
        // uses is inside a function body.
        for (size_t k = 0; k < out_.signals.size(); ++k)
            if (out_.signals[k].kind == kind && out_.signals[k].name == name)
                return sy::variable(k, out_.signals[k].variable_name());
        out_.signals.push_back({kind, name, cursor_.at(at)});
        return sy::variable(out_.signals.size() - 1, out_.signals.back().variable_name());
    }

    // table(x, x1, y1, x2, y2, ...): the points must be constants.
    Expected<sy::Expr> table(const std::vector<sy::Expr> &args, const std::string &written, size_t at)
    {
        // A valid count is odd: the argument plus whole pairs. In table(x, 0, 0, 1, 5) the odd
        // positions 1 and 3 give the xs 0 and 1, the even ones the ys 0 and 5.
        if (args.size() < 3 || args.size() % 2 == 0)
            return cursor_.fault(at, "table() takes an argument and pairs of points", written);
        std::vector<double> xs, ys;
        for (size_t k = 1; k < args.size(); ++k) {
            if (!args[k].is_constant())
                return cursor_.fault(at, "the points of table() must be constants", written);
            (k % 2 ? xs : ys).push_back(args[k].value());
        }
        auto made = sy::make_table(args[0], std::move(xs), std::move(ys));
        if (!made)
            return cursor_.fault(at, made.error().message, written);
        return *made;
    }

    const Cursor &cursor_;
    BehaviouralNames &names_;
    Behavioural &out_;
    const Bindings *bound_;
    size_t depth_;
};

// The grammar, loosest operator first.
class Parser {
public:
    Parser(const ExpressionSource &source, BehaviouralNames &names, Behavioural &out, const Bindings *bound = nullptr,
           size_t depth = 0)
        : c_(source), meanings_(c_, names, out, bound, depth)
    {
    }

    // The whole text as one expression.
    Expected<sy::Expr> whole()
    {
        Expected<sy::Expr> e = ternary();
        if (!e)
            return e;
        // The grammar stops at the first thing it cannot continue with, so text left over, as in
        // "1 2", has to be refused here.
        if (!c_.at_end())
            return c_.fault(c_.pos(), "unexpected text in the expression", c_.text(c_.pos(), c_.source().text.size()));
        return e;
    }

private:
    using Result = Expected<sy::Expr>;

    // Both branches call this method again, so conditionals nest to the right: a ? b : c ? d : e
    // reads as a ? b : (c ? d : e).
    Result ternary()
    {
        Result c = logical_or();
        if (!c || !c_.take("?"))
            return c;
        Result a = ternary();
        if (!a)
            return a;
        if (!c_.take(":"))
            return c_.expected("':' of the conditional");
        Result b = ternary();
        if (!b)
            return b;
        return sy::if_then_else(*c, *a, *b);
    }

    Result logical_or()
    {
        Result a = logical_and();
        // The binary levels share this shape: a loop that folds to the left, and a failed left
        // side that ends the loop and is returned as the error.
        while (a && c_.take("||")) {
            Result b = logical_and();
            if (!b)
                return b;
            a = sy::apply(sy::Kind::Or, *a, *b);
        }
        return a;
    }

    Result logical_and()
    {
        Result a = comparison();
        while (a && c_.take("&&")) {
            Result b = comparison();
            if (!b)
                return b;
            a = sy::apply(sy::Kind::And, *a, *b);
        }
        return a;
    }

    Result comparison()
    {
        Result a = sum();
        while (a) {
            sy::Kind k;
            // The two-character operators are tried before "<" and ">", or "<=" would be read as
            // "<" with a stray "=" behind it. All comparisons share one level, so 1 < 2 == 1 reads
            // as (1 < 2) == 1.
            if (c_.take("=="))
                k = sy::Kind::Eq;
            else if (c_.take("!=") || c_.take("<>"))
                k = sy::Kind::Ne;
            else if (c_.take("<="))
                k = sy::Kind::Le;
            else if (c_.take(">="))
                k = sy::Kind::Ge;
            else if (c_.take("<"))
                k = sy::Kind::Lt;
            else if (c_.take(">"))
                k = sy::Kind::Gt;
            else
                break;
            Result b = sum();
            if (!b)
                return b;
            a = sy::apply(k, *a, *b);
        }
        return a;
    }

    Result sum()
    {
        Result a = product();
        while (a) {
            const bool plus = c_.take("+");
            if (!plus && !c_.take("-"))
                break;
            Result b = product();
            if (!b)
                return b;
            // Folding to the left makes 5 - 2 - 1 equal 2; a recursive right side would give 4.
            a = plus ? sy::add(*a, *b) : sy::sub(*a, *b);
        }
        return a;
    }

    Result product()
    {
        Result a = unary();
        while (a) {
            sy::Kind k;
            if (c_.take("*", "*"))
                k = sy::Kind::Mul;
            else if (c_.take("/"))
                k = sy::Kind::Div;
            else if (c_.take("%"))
                k = sy::Kind::Fmod;
            else
                break;
            Result b = unary();
            if (!b)
                return b;
            a = sy::apply(k, *a, *b);
        }
        return a;
    }

    // Unary operators bind looser than a power: -2^2 is -4.
    Result unary()
    {
        if (c_.take("-")) {
            // Calling itself lets signs repeat, as in --2, before power() takes the operand.
            Result a = unary();
            return a ? Result(sy::neg(*a)) : a;
        }
        if (c_.take("+"))
            return unary();
        if (c_.take("!", "=")) {
            Result a = unary();
            return a ? Result(sy::apply(sy::Kind::Not, *a)) : a;
        }
        return power();
    }

    Result power()
    {
        Result a = primary();
        // Powers fold to the left as well: 2^3^2 is (2^3)^2 = 64. The sign belongs to its own
        // exponent only, so 2^-1^2 is (2^-1)^2 = 0.25.
        while (a && (c_.take("**") || c_.take("^"))) {
            // The exponent may carry its own sign: 2^-1.
            const bool negative = c_.take("-");
            if (!negative)
                c_.take("+");
            Result b = primary();
            if (!b)
                return b;
            a = sy::apply(sy::Kind::Pwr, *a, negative ? sy::neg(*b) : *b);
        }
        return a;
    }

    Result primary()
    {
        const char c = c_.peek();
        if (c == '\0')
            return c_.expected("a value");
        if (c_.take("(")) {
            // Parentheses start again at the loosest level, so any expression may stand inside
            // them.
            Result e = ternary();
            if (!e)
                return e;
            if (!c_.take(")"))
                return c_.expected("')'");
            return e;
        }
        // A point begins a number only when a digit follows it.
        if (is_digit(c) || (c == '.' && is_digit(c_.peek_next())))
            return number();
        if (is_name_start(c))
            return name();
        return c_.expected("a value");
    }

    Result number()
    {
        const size_t begin = c_.pos();
        const std::string word = c_.number_word();
        NumberFault why = NumberFault::NoDigits;
        std::optional<double> v = parse_spice_number(word, &why);
        if (!v)
            return c_.fault(begin, std::string("invalid number (") + describe(why) + ")", word);
        return sy::constant(*v);
    }

    Result name()
    {
        const size_t begin = c_.pos();
        const std::string written = c_.name_word();
        // The parenthesis alone tells a call from a value, so v or i without one is looked up like
        // any other name.
        if (c_.peek() != '(')
            return meanings_.value(written, begin);
        const std::string lower = lower_case(written);
        // These two are handled before the general call because their arguments are node and
        // element names, not expressions. A user function named v or i is therefore never called.
        if (lower == "v" || lower == "i") {
            auto refs = c_.references(begin, lower == "v" ? "V(node) or V(node,node)" : "I(element)");
            if (!refs)
                return refs.error();
            return lower == "v" ? meanings_.voltage(*refs, begin, c_.pos()) : meanings_.current(*refs, begin, c_.pos());
        }
        c_.take("(");
        std::vector<sy::Expr> args;
        // An empty list is accepted here; whether the function allows it is checked when the call
        // is built.
        if (!c_.take(")")) {
            while (true) {
                Result a = ternary();
                if (!a)
                    return a;
                args.push_back(*a);
                if (c_.take(")"))
                    break;
                if (!c_.take(","))
                    return c_.expected("',' or ')' in the argument list");
            }
        }
        return meanings_.call(written, args, begin);
    }

    // The order of these members matters: meanings_ keeps a reference to c_, which must be
    // constructed first.
    Cursor c_;
    Meanings meanings_;
};

Expected<sy::Expr> Meanings::expand(const UserFunction &f, const std::vector<sy::Expr> &args,
                                    const std::string &written, size_t at)
{
    // Arguments are matched by position, so the counts must agree before the loop below indexes
    // the parameters.
    if (f.params.size() != args.size())
        return cursor_.fault(at,
                             "function " + f.name + " takes " + std::to_string(f.params.size()) + " argument" +
                                 (f.params.size() == 1 ? "" : "s") + ", got " + std::to_string(args.size()),
                             written);
    // A function that calls itself would never end.
    constexpr size_t kMaxDepth = 100;
    // The outermost parser has depth 0 and each body one more, so the hundredth nested body is
    // still read and the next is refused.
    if (depth_ >= kMaxDepth)
        return cursor_.fault(at, "function calls nest deeper than " + std::to_string(kMaxDepth) + " levels", written);
    Bindings bound;
    // Whole expressions are bound, not text: a body of x*2 called with 1+2 gives 6, not 5. The
    // keys must be in lower case, because value() looks names up that way.
    for (size_t k = 0; k < args.size(); ++k)
        bound[f.params[k]] = args[k];
    // The body sees only its own arguments, not those of a function that calls it. bound is used
    // by address and lives until the body has been read.
    return Parser(f.body, names_, out_, &bound, depth_ + 1).whole();
}

} // namespace

// The signal list is emptied first because parsing only appends to it. On failure b.value keeps
// what it held, while the text, the place and any signals met so far have already been replaced.
Status parse_behavioural(const ExpressionSource &source, BehaviouralNames &names, Behavioural &b)
{
    b.text = source.text;
    b.where = source.at(0);
    b.signals.clear();
    if (source.text.find_first_not_of(" \t") == std::string::npos)
        return error_at(source.at(0), "empty expression", source.text);
    Expected<sy::Expr> e = Parser(source, names, b).whole();
    if (!e)
        return e.error();
    b.value = *e;
    return ok_status();
}

} // namespace ams
