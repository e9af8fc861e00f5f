// par('expression') of signals, as .meas and .print take it: the V() and
// I() in its text become signals of their own, named _s0, _s1, ... in the
// expression left, which is computed from their values at each point.
#ifndef AMS_SIM_NETLIST_SIGNAL_EXPRESSION_H
#define AMS_SIM_NETLIST_SIGNAL_EXPRESSION_H

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "common/expected.h"
#include "netlist/expression.h"
#include "netlist/lexer.h"
#include "netlist/netlist_builder.h"

namespace ams {

struct SplitExpression {
    std::string expression; // the text, each V()/I() replaced by _s<first + its index>
    std::vector<PendingSignal> signals;
    size_t first = 0;
    std::vector<size_t> origin; // for each character of `expression`, its offset in the text
};

// The expression in token `e` (the inside of par's quotes); its signals
// numbered from `first`.
Expected<SplitExpression> split_signal_expression(const Token &e, size_t first);

// An error the expression has whatever its signals' values (a name that
// is neither a signal nor one of `parameters`, a syntax error), located in
// `e`; a value that is not finite for some values is no error.
Status check_signal_expression(const Token &e, const SplitExpression &split,
                               const std::map<std::string, double> &parameters = {});

class SignalExpression {
public:
    // The value of a split expression with _sK = values[K] and the other
    // names `parameters` (by lower-case name); NaN where it cannot be
    // computed (a division by zero).
    double value(const std::string &expression, const std::vector<double> &values,
                 const std::map<std::string, double> &parameters = {}) const;

private:
    ExpressionEvaluator evaluator_;
};

} // namespace ams

#endif
