#include "thermal/time_constant_spectrum.h"

#include <algorithm>
#include <cmath>

#include "thermal/curve_bins.h"
#include "thermal/least_squares.h"

namespace ams::thermal {

Expected<Foster> time_constant_spectrum(const Curve &curve, double ridge)
{
    Expected<Bins> bins = binned(curve);
    if (!bins)
        return bins.error();
    const std::vector<double> taus = log_grid(bins->t.front(), bins->t.back(), kSpectrumPerDecade);
    const size_t m = bins->t.size(), n = taus.size();
    double zmax = 0.0;
    for (double z : bins->zth)
        zmax = std::max(zmax, std::abs(z));
    // Rows: the bins, weighted relative to the curve as in the fit; then
    // ridge * R_j / zmax, which only the noise-sized parts of R feel.
    Matrix a(m + n, n);
    std::vector<double> b(m + n, 0.0);
    for (size_t k = 0; k < m; ++k) {
        const double w = 1.0 / std::max(std::abs(bins->zth[k]), 1e-6 * zmax);
        b[k] = w * bins->zth[k];
        for (size_t j = 0; j < n; ++j) {
            const double u = bins->t[k] / taus[j];
            a.at(k, j) = w * (-std::expm1(-u) + 0.5 * bins->spread[k] * (u - u * u) * std::exp(-u));
        }
    }
    for (size_t j = 0; j < n; ++j)
        a.at(m + j, j) = ridge / zmax;
    const std::vector<double> r = nonnegative_least_squares(a, b);
    Foster out;
    for (size_t j = 0; j < n; ++j)
        out.push_back({r[j], taus[j]});
    return out;
}

} // namespace ams::thermal
