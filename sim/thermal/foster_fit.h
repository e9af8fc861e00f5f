// Fitting a Foster network to a Zth(t) curve: R_i, tau_i all positive, the
// number of terms chosen by the Bayesian information criterion when not
// given.
#ifndef AMS_SIM_THERMAL_FOSTER_FIT_H
#define AMS_SIM_THERMAL_FOSTER_FIT_H

#include <vector>

#include "common/expected.h"
#include "thermal/thermal_network.h"

namespace ams::thermal {

struct FitOptions {
    int terms = 0;      // 0: chosen by the criterion
    int max_terms = 12; // the most the criterion tries
};

// One number of terms tried.
struct FitTrial {
    int terms = 0;
    double rms = 0.0;       // relative residual, root mean square over the bins
    double criterion = 0.0; // BIC; the smallest wins
    bool resolved = true;   // false: two time constants too close to tell apart
};

struct FitResult {
    Foster foster;          // ordered by tau
    double rms = 0.0;       // relative residual over the bins
    double max_error = 0.0; // largest |fit - curve| over the given points, K/W
    size_t bins = 0;        // points the fit saw after binning
    std::vector<FitTrial> trials;
};

// Residuals are relative to the curve, so early and late decades count
// alike; a residual under kAccuracyFloor (relative, root mean square) is
// taken as the curve's own accuracy and buys no further term.
constexpr double kAccuracyFloor = 1e-5;

Expected<FitResult> fit_foster(const Curve &curve, const FitOptions &options);

} // namespace ams::thermal

#endif
