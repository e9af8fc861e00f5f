// Peak Zth under rectangular power pulses, exact for a Foster network: a
// single pulse of length tp peaks at Zth(tp); a train of period tp / D, in
// its periodic steady state, peaks at the end of each pulse with
//   Z(tp, D) = sum R_i (1 - exp(-tp/tau_i)) / (1 - exp(-tp/(D tau_i))).
#ifndef AMS_SIM_THERMAL_PULSE_CHART_H
#define AMS_SIM_THERMAL_PULSE_CHART_H

#include <vector>

#include "common/expected.h"
#include "thermal/thermal_network.h"

namespace ams::thermal {

// duty in (0, 1]; 1 is constant power, Zth(infinity).
double pulse_peak(const Foster &f, double tp, double duty);

struct PulseChart {
    std::vector<double> tp;
    std::vector<double> duty;             // one curve each; 0 for the single pulse
    std::vector<std::vector<double>> zth; // [duty][tp]
};

// The single pulse first, then each duty cycle; tp log-spaced from t0 to t1.
// Errors: a duty cycle outside (0, 1], a range that is not 0 < t0 < t1.
Expected<PulseChart> pulse_chart(const Foster &f, const std::vector<double> &duties, double t0, double t1,
                                 int per_decade);

} // namespace ams::thermal

#endif
