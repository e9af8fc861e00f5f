// .func name(a, b) {expression}: functions a deck defines for its
// expressions, each call evaluating the body with the arguments' values.
#ifndef AMS_SIM_NETLIST_USER_FUNCTIONS_H
#define AMS_SIM_NETLIST_USER_FUNCTIONS_H

#include <string>
#include <vector>

#include "common/expected.h"
#include "netlist/lexer.h"
#include "netlist/parameters.h"

namespace ams {

struct UserFunction {
    std::string name;                // lower-cased
    std::vector<std::string> params; // lower-cased, in order
    ExpressionSource body;
    Token name_token;
};

// l: the command and one Raw token, the rest of the line. The body is
// written in {braces}, in 'quotes' or bare, after an optional '='.
Expected<UserFunction> parse_function(const Line &l);

} // namespace ams

#endif
