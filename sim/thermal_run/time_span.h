// The time span a linear(ised) thermal network's step response covers, from
// its impedance Z(f) at a node: it starts where the node still behaves as a
// capacitance (log-log slope of |Z| within 1e-2 of -1: a tenth of the
// shortest time constant; or flat, a resistance before the first
// capacitance) and ends where Z has settled to its DC value
// (slope within 1e-3 of 0: some 30 of the longest), each rounded out to a
// whole decade.
#ifndef AMS_SIM_THERMAL_RUN_TIME_SPAN_H
#define AMS_SIM_THERMAL_RUN_TIME_SPAN_H

#include <complex>
#include <vector>

#include "common/expected.h"

namespace ams {

struct TimeSpan {
    double from = 0.0, to = 0.0; // s
    double dc = 0.0;             // |Z| at the lowest frequency
};

// How many slopes between neighbouring frequencies, from the lowest up, are
// settled, and how many, from the highest down, capacitive. Errors: fewer
// than 3 frequencies, an impedance that vanishes or is not finite.
struct SpanEnds {
    size_t settled = 0, capacitive = 0, slopes = 0;
};
Expected<SpanEnds> span_ends(const std::vector<double> &f, const std::vector<std::complex<double>> &z);

// `f` increasing, log-spaced; `z` the impedance at each.
Expected<TimeSpan> time_span(const std::vector<double> &f, const std::vector<std::complex<double>> &z);

} // namespace ams

#endif
