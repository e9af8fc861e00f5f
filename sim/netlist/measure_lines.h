// .meas / .measure lines, as ngspice reads them:
//   .meas tran|ac|dc NAME TRIG event TARG event
//   .meas ... NAME WHEN sig=level|sig2 [TD=] [FROM=] [TO=] [RISE=|FALL=|CROSS=n|LAST]
//   .meas ... NAME FIND sig AT=x | FIND sig WHEN ...
//   .meas ... NAME MAX|MIN|PP|AVG|RMS|INTEG sig [FROM=] [TO=] [TD=]
// where an event is AT=x or sig VAL=level [TD=] [RISE=|FALL=|CROSS=n|LAST].
#ifndef AMS_SIM_NETLIST_MEASURE_LINES_H
#define AMS_SIM_NETLIST_MEASURE_LINES_H

#include "common/expected.h"
#include "netlist/lexer.h"
#include "netlist/netlist_builder.h"

namespace ams {

// l[0] is .meas or .measure; expressions in the line are evaluated. Kinds
// of measurement or analysis this host does not make are skipped with a
// note.
Status read_measure(const Line &l, NetlistBuilder &out);

// l[i] starts par('expression') (or par("expression")), whose text the expansion must leave as
// written: its names are signals.
bool is_par(const Line &l, size_t i);

} // namespace ams

#endif
