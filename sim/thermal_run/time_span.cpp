#include "thermal_run/time_span.h"

#include <cmath>

namespace ams {

Expected<TimeSpan> time_span(const std::vector<double> &f, const std::vector<std::complex<double>> &z)
{
    constexpr double kPi = 3.14159265358979323846;
    const size_t n = f.size();
    if (n < 3 || z.size() != n)
        return Error{"too few frequencies to find the network's time span"};
    std::vector<double> slope(n - 1);
    for (size_t k = 0; k + 1 < n; ++k) {
        const double a = std::abs(z[k]), b = std::abs(z[k + 1]);
        if (!(a > 0) || !(b > 0) || !std::isfinite(a) || !std::isfinite(b))
            return Error{"the node's impedance vanishes or is not finite at " + std::to_string(f[k]) + " Hz"};
        slope[k] = std::log(b / a) / std::log(f[k + 1] / f[k]);
    }
    // settled: every slope below it near 0; capacitive: every slope above near -1
    size_t low = 0;
    while (low < slope.size() && std::abs(slope[low]) < 1e-3)
        ++low;
    size_t high = slope.size();
    while (high > 0 && std::abs(slope[high - 1] + 1) < 1e-2)
        --high;
    if (low == 0)
        return Error{"the node's impedance does not settle at low frequencies: has it a path to the reference "
                     "that conducts heat?"};
    if (high == slope.size())
        return Error{"the node does not behave as a heat capacity at high frequencies: has it a capacitance to "
                     "the reference?"};
    if (high <= low)
        return Error{"the node's impedance is flat at every frequency: no heat capacity is in reach"};
    TimeSpan span;
    span.dc = std::abs(z.front());
    span.to = std::pow(10.0, std::ceil(std::log10(1 / (2 * kPi * f[low])) - 1e-9));
    span.from = std::pow(10.0, std::floor(std::log10(1 / (2 * kPi * f[high])) + 1e-9));
    return span;
}

} // namespace ams
