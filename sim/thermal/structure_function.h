// Structure functions: the cumulative thermal capacitance against the
// cumulative thermal resistance from the junction along the heat path
// (the Cauer ladder's running sums), and the differential one, K = dC/dR,
// which is C_k / R_k within a stage, as for a uniform slab of material.
#ifndef AMS_SIM_THERMAL_STRUCTURE_FUNCTION_H
#define AMS_SIM_THERMAL_STRUCTURE_FUNCTION_H

#include <vector>

#include "common/expected.h"
#include "thermal/thermal_network.h"

namespace ams::thermal {

// One stage: the sums up to and including it, and its K.
struct StructurePoint {
    double r_sum = 0.0; // K/W
    double c_sum = 0.0; // J/K
    double k = 0.0;     // J/K^2 W
};
using StructureFunction = std::vector<StructurePoint>;

StructureFunction structure_function(const Cauer &ladder);
// Through the network: converted to its Cauer ladder.
Expected<StructureFunction> structure_function(const Foster &network);
// Through the curve's time-constant spectrum; terms below 1e-9 of the
// total R are left out, as they only add stages of nothing, and each run of
// neighbouring terms is taken as one peak.
Expected<StructureFunction> structure_function(const Curve &curve);

// The cumulative C at cumulative R `r`, the staircase of the ladder: the C
// of the first stage whose R sum reaches r (the total beyond the last).
double cumulative_c_at(const StructureFunction &sf, double r);

} // namespace ams::thermal

#endif
