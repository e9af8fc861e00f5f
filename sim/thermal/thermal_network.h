// Thermal impedance networks: a Foster network (parallel R-C pairs in
// series; its inner nodes mean nothing) and a Cauer ladder (C to reference
// at each node, R on to the next; junction first, the last R to
// reference), and a Zth(t) curve. Units: K/W, J/K (W s/K), s.
#ifndef AMS_SIM_THERMAL_THERMAL_NETWORK_H
#define AMS_SIM_THERMAL_THERMAL_NETWORK_H

#include <vector>

namespace ams::thermal {

struct FosterTerm {
    double r = 0.0;   // K/W
    double tau = 0.0; // s
};
using Foster = std::vector<FosterTerm>;

struct CauerStage {
    double r = 0.0; // K/W, from this stage's node towards the reference
    double c = 0.0; // J/K, from this stage's node to the reference
};
using Cauer = std::vector<CauerStage>;

// Zth(t) = dT(t) / P after a power step P at t = 0.
struct Curve {
    std::vector<double> t;
    std::vector<double> zth;
};

// sum r_i (1 - exp(-t / tau_i))
double step_response(const Foster &f, double t);
Curve step_response(const Foster &f, const std::vector<double> &times);

// `per_decade` points per decade from t0 to t1, both included.
std::vector<double> log_grid(double t0, double t1, int per_decade);

double total_r(const Foster &f);

} // namespace ams::thermal

#endif
