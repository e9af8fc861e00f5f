// Parameters of a deck: .param definitions, the params: of a subcircuit
// and the overrides of its instances, each evaluated when first used so
// that definitions may come in any order; a name not defined in a scope is
// looked up in the scope that instantiated it, then further out, as ngspice
// does.
#ifndef AMS_SIM_NETLIST_PARAMETERS_H
#define AMS_SIM_NETLIST_PARAMETERS_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/expected.h"
#include "netlist/expression.h"
#include "netlist/lexer.h"

namespace ams {

// An expression's text and where each part of it was written.
struct ExpressionSource {
    std::string text;
    FileName file;
    struct Segment {
        size_t offset; // in text
        int line;
        int column;
    };
    std::vector<Segment> segments;

    SourceLocation at(size_t offset) const;
    // A value token: {expr}, 'expr' or a plain word such as 2k.
    static ExpressionSource of(const Token &t);
};

struct Assignment {
    std::string name; // lower-cased
    Token name_token;
    ExpressionSource value;
};

// name=value pairs of a .param line, whose values may be written bare, in
// {braces} or in 'quotes': l[0] is the command, the rest Raw tokens.
Expected<std::vector<Assignment>> parse_assignments(const Line &l);

struct UserFunction;

class ParameterScope {
public:
    // `outer`: the scope of the instantiating subcircuit, null at top level.
    ParameterScope(const ExpressionEvaluator &evaluator, ParameterScope *outer);

    // Later definitions of a name replace earlier ones, as in ngspice.
    void define(const std::string &name, ExpressionSource value);
    void set(const std::string &name, double value);
    bool declares(const std::string &name) const { return entries_.count(name) != 0; }
    // Whether an expression has named this scope's parameter `name`.
    bool used(const std::string &name) const { return used_.count(name) != 0; }
    // The values of this scope's parameters evaluated so far, by name.
    std::map<std::string, double> known_values() const;
    // A .func of this scope; it must outlive the scope.
    void define_function(const UserFunction &f);

    Expected<double> evaluate(const ExpressionSource &e);
    // Evaluates every definition of this scope, so that a fault in one that
    // nothing uses is still reported.
    Status evaluate_all();
    // Gives every Expression token of the line its value.
    Status evaluate_tokens(Line &l);

private:
    class Context;
    class CallContext;
    struct Entry {
        ExpressionSource source;
        bool known = false;
        bool busy = false;
        double value = 0.0;
    };

    bool visible(const std::string &name) const;
    const UserFunction *function(const std::string &name) const;
    Expected<double> call(const std::string &name, const std::vector<double> &args, const SourceLocation &used_at);
    Expected<double> value(const std::string &name, const SourceLocation &used_at);

    const ExpressionEvaluator &evaluator_;
    ParameterScope *outer_;
    std::map<std::string, Entry> entries_;
    std::map<std::string, const UserFunction *> functions_;
    std::set<std::string> used_;
    std::vector<std::string> busy_chain_; // names being evaluated, for the cycle message
};

} // namespace ams

#endif
