// Zth(t) of a deck: the deck's circuit at its operating point, then a step
// of P watts into one node from t = 0, the temperature rise at a node over
// P on a log-spaced time grid. The grid spans the decades the circuit
// does, found from its small-signal impedance at that node.
#ifndef AMS_SIM_THERMAL_RUN_ZTH_STEP_H
#define AMS_SIM_THERMAL_RUN_ZTH_STEP_H

#include <string>
#include <vector>

#include "common/expected.h"
#include "netlist/netlist.h"
#include "thermal/thermal_network.h"

namespace ams {

struct ZthStepRequest {
    std::string power_node; // heat flows in here
    double power = 1.0;     // W, nonzero
    std::string at_node;    // where the rise is taken; empty: the power node
    double from = 0.0, to = 0.0; // the grid's first and last time; 0: from the circuit
    int per_decade = 20;
    double reltol = 1e-10;  // the transient's, far below a deck's usual 1e-3
    std::vector<std::string> model_dirs;
};

struct ZthStepResult {
    thermal::Curve curve;
    long time_points = 0; // accepted by the transient
};

// The deck's own analyses are not run; its sources hold their values at
// t = 0, so the rise is the step's alone, and capacitors start from the
// operating point whatever IC= they are given. The transient runs in
// pieces of six decades, each from the state the last one ended in.
Expected<ZthStepResult> run_zth_step(Netlist netlist, const ZthStepRequest &request);

} // namespace ams

#endif
