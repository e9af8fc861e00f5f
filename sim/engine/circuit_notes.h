// What the user should know about a circuit that still simulates: values
// that a physical network does not have but SPICE takes as written.
#ifndef AMS_SIM_ENGINE_CIRCUIT_NOTES_H
#define AMS_SIM_ENGINE_CIRCUIT_NOTES_H

#include <string>
#include <vector>

#include "engine/circuit.h"

namespace ams {

// One located line per kind of oddity, naming its first element and how
// many more share it.
std::vector<std::string> circuit_notes(const Circuit &c);

} // namespace ams

#endif
