// Behavioural source lines: B<name> n+ n- V=expr | I=expr, and E or G
// <name> n+ n- VALUE=expr | TABLE expr = (x,y)... | vol=expr | cur=expr.
// Their expressions are read as a whole (lexed raw), since they hold
// commas, parentheses and operators the ordinary fields split on.
#ifndef AMS_SIM_NETLIST_BEHAVIOURAL_LINES_H
#define AMS_SIM_NETLIST_BEHAVIOURAL_LINES_H

#include <string>
#include <string_view>

#include "common/expected.h"
#include "netlist/lexer.h"
#include "netlist/name_map.h"
#include "netlist/netlist_builder.h"
#include "netlist/parameters.h"

namespace ams {

// Whether a physical line is one of these (so it is lexed raw).
bool is_behavioural_line(std::string_view physical);

// l[0] the name, the rest Raw tokens; parameters from `scope`.
Status read_behavioural(const Line &l, ParameterScope &scope, const NameMap &names, NetlistBuilder &out);

} // namespace ams

#endif
