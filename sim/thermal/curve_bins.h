// A measured or simulated Zth(t) curve made ready for fitting: points in
// time order, t > 0, averaged in bins of 1/50 decade. Averaging cuts noise
// by the square root of the points in a bin and gives every decade the same
// weight, however densely the curve was sampled. The mean of a bin is not
// the curve at its mean time: a fit adds half the curvature times the
// spread of ln t in the bin, which leaves an error of the fourth order.
#ifndef AMS_SIM_THERMAL_CURVE_BINS_H
#define AMS_SIM_THERMAL_CURVE_BINS_H

#include "common/expected.h"
#include "thermal/thermal_network.h"

namespace ams::thermal {

constexpr int kBinsPerDecade = 50;

struct Bins {
    std::vector<double> t;      // geometric mean time of each bin
    std::vector<double> zth;    // mean Zth
    std::vector<double> spread; // variance of ln t within the bin (0 for one point)
};

// Errors: fewer than 3 points with t > 0, a value that is not finite,
// times not increasing, a curve whose last value is not positive.
Expected<Bins> binned(const Curve &curve);

} // namespace ams::thermal

#endif
