// The expression language of behavioural sources, read into the shared
// expression engine: numbers with scale suffixes, parameters (replaced by
// their values), V(node), V(node,node), I(element), time, temper, pi, the
// operators + - * / % ** ^ (grouping from the left, |a|^b as ngspice
// computes them), unary - + !, comparisons, && ||, c ? a : b, and the
// functions of the engine plus ln, int, nint and table(x, x1, y1, ...).
#ifndef AMS_SIM_NETLIST_BEHAVIOURAL_EXPRESSION_H
#define AMS_SIM_NETLIST_BEHAVIOURAL_EXPRESSION_H

#include <optional>
#include <string>

#include "common/expected.h"
#include "netlist/netlist.h"
#include "netlist/parameters.h"
#include "netlist/user_functions.h"

namespace ams {

// How the names an expression writes are resolved where it is written.
class BehaviouralNames {
public:
    virtual ~BehaviouralNames() = default;
    // A parameter's value, or nothing when no parameter has that
    // (lower-case) name.
    virtual Expected<std::optional<double>> parameter(const std::string &name, const SourceLocation &at) = 0;
    // The flat name of a node and of an element as written in this scope.
    virtual Expected<std::string> node(const std::string &written, const SourceLocation &at) = 0;
    virtual std::string element(const std::string &written) = 0;
    // The .func of that (lower-case) name, or null.
    virtual const UserFunction *function(const std::string &name) = 0;
};

// Parses `source` into b.value and b.signals (b.text and b.where are set
// too); errors point into the text.
Status parse_behavioural(const ExpressionSource &source, BehaviouralNames &names, Behavioural &b);

} // namespace ams

#endif
