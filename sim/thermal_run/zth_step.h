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

// A linear circuit runs from zero and takes 1e-10 (some 1e-7 of the peak);
// one with plug-ins runs on top of its operating point, where the values'
// offset leaves the truncation error estimate fewer digits.
constexpr double kLinearReltol = 1e-10, kBiasedReltol = 1e-6;

struct ZthStepRequest {
    std::string power_node;      // heat flows in here
    double power = 1.0;          // W, nonzero
    std::string at_node;         // where the rise is taken; empty: the power node
    double from = 0.0, to = 0.0; // the grid's first and last time; 0: from the circuit
    int per_decade = 20;
    double reltol = 0.0; // the transient's; 0: one of the two below
    std::vector<std::string> model_dirs;
};

struct ZthStepResult {
    thermal::Curve curve;
    long time_points = 0; // accepted by the transient
};

// The deck's own analyses are not run; its sources hold their values at
// t = 0 (are zero, when the circuit is linear), so the rise is the step's alone, and capacitors start from the
// operating point whatever IC= they are given. The transient runs in
// pieces of six decades, each from the state the last one ended in.
Expected<ZthStepResult> run_zth_step(Netlist netlist, const ZthStepRequest &request);

} // namespace ams

#endif
