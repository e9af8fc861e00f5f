// Command lines of the top level: the analyses .op .dc .ac .tran, .options,
// .temp, .ic, .nodeset and the outputs .print/.save.
#ifndef AMS_SIM_NETLIST_COMMAND_LINES_H
#define AMS_SIM_NETLIST_COMMAND_LINES_H

#include "common/expected.h"
#include "netlist/lexer.h"
#include "netlist/netlist_builder.h"

namespace ams {

// l[0] is a word starting with '.'; expressions in the line are evaluated.
Status read_command(const Line &l, NetlistBuilder &out);

Status read_options(const Line &l, NetlistBuilder &out);

// .temp and .options temp=: degrees Celsius, above absolute zero.
Status set_temperature(const Token &t, double celsius, NetlistBuilder &out);

// .print / .save [tran|ac|dc|op] signal... | all
Status read_outputs(const Line &l, NetlistBuilder &out);

} // namespace ams

#endif
