/*
 * Checks a curve, skips its points at t <= 0 and averages the rest in logarithmic time bins
 * counted from the first positive time. Increasing times let one pass do it, each bin being a run
 * of neighbouring points. A bin without points leaves no entry.
 */
#include "thermal/curve_bins.h"

#include <cmath>
#include <string>

namespace ams::thermal {

Expected<Bins> binned(const Curve &curve)
{
    if (curve.t.size() != curve.zth.size())
        return Error{"the curve's time and Zth columns differ in length"};
    for (size_t i = 0; i < curve.t.size(); ++i) {
        if (!std::isfinite(curve.t[i]) || !std::isfinite(curve.zth[i]))
            return Error{"point " + std::to_string(i + 1) + " of the curve is not finite"};
        if (i > 0 && !(curve.t[i] > curve.t[i - 1]))
            return Error{"the curve's times must increase (point " + std::to_string(i + 1) + ")"};
    }
    Bins out;
    size_t i = 0;
    while (i < curve.t.size() && curve.t[i] <= 0.0)
        ++i; // Zth(0) = 0 says nothing about the network
    if (curve.t.size() - i < 3)
        return Error{"the curve needs at least 3 points at t > 0"};
    const double t0 = curve.t[i];
    while (i < curve.t.size()) {
        // The 1e-9 keeps a time on a bin's edge from rounding into the bin below: t = 10 t0
        // belongs in bin 50. The inner loop must use the same expression, or a bin's first point
        // could fail its test and the outer loop never advance.
        const long bin = std::lround(std::floor(std::log10(curve.t[i] / t0) * kBinsPerDecade + 1e-9));
        const double first_t = curve.t[i];
        double sum_log_t = 0.0, sum_sq = 0.0, sum_z = 0.0;
        size_t n = 0;
        for (; i < curve.t.size(); ++i) {
            if (std::lround(std::floor(std::log10(curve.t[i] / t0) * kBinsPerDecade + 1e-9)) != bin)
                break;
            const double lt = std::log(curve.t[i] / first_t);
            sum_log_t += lt;
            sum_sq += lt * lt;
            sum_z += curve.zth[i];
            ++n;
        }
        const double mean = sum_log_t / static_cast<double>(n);
        out.t.push_back(n == 1 ? first_t : first_t * std::exp(mean));
        // Rounding can take the difference slightly below zero.
        out.spread.push_back(n == 1 ? 0.0 : std::max(0.0, sum_sq / static_cast<double>(n) - mean * mean));
        out.zth.push_back(sum_z / static_cast<double>(n));
    }
    if (out.t.size() < 3)
        return Error{"the curve spans too short a time to fit (under 3 bins of 1/" + std::to_string(kBinsPerDecade) +
                     " decade)"};
    if (!(out.zth.back() > 0.0))
        return Error{"the curve's last Zth is not positive"};
    return out;
}

} // namespace ams::thermal
