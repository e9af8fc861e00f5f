// The time-constant spectrum of a Zth(t) curve: Zth(t) = sum R_j (1 -
// exp(-t/tau_j)) over a fixed log-spaced grid of tau, solved for R_j >= 0
// by nonnegative least squares with a small ridge term that keeps the
// deconvolution from chasing noise.
#ifndef AMS_SIM_THERMAL_TIME_CONSTANT_SPECTRUM_H
#define AMS_SIM_THERMAL_TIME_CONSTANT_SPECTRUM_H

#include "common/expected.h"
#include "thermal/thermal_network.h"

namespace ams::thermal {

constexpr int kSpectrumPerDecade = 20;

// Every grid point from the curve's first time to its last, R_j >= 0
// (many zero): a Foster network of as many terms.
Expected<Foster> time_constant_spectrum(const Curve &curve, double ridge = 1e-6);

} // namespace ams::thermal

#endif
