// A network as a subcircuit `.subckt NAME in ref` to .include in a deck:
// heat flow into `in` (the junction), `ref` the case side, where the
// network ends.
#ifndef AMS_SIM_THERMAL_SUBCIRCUIT_TEXT_H
#define AMS_SIM_THERMAL_SUBCIRCUIT_TEXT_H

#include <string>

#include "thermal/thermal_network.h"

namespace ams::thermal {

// R_i parallel C_i = tau_i / R_i, in series from in to ref.
std::string foster_subcircuit(const std::string &name, const Foster &f);
// C_k from node k to node 0 and R_k on to node k + 1; node 1 is in, the
// last R ends at ref. A heat capacity stores heat against the fixed
// reference, not against the case: so the ladder stays right when ref is
// joined to a heatsink whose temperature moves.
std::string cauer_subcircuit(const std::string &name, const Cauer &c);

} // namespace ams::thermal

#endif
