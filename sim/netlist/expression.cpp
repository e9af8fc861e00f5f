/*
 * Computes the value of a SPICE expression by rewriting it for muparser. evaluate() scans the text
 * once, printing each number in plain form and replacing each parameter and each deck-function
 * result with a variable _p0, _p1 and so on, then hands the rewritten text to the shared parser_.
 * Arguments of deck functions go through call(), which runs evaluate() on each piece, so the two
 * recurse into each other. define() fills both the parser and functions_, the table evaluate()
 * checks names against. Faults are raised through the caller's context at offsets of the original
 * text.
 */
#include "netlist/expression.h"

#include <muParser.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "common/names.h"
#include "netlist/spice_number.h"

namespace ams {

namespace {

// The void pointer is the user data given to muparser in define(): the address of a std::function
// held in one of the deques. The cast must name the same type as the deque it came from.
double call1(void *f, double a) { return (*static_cast<ExpressionEvaluator::Function1 *>(f))(a); }
double call2(void *f, double a, double b) { return (*static_cast<ExpressionEvaluator::Function2 *>(f))(a, b); }
double call3(void *f, double a, double b, double c)
{
    return (*static_cast<ExpressionEvaluator::Function3 *>(f))(a, b, c);
}

double power(double a, double b) { return std::pow(a, b); }
// The result takes the sign of a, so -7 % 3 is -1; a zero divisor gives NaN, which evaluate()
// refuses if it reaches the result.
double modulo(double a, double b) { return std::fmod(a, b); }
double logical_not(double a) { return a == 0.0 ? 1.0 : 0.0; }

bool is_alpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// A dot is not a name character here, unlike in the Cursor of behavioural expressions.
bool is_name_char(char c) { return is_alpha(c) || is_digit(c) || c == '_'; }

// muparser's error codes as a user would read them.
std::string parser_message(const mu::ParserError &e)
{
    // muparser sees the rewritten text with its _p0 variables, so the wording is chosen from the
    // error code alone; evaluate() supplies the position and the original text.
    switch (e.GetCode()) {
    case mu::ecUNEXPECTED_EOF:
        return "unexpected end of the expression";
    case mu::ecMISSING_PARENS:
        return "missing ')' in the expression";
    case mu::ecUNEXPECTED_PARENS:
        return "unexpected parenthesis in the expression";
    case mu::ecTOO_MANY_PARAMS:
        return "too many arguments to a function";
    case mu::ecTOO_FEW_PARAMS:
        return "too few arguments to a function";
    case mu::ecMISPLACED_COLON:
    case mu::ecMISSING_ELSE_CLAUSE:
    case mu::ecUNEXPECTED_CONDITIONAL:
        return "incomplete ?: in the expression";
    default:
        return "syntax error in the expression";
    }
}

// A context for a part of a larger text: offsets shifted to the whole's.
class ShiftedContext : public ExpressionContext {
public:
    // Holds a reference, so `whole` must outlive it. Shifts add up when calls nest: an argument
    // starting at 11 reports its own offset 3 as 14, and an enclosing ShiftedContext adds its
    // shift in turn.
    ShiftedContext(ExpressionContext &whole, size_t shift) : whole_(whole), shift_(shift) {}
    bool has_parameter(const std::string &name) override { return whole_.has_parameter(name); }
    Expected<double> parameter(const std::string &name, size_t offset) override
    {
        return whole_.parameter(name, offset + shift_);
    }
    Error fault(size_t offset, const std::string &message, const std::string &culprit) override
    {
        return whole_.fault(offset + shift_, message, culprit);
    }
    bool has_function(const std::string &name) override { return whole_.has_function(name); }
    Expected<double> call_function(const std::string &name, const std::vector<double> &args, size_t offset) override
    {
        return whole_.call_function(name, args, offset + shift_);
    }

private:
    ExpressionContext &whole_;
    size_t shift_;
};

} // namespace

Expected<double> ExpressionEvaluator::call(const std::string &text, const std::string &name, size_t start, size_t open,
                                           size_t &i, ExpressionContext &context) const
{
    std::vector<double> args;
    // depth counts parentheses opened inside the current argument, so only commas outside them
    // separate. In f(max(1,2),3) the arguments are "max(1,2)" from offset 2 and "3" from offset
    // 11, and i ends at 13.
    size_t depth = 0, from = open + 1;
    for (size_t k = open + 1; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '(') {
            ++depth;
            continue;
        }
        if ((c == ',' || c == ')') && depth == 0) {
            const std::string arg = text.substr(from, k - from);
            // f() and f( ) are calls without arguments. A blank piece anywhere else, as in f(1,),
            // goes to evaluate() and fails there as an empty expression.
            if (c == ')' && args.empty() && arg.find_first_not_of(" \t") == std::string::npos) {
                i = k + 1;
                return context.call_function(name, args, start);
            }
            ShiftedContext part(context, from);
            Expected<double> v = evaluate(arg, part);
            if (!v)
                return v;
            args.push_back(*v);
            from = k + 1;
            if (c == ')') {
                i = k + 1;
                return context.call_function(name, args, start);
            }
            continue;
        }
        // A ')' at depth 0 has already returned above, so the unsigned count cannot drop below
        // zero.
        if (c == ')')
            --depth;
    }
    return context.fault(open, "missing ')' in the expression", text.substr(start));
}

ExpressionEvaluator::ExpressionEvaluator() : parser_(std::make_unique<mu::Parser>())
{
    // Left-associative, so 2**3**2 is (2**3)**2 = 64, not 512.
    parser_->DefineOprt("**", power, mu::prPOW, mu::oaLEFT);
    parser_->DefineOprt("%", modulo, mu::prMUL_DIV, mu::oaLEFT);
    parser_->DefineInfixOprt("!", logical_not);
    using F1 = double (*)(double);
    // The F1 type selects the double overload of each std function. Truncation makes int(-2.7)
    // equal -2, where floor gives -3.
    const std::pair<const char *, F1> unary[] = {
        {"sqrt", std::sqrt},   {"exp", std::exp},   {"ln", std::log},    {"log", std::log},   {"log10", std::log10},
        {"sin", std::sin},     {"cos", std::cos},   {"tan", std::tan},   {"asin", std::asin}, {"acos", std::acos},
        {"atan", std::atan},   {"sinh", std::sinh}, {"cosh", std::cosh}, {"tanh", std::tanh}, {"abs", std::fabs},
        {"floor", std::floor}, {"ceil", std::ceil}, {"int", std::trunc},
    };
    for (const auto &[name, f] : unary)
        define(name, Function1(f));
    define("pow", Function2(power));
    // Replaces muparser's own min, which takes any number of arguments, with one of exactly two.
    // fmin and fmax return the other operand when one is NaN.
    define("min", Function2([](double a, double b) { return std::fmin(a, b); }));
    define("max", Function2([](double a, double b) { return std::fmax(a, b); }));
}

// Defined here because the header only declares mu::Parser, and unique_ptr needs the complete type
// to delete it.
ExpressionEvaluator::~ExpressionEvaluator() = default;

const char *const ExpressionEvaluator::kNotFinite =
    "the expression's value is not finite (division by zero or overflow)";

void ExpressionEvaluator::define(const std::string &name, Function1 f)
{
    // A deque keeps its elements in place when it grows; a vector would move them and leave
    // muparser with dangling pointers. Redefining a name adds another element and repoints the
    // table and the parser, while the old callable stays stored.
    functions1_.push_back(std::move(f));
    functions_[name] = Function{1, &functions1_.back()};
    parser_->DefineFunUserData(name, call1, &functions1_.back(), false);
}

void ExpressionEvaluator::define(const std::string &name, Function2 f)
{
    functions2_.push_back(std::move(f));
    // One table serves all arities, so a definition with another argument count replaces the
    // earlier one instead of overloading it.
    functions_[name] = Function{2, &functions2_.back()};
    parser_->DefineFunUserData(name, call2, &functions2_.back(), false);
}

void ExpressionEvaluator::define(const std::string &name, Function3 f)
{
    functions3_.push_back(std::move(f));
    functions_[name] = Function{3, &functions3_.back()};
    parser_->DefineFunUserData(name, call3, &functions3_.back(), false);
}

Expected<double> ExpressionEvaluator::evaluate(const std::string &text, ExpressionContext &context) const
{
    // The text muparser reads, and for each of its characters the offset in
    // `text` it came from, so that muparser's positions map back.
    std::string out;
    std::vector<size_t> origin;
    std::vector<double> values;
    // Two operands in a row go out apart, so that "1 2" stays two numbers
    // for muparser to refuse. (muparser wants no blank before a call's '('.)
    bool last_operand = false;
    // Every character of s gets the same origin. "2 * rl" becomes "2*_p0" with origins 0, 2, 4, 4,
    // 4, so a fault anywhere in _p0 points at rl.
    auto emit = [&](const std::string &s, size_t from, bool operand = false) {
        if (operand && last_operand) {
            out += ' ';
            origin.push_back(from);
        }
        last_operand = operand;
        out += s;
        origin.insert(origin.end(), s.size(), from);
    };
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        const size_t start = i;
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (is_digit(c) || (c == '.' && i + 1 < n && is_digit(text[i + 1]))) {
            while (i < n && (is_digit(text[i]) || text[i] == '.'))
                ++i;
            // An 'e' is an exponent only when digits follow, with or without a sign; otherwise it
            // is left to the suffix letters. In 1e-12 the jump of two passes "e-", in 1e5 it
            // passes "e5".
            if (i + 1 < n && (text[i] == 'e' || text[i] == 'E') &&
                (is_digit(text[i + 1]) ||
                 ((text[i + 1] == '+' || text[i + 1] == '-') && i + 2 < n && is_digit(text[i + 2]))))
                for (i += 2; i < n && is_digit(text[i]);)
                    ++i;
            while (i < n && is_alpha(text[i]))
                ++i;
            while (i < n && (is_name_char(text[i]) || text[i] == '.'))
                ++i; // taken in so the fault shows the whole token
            const std::string token = text.substr(start, i - start);
            std::optional<double> v = parse_spice_number(token);
            if (!v)
                return context.fault(start, "invalid number in the expression", token);
            char buf[32];
            // 17 significant digits bring back exactly the same double when muparser reads the
            // number again.
            std::snprintf(buf, sizeof buf, "%.17g", *v);
            emit(buf, start, true);
            continue;
        }
        if (is_alpha(c) || c == '_') {
            while (i < n && is_name_char(text[i]))
                ++i;
            const std::string name = lower_case(text.substr(start, i - start));
            // Looks past blanks without moving i, so that for a built-in function the '(' is
            // emitted on the next turn, directly behind the name.
            size_t next = i;
            while (next < n && std::isspace(static_cast<unsigned char>(text[next])))
                ++next;
            if (next < n && text[next] == '(') {
                // Deck functions are asked first and so hide built-ins of the same name. call()
                // has already moved i behind the closing parenthesis.
                if (context.has_function(name)) {
                    Expected<double> v = call(text, name, start, next, i, context);
                    if (!v)
                        return v;
                    values.push_back(*v);
                    emit("_p" + std::to_string(values.size() - 1), start, true);
                    continue;
                }
                // Also keeps out functions muparser brings along itself, such as sum, that are not
                // in the table.
                if (!functions_.count(name))
                    return context.fault(start, "unknown function", name);
                emit(name, start);
                continue;
            }
            double value = 0.0;
            if (name == "pi" && !context.has_parameter(name)) {
                value = M_PI;
            } else {
                Expected<double> p = context.parameter(name, start);
                if (!p)
                    return p.error();
                value = *p;
            }
            // A variable keeps the value whole: with a = -2, a**2 squares -2, whereas printed
            // digits would give -2**2 and let the minus group differently. Each use takes its own
            // slot, so r*r becomes _p0*_p1.
            values.push_back(value);
            emit("_p" + std::to_string(values.size() - 1), start, true);
            continue;
        }
        // The first match wins, so a longer operator must stand before its own prefix: "**" before
        // "*", "<=" before "<", "!=" before "!".
        static const char *const operators[] = {"**", "==", "!=", "<=", ">=", "&&", "||", "^", "%", "!", "<",
                                                ">",  "?",  ":",  "+",  "-",  "*",  "/",  "(", ")", ","};
        const char *matched = nullptr;
        for (const char *op : operators)
            if (text.compare(i, std::char_traits<char>::length(op), op) == 0) {
                matched = op;
                break;
            }
        if (!matched)
            return context.fault(start, "unexpected character in the expression", std::string(1, c));
        // muparser's built-in ^ groups from the right, so it is spelled as the left-associative **
        // instead.
        emit(std::string(matched) == "^" ? "**" : matched, start);
        i += std::char_traits<char>::length(matched);
    }

    if (out.empty())
        return context.fault(0, "empty expression", text);
    double result = 0.0;
    try {
        // Must come after the whole scan: a context may call evaluate() on this same object, and
        // that inner run replaces the parser's variables and expression.
        parser_->ClearVar();
        // The parser stores these addresses, so values must not grow between here and Eval().
        for (size_t k = 0; k < values.size(); ++k)
            parser_->DefineVar("_p" + std::to_string(k), &values[k]);
        parser_->SetExpr(out);
        result = parser_->Eval();
    } catch (const mu::ParserError &e) {
        const size_t pos = static_cast<size_t>(e.GetPos());
        // A position at or past the end of the rewritten text, as when an operand is missing,
        // falls back to the origin of its last character.
        const size_t at = origin.empty() ? 0 : pos < origin.size() ? origin[pos] : origin.back();
        return context.fault(at, parser_message(e), text);
    }
    if (!std::isfinite(result))
        return context.fault(0, kNotFinite, text);
    return result;
}

} // namespace ams
