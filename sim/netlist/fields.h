// Reading the fields of one element or command line: numbers (written or
// computed from an expression), node names, and the messages for a field
// that does not fit.
#ifndef AMS_SIM_NETLIST_FIELDS_H
#define AMS_SIM_NETLIST_FIELDS_H

#include <optional>
#include <string>
#include <string_view>

#include "common/expected.h"
#include "netlist/lexer.h"

namespace ams {

// The number a token holds: a SPICE number word or an evaluated expression.
std::optional<double> token_number(const Token &t);
inline bool is_number(const Token &t) { return token_number(t).has_value(); }

// "invalid <what>" with the reason when the word looks like a number.
Expected<double> number(const Token &t, std::string_view what);

// A node name: a word, not an expression and not empty; lower-cased with
// "gnd" as ground "0".
Expected<std::string> node_field(const Token &t);
// Why a token cannot be a node name, or ok.
Status check_node_field(const Token &t);

// l[i] is one field too many; "0,8" gets a hint about decimal commas.
Error unexpected_field(const Line &l, size_t i);
Status no_more(const Line &l, size_t i);

// l[1..count] are there and are names.
Status expect_nodes(const Line &l, size_t count, std::string_view usage);

// l[first..first+count) as numbers into out.
Status numbers(const Line &l, size_t first, size_t count, const char *const *what, double *const *out);

} // namespace ams

#endif
