// A signal written in a command line: V(node[,node]), I(element),
// instance.quantity or instance.flow(pin), and for measurements the part
// of a complex value, VDB(node) and the like.
#ifndef AMS_SIM_NETLIST_SIGNAL_FIELD_H
#define AMS_SIM_NETLIST_SIGNAL_FIELD_H

#include "common/expected.h"
#include "netlist/lexer.h"
#include "netlist/netlist_builder.h"

namespace ams {

// The signal at l[i]; i moves past it. Given `part`, VR VI VM VDB VP and
// IR II IM IDB IP are read too, and the part they pick is stored there.
Expected<PendingSignal> read_signal(const Line &l, size_t &i, MeasureSignal::Part *part = nullptr);

} // namespace ams

#endif
