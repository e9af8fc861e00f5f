/*
 * Evaluates a Foster network's peak response over a grid of pulse lengths, one row per duty cycle.
 */
#include "thermal/pulse_chart.h"

#include <cmath>

namespace ams::thermal {

double pulse_peak(const Foster &f, double tp, double duty)
{
    double z = 0.0;
    for (const FosterTerm &term : f) {
        // expm1 keeps the digits when tp is far below tau, where 1 - exp would round to 0.
        const double on = -std::expm1(-tp / term.tau);
        z += duty >= 1.0 ? term.r : term.r * on / -std::expm1(-tp / (duty * term.tau));
    }
    return z;
}

Expected<PulseChart> pulse_chart(const Foster &f, const std::vector<double> &duties, double t0, double t1,
                                 int per_decade)
{
    if (!(t0 > 0 && t1 > t0 && std::isfinite(t1)))
        return Error{"the pulse lengths need 0 < from < to"};
    PulseChart chart;
    chart.tp = log_grid(t0, t1, per_decade);
    // Duty 0 marks the single pulse and selects step_response below; the loop refuses a 0 from the
    // caller.
    chart.duty.push_back(0.0);
    for (double d : duties) {
        if (!(d > 0 && d <= 1))
            return Error{"a duty cycle must lie in (0, 1]"};
        chart.duty.push_back(d);
    }
    for (double d : chart.duty) {
        std::vector<double> row;
        for (double tp : chart.tp)
            row.push_back(d == 0.0 ? step_response(f, tp) : pulse_peak(f, tp, d));
        chart.zth.push_back(row);
    }
    return chart;
}

} // namespace ams::thermal
