#include "netlist/behavioural_expression.h"

#include <cctype>
#include <cmath>
#include <map>

#include "netlist/lexer.h"
#include "netlist/spice_number.h"
#include "symbolic/kinds.h"

namespace ams {

namespace sy = symbolic;

namespace {

bool is_name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool is_name_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.' || c == '$' || c == '#';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Spellings of the deck that differ from the engine's names.
bool deck_function(const std::string &name, sy::Kind *kind)
{
    static const std::map<std::string, sy::Kind> aliases = {
        {"ln", sy::Kind::Log},      {"int", sy::Kind::Trunc},  {"nint", sy::Kind::Round},
        {"pow", sy::Kind::Pwr},     {"pwr", sy::Kind::Pwrs},   {"fabs", sy::Kind::Abs},
        {"arctan", sy::Kind::Atan},
    };
    if (auto it = aliases.find(name); it != aliases.end()) {
        *kind = it->second;
        return true;
    }
    return sy::function_kind(name, kind);
}

class Parser {
public:
    Parser(const ExpressionSource &source, BehaviouralNames &names, Behavioural &out)
        : src_(source), s_(source.text), names_(names), out_(out)
    {
    }

    Status run()
    {
        Expected<sy::Expr> e = ternary();
        if (!e)
            return e.error();
        skip();
        if (i_ < s_.size())
            return fault(i_, "unexpected text in the expression", s_.substr(i_));
        out_.value = *e;
        return ok_status();
    }

private:
    using Result = Expected<sy::Expr>;

    Error fault(size_t at, const std::string &message, const std::string &culprit) const
    {
        return error_at(src_.at(at), message, culprit);
    }
    void skip()
    {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_])))
            ++i_;
    }
    // Consumes `op` when it comes next (and is not the start of a longer
    // operator given in `not_before`).
    bool take(const char *op, const char *not_before = "")
    {
        skip();
        const size_t n = std::char_traits<char>::length(op);
        if (s_.compare(i_, n, op) != 0)
            return false;
        if (i_ + n < s_.size() && *not_before && std::char_traits<char>::find(not_before, std::char_traits<char>::length(not_before), s_[i_ + n]))
            return false;
        i_ += n;
        return true;
    }
    Error expected(const char *what)
    {
        skip();
        if (i_ >= s_.size())
            return fault(s_.empty() ? 0 : s_.size() - 1, std::string("expected ") + what + " at the end of the expression",
                         s_);
        return fault(i_, std::string("expected ") + what, s_.substr(i_, 12));
    }

    Result ternary()
    {
        Result c = logical_or();
        if (!c || !take("?"))
            return c;
        Result a = ternary();
        if (!a)
            return a;
        if (!take(":"))
            return expected("':' of the conditional");
        Result b = ternary();
        if (!b)
            return b;
        return sy::if_then_else(*c, *a, *b);
    }

    Result logical_or()
    {
        Result a = logical_and();
        while (a && take("||")) {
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
        while (a && take("&&")) {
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
            if (take("=="))
                k = sy::Kind::Eq;
            else if (take("!=") || take("<>"))
                k = sy::Kind::Ne;
            else if (take("<="))
                k = sy::Kind::Le;
            else if (take(">="))
                k = sy::Kind::Ge;
            else if (take("<"))
                k = sy::Kind::Lt;
            else if (take(">"))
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
            const bool plus = take("+");
            if (!plus && !take("-"))
                break;
            Result b = product();
            if (!b)
                return b;
            a = plus ? sy::add(*a, *b) : sy::sub(*a, *b);
        }
        return a;
    }

    Result product()
    {
        Result a = unary();
        while (a) {
            const bool times = take("*", "*");
            if (!times && !take("/"))
                break;
            Result b = unary();
            if (!b)
                return b;
            a = times ? sy::mul(*a, *b) : sy::div(*a, *b);
        }
        return a;
    }

    // Unary operators bind looser than a power: -2^2 is -4.
    Result unary()
    {
        if (take("-")) {
            Result a = unary();
            return a ? Result(sy::neg(*a)) : a;
        }
        if (take("+"))
            return unary();
        if (take("!", "=")) {
            Result a = unary();
            return a ? Result(sy::apply(sy::Kind::Not, *a)) : a;
        }
        return power();
    }

    Result power()
    {
        Result a = primary();
        while (a && (take("**") || take("^"))) {
            // The exponent may carry its own sign: 2^-1.
            const bool negative = take("-");
            if (!negative)
                take("+");
            Result b = primary();
            if (!b)
                return b;
            a = sy::apply(sy::Kind::Pwr, *a, negative ? sy::neg(*b) : *b);
        }
        return a;
    }

    Result primary()
    {
        skip();
        if (i_ >= s_.size())
            return expected("a value");
        const char c = s_[i_];
        if (c == '(') {
            ++i_;
            Result e = ternary();
            if (!e)
                return e;
            if (!take(")"))
                return expected("')'");
            return e;
        }
        if (is_digit(c) || (c == '.' && i_ + 1 < s_.size() && is_digit(s_[i_ + 1])))
            return number();
        if (is_name_start(c))
            return name();
        return fault(i_, "expected a value", s_.substr(i_, 12));
    }

    Result number()
    {
        const size_t begin = i_;
        while (i_ < s_.size() && (is_digit(s_[i_]) || s_[i_] == '.'))
            ++i_;
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            size_t j = i_ + 1;
            if (j < s_.size() && (s_[j] == '+' || s_[j] == '-'))
                ++j;
            if (j < s_.size() && is_digit(s_[j])) {
                while (j < s_.size() && is_digit(s_[j]))
                    ++j;
                i_ = j;
            }
        }
        while (i_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[i_])))
            ++i_;
        const std::string word = s_.substr(begin, i_ - begin);
        NumberFault why = NumberFault::NoDigits;
        std::optional<double> v = parse_spice_number(word, &why);
        if (!v)
            return fault(begin, std::string("invalid number (") + describe(why) + ")", word);
        return sy::constant(*v);
    }

    Result name()
    {
        const size_t begin = i_;
        while (i_ < s_.size() && is_name_char(s_[i_]))
            ++i_;
        const std::string written = s_.substr(begin, i_ - begin);
        const std::string lower = lower_case(written);
        skip();
        const bool call = i_ < s_.size() && s_[i_] == '(';
        if (call) {
            if (lower == "v")
                return voltage(begin);
            if (lower == "i")
                return current(begin);
            return function(lower, written, begin);
        }
        Expected<std::optional<double>> p = names_.parameter(lower, src_.at(begin));
        if (!p)
            return p.error();
        if (*p)
            return sy::constant(**p);
        if (lower == "time")
            return special(BehaviouralSignal::Kind::Time, "time", begin);
        if (lower == "temper")
            return special(BehaviouralSignal::Kind::Temperature, "temper", begin);
        if (lower == "pi")
            return sy::constant(3.14159265358979323846);
        return fault(begin, "unknown name in the expression (not a parameter, time or temper)", written);
    }

    // The variable of a signal, one per distinct signal.
    sy::Expr signal(BehaviouralSignal::Kind kind, const std::string &name, size_t at)
    {
        for (size_t k = 0; k < out_.signals.size(); ++k)
            if (out_.signals[k].kind == kind && out_.signals[k].name == name)
                return sy::variable(k, out_.signals[k].variable_name());
        out_.signals.push_back({kind, name, src_.at(at)});
        return sy::variable(out_.signals.size() - 1, out_.signals.back().variable_name());
    }

    Result special(BehaviouralSignal::Kind kind, const char *name, size_t at) { return signal(kind, name, at); }

    // The names inside V( ) or I( ), each with its offset.
    Expected<std::vector<std::pair<std::string, size_t>>> reference_list(size_t at, const char *what)
    {
        ++i_; // '('
        std::vector<std::pair<std::string, size_t>> refs;
        while (true) {
            skip();
            const size_t begin = i_;
            while (i_ < s_.size() && !std::isspace(static_cast<unsigned char>(s_[i_])) && s_[i_] != ',' &&
                   s_[i_] != ')' && s_[i_] != '(')
                ++i_;
            if (i_ == begin)
                return fault(at, std::string("expected ") + what, s_.substr(at, i_ - at + 1));
            refs.emplace_back(s_.substr(begin, i_ - begin), begin);
            skip();
            if (take(")"))
                return refs;
            if (!take(","))
                return fault(at, std::string("expected ") + what, s_.substr(at, i_ - at + 1));
        }
    }

    Result voltage(size_t at)
    {
        auto refs = reference_list(at, "V(node) or V(node,node)");
        if (!refs)
            return refs.error();
        if (refs->size() > 2)
            return fault(at, "V() takes one or two nodes", s_.substr(at, i_ - at));
        sy::Expr v[2];
        for (size_t k = 0; k < refs->size(); ++k) {
            const auto &[written, offset] = (*refs)[k];
            Expected<std::string> node = names_.node(written, src_.at(offset));
            if (!node)
                return node.error();
            v[k] = signal(BehaviouralSignal::Kind::Node, *node, offset);
        }
        return refs->size() == 1 ? v[0] : sy::sub(v[0], v[1]);
    }

    Result current(size_t at)
    {
        auto refs = reference_list(at, "I(element)");
        if (!refs)
            return refs.error();
        if (refs->size() != 1)
            return fault(at, "I() takes one element", s_.substr(at, i_ - at));
        const std::string element = names_.element((*refs)[0].first);
        return signal(BehaviouralSignal::Kind::Current, element, (*refs)[0].second);
    }

    Result function(const std::string &lower, const std::string &written, size_t at)
    {
        ++i_; // '('
        std::vector<sy::Expr> args;
        skip();
        if (!take(")")) {
            while (true) {
                Result a = ternary();
                if (!a)
                    return a;
                args.push_back(*a);
                if (take(")"))
                    break;
                if (!take(","))
                    return expected("',' or ')' in the argument list");
            }
        }
        if (lower == "table")
            return table(args, written, at);
        sy::Kind kind;
        if (!deck_function(lower, &kind))
            return fault(at, "unknown function", written);
        std::vector<sy::Expr> operands = args;
        auto made = sy::call(sy::kind_name(kind), operands);
        if (!made)
            return fault(at, made.failure().message, written);
        return *made;
    }

    // table(x, x1, y1, x2, y2, ...): the points must be constants.
    Result table(const std::vector<sy::Expr> &args, const std::string &written, size_t at)
    {
        if (args.size() < 3 || args.size() % 2 == 0)
            return fault(at, "table() takes an argument and pairs of points", written);
        std::vector<double> xs, ys;
        for (size_t k = 1; k < args.size(); ++k) {
            if (!args[k].is_constant())
                return fault(at, "the points of table() must be constants", written);
            (k % 2 ? xs : ys).push_back(args[k].value());
        }
        auto made = sy::make_table(args[0], std::move(xs), std::move(ys));
        if (!made)
            return fault(at, made.failure().message, written);
        return *made;
    }

    const ExpressionSource &src_;
    const std::string &s_;
    BehaviouralNames &names_;
    Behavioural &out_;
    size_t i_ = 0;
};

} // namespace

Status parse_behavioural(const ExpressionSource &source, BehaviouralNames &names, Behavioural &b)
{
    b.text = source.text;
    b.where = source.at(0);
    b.signals.clear();
    if (source.text.find_first_not_of(" \t") == std::string::npos)
        return error_at(source.at(0), "empty expression", source.text);
    return Parser(source, names, b).run();
}

} // namespace ams
