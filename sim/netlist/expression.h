// Arithmetic expressions as SPICE decks write them in {braces} and .param
// values: numbers with scale suffixes (2k, 10uF), parameter names, + - * /
// % and ** (or ^, both left-associative, as ngspice groups them), unary - +
// !, comparisons, && ||, the ternary c ? a : b and a table of functions that
// callers can extend. Parsing and evaluation are done by muparser; this unit
// translates the SPICE spelling and resolves the names.
#ifndef AMS_SIM_NETLIST_EXPRESSION_H
#define AMS_SIM_NETLIST_EXPRESSION_H

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/expected.h"

namespace mu {
class Parser;
}

namespace ams {

// What an expression refers to, supplied by the one who evaluates it.
class ExpressionContext {
public:
    virtual ~ExpressionContext() = default;
    // Whether `name` (lower-cased) is a parameter here; a parameter hides a
    // built-in constant of the same name.
    virtual bool has_parameter(const std::string &name) = 0;
    // The value of a parameter named at `offset` in the expression text
    // (name lower-cased), or a located error.
    virtual Expected<double> parameter(const std::string &name, size_t offset) = 0;
    // A located error for a fault at `offset` of the expression text.
    virtual Error fault(size_t offset, const std::string &message, const std::string &culprit) = 0;
    // A function the deck defines (.func), called at `offset` with these
    // arguments; none by default.
    virtual bool has_function(const std::string &) { return false; }
    virtual Expected<double> call_function(const std::string &name, const std::vector<double> &, size_t offset)
    {
        return fault(offset, "unknown function", name);
    }
};

class ExpressionEvaluator {
public:
    static const char *const kNotFinite;
    using Function1 = std::function<double(double)>;
    using Function2 = std::function<double(double, double)>;
    using Function3 = std::function<double(double, double, double)>;

    // sqrt exp ln log (natural) log10 sin cos tan asin acos atan sinh cosh
    // tanh abs floor ceil int (toward zero) pow min max, and the constant pi.
    ExpressionEvaluator();
    ~ExpressionEvaluator();
    ExpressionEvaluator(const ExpressionEvaluator &) = delete;
    ExpressionEvaluator &operator=(const ExpressionEvaluator &) = delete;

    // Adds or replaces a function (name lower-case, as used in decks).
    void define(const std::string &name, Function1 f);
    void define(const std::string &name, Function2 f);
    void define(const std::string &name, Function3 f);

    // The value of `text`; a non-finite result (division by zero, overflow)
    // is an error, the fault kNotFinite. Parameters are resolved through `context` before
    // muparser runs, so the context may evaluate other expressions.
    Expected<double> evaluate(const std::string &text, ExpressionContext &context) const;

private:
    // A call of a deck's function at text[start..]: its arguments evaluated,
    // then the function; `i` moves past the closing parenthesis.
    Expected<double> call(const std::string &text, const std::string &name, size_t start, size_t open, size_t &i,
                          ExpressionContext &context) const;

    struct Function {
        int arity = 0;
        void *callable = nullptr;
    };
    std::deque<Function1> functions1_;
    std::deque<Function2> functions2_;
    std::deque<Function3> functions3_;
    std::map<std::string, Function> functions_;
    std::unique_ptr<mu::Parser> parser_;
};

} // namespace ams

#endif
