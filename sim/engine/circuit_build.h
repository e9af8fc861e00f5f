// Building a circuit from a netlist: every plug-in instance loaded and
// elaborated. The circuit itself stays opaque to the callers.
#ifndef AMS_SIM_ENGINE_CIRCUIT_BUILD_H
#define AMS_SIM_ENGINE_CIRCUIT_BUILD_H

#include <memory>
#include <string>
#include <vector>

#include "common/expected.h"
#include "netlist/netlist.h"

namespace ams {

class Circuit; // owns the loaded plug-ins, the instance records and the unknowns

struct CircuitDeleter {
    void operator()(Circuit *c) const;
};
using CircuitPtr = std::unique_ptr<Circuit, CircuitDeleter>;

Expected<CircuitPtr> build_circuit(const Netlist &netlist, const std::vector<std::string> &search_path);

// One-line notes about the circuit as built (e.g. a negative resistance),
// located; it still simulates.
const std::vector<std::string> &build_notes(const Circuit &circuit);

} // namespace ams

#endif
