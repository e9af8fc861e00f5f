/*
 * Finds the time span of a step response from an impedance sweep. The sweep becomes log-log slopes
 * between neighbouring frequencies; span_ends counts the settled run at the low end and the
 * capacitive run at the high end, and time_span turns the inner edge of each run into a time. An
 * error found while taking the slopes passes up through both.
 */
#include "thermal_run/time_span.h"

#include <cmath>

namespace ams {

namespace {

std::vector<double> slopes(const std::vector<double> &f, const std::vector<std::complex<double>> &z, Status &status)
{
    std::vector<double> out;
    if (f.size() < 3 || z.size() != f.size()) {
        status = Error{"too few frequencies to find the network's time span"};
        return out;
    }
    for (size_t k = 0; k + 1 < f.size(); ++k) {
        const double a = std::abs(z[k]), b = std::abs(z[k + 1]);
        // The negated comparisons also catch NaN, which a plain a <= 0 would let through.
        if (!(a > 0) || !(b > 0) || !std::isfinite(a) || !std::isfinite(b)) {
            status = Error{"the node's impedance vanishes or is not finite at " + std::to_string(f[k]) + " Hz"};
            return out;
        }
        // |Z| falling tenfold over a decade gives -1. Entry k lies between f[k] and f[k + 1], so
        // there is one slope fewer than frequencies.
        out.push_back(std::log(b / a) / std::log(f[k + 1] / f[k]));
    }
    return out;
}

bool settled(double slope) { return std::abs(slope) < 1e-3; }
// A heat capacity (slope -1) or a resistance in series before the first
// one (the curve starts with a jump).
bool capacitive(double slope) { return std::abs(slope + 1) < 1e-2 || std::abs(slope) < 1e-3; }

} // namespace

Expected<SpanEnds> span_ends(const std::vector<double> &f, const std::vector<std::complex<double>> &z)
{
    Status status = ok_status();
    const std::vector<double> s = slopes(f, z, status);
    if (!status)
        return status.error();
    SpanEnds ends;
    ends.slopes = s.size();
    while (ends.settled < s.size() && settled(s[ends.settled]))
        ++ends.settled;
    while (ends.capacitive < s.size() && capacitive(s[s.size() - 1 - ends.capacitive]))
        ++ends.capacitive;
    return ends;
}

Expected<TimeSpan> time_span(const std::vector<double> &f, const std::vector<std::complex<double>> &z)
{
    constexpr double kPi = 3.14159265358979323846;
    Expected<SpanEnds> ends = span_ends(f, z);
    if (!ends)
        return ends.error();
    // settled: every slope below f[low]; capacitive: every slope above f[high]
    const size_t low = ends->settled, high = ends->slopes - ends->capacitive;
    if (low == 0)
        return Error{"the node's impedance does not settle at low frequencies: has it a path to the reference "
                     "that conducts heat?"};
    if (high == ends->slopes)
        return Error{"the node does not behave as a heat capacity at high frequencies: has it a capacitance to "
                     "the reference?"};
    // A flat slope counts in both runs, so an all-flat curve of 10 slopes gives low = 10 and high
    // = 0.
    if (high <= low)
        return Error{"the node's impedance is flat at every frequency: no heat capacity is in reach"};
    TimeSpan span;
    span.dc = std::abs(z.front());
    // The time is 1 / (2 pi f) at the edge, rounded up to a decade: 0.01 Hz gives 15.9 s, so 100
    // s. The 1e-9 keeps a value already on a decade from moving to the next.
    span.to = std::pow(10.0, std::ceil(std::log10(1 / (2 * kPi * f[low])) - 1e-9));
    span.from = std::pow(10.0, std::floor(std::log10(1 / (2 * kPi * f[high])) + 1e-9));
    return span;
}

} // namespace ams
