// The sparse pattern of a circuit's MNA matrix, and each element's slots in it.
#ifndef AMS_SIM_ENGINE_CIRCUIT_PATTERN_H
#define AMS_SIM_ENGINE_CIRCUIT_PATTERN_H

#include "engine/circuit.h"

namespace ams {

// Fills c.pattern from every element (and a diagonal for each held node),
// then the slots of every stamp and of every held node's row.
void build_pattern(Circuit &c);

} // namespace ams

#endif
