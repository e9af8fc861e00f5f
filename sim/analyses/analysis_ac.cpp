/*
 * Turns an .ac card into a list of frequencies and streams one complex result point to the sink
 * for each. The list is built and checked first, so a bad sweep fails before the sink is opened.
 * The DC bias point is solved next, then the circuit at each frequency, either by the small-signal
 * solver or by Newton. Both paths share the same two callbacks, one naming the point and one
 * finishing it, and the first error ends the run.
 */
#include "analyses/analyses.h"

#include <cmath>

#include "solver/newton.h"
#include "solver/small_signal.h"

namespace ams {

namespace {

constexpr double kTwoPi = 6.28318530717958647692;

Expected<std::vector<double>> frequencies(const Analysis &a)
{
    const double f0 = a.ac_fstart, f1 = a.ac_fstop;
    const int n = a.ac_points;
    if (n < 1)
        return Error{".ac needs at least one point"};
    if (!(std::isfinite(f0) && std::isfinite(f1)))
        return Error{".ac frequencies must be finite numbers"};
    if (f1 < f0)
        return Error{".ac stop frequency is below the start frequency"};
    std::vector<double> out;
    if (a.ac_sweep == Analysis::AcSweep::Lin) {
        if (f0 < 0.0)
            return Error{".ac frequencies must not be negative"};
        if (n > kMaxPoints)
            return Error{too_many_points(".ac", n)};
        // 0 to 100 with 5 points gives 0, 25, 50, 75, 100; a single point is split off because n -
        // 1 would divide by zero.
        for (int i = 0; i < n; ++i)
            out.push_back(n == 1 ? f0 : f0 + (f1 - f0) * i / (n - 1));
        return out;
    }
    if (!(f0 > 0.0))
        return Error{".ac dec and oct sweeps need a start frequency above zero"};
    const double base = a.ac_sweep == Analysis::AcSweep::Dec ? 10.0 : 2.0;
    const double span = std::log(f1 / f0) / std::log(base) * n;
    // Negated so that an infinite span, from a ratio that overflows, is refused before the cast to
    // long.
    if (!(span < kMaxPoints))
        return Error{too_many_points(".ac", std::floor(span + 1e-9) + 1.0)};
    // 1 to 1000 at 10 per decade: span 30, so 31 points. The 1e-9 keeps the stop frequency when
    // rounding leaves span just under a whole number.
    const long count = static_cast<long>(std::floor(span + 1e-9)) + 1; // span < kMaxPoints: in range
    for (long i = 0; i < count; ++i)
        out.push_back(f0 * std::pow(base, static_cast<double>(i) / n));
    return out;
}

} // namespace

Status run_ac(const AnalysisJob &job)
{
    Circuit &c = job.circuit;
    auto freqs = frequencies(job.analysis);
    if (!freqs)
        return Error{located(job.analysis.where, freqs.error().message)};

    ResultShape shape = job.shape;
    shape.analysis = Analysis::Kind::Ac;
    shape.scale_name = "frequency";
    shape.is_complex = true;
    shape.scale_first = freqs->front();
    // Dec and oct sweeps can end below the requested stop, so the last generated point is
    // reported.
    shape.scale_last = freqs->back();
    if (Status s = job.sink.begin(shape); !s)
        return s;
    std::vector<double> op;
    if (Status s = solve_bias_point(job, op); !s)
        return s;

    const std::vector<double> &f = *freqs;
    auto at = [&](size_t i) {
        job.run.point_label = "frequency=" + format_number(f[i]);
        return point_context(job);
    };
    auto done = [&](size_t i, const std::vector<std::complex<double>> &x) -> Status {
        if (Status s = end_of_computation_ac(c, job.run, kTwoPi * f[i], x); !s)
            return s;
        if (Status s = emit(job, f[i], 0.0, sample(c, job.signals, x)); !s)
            return s;
        if (job.progress)
            job.progress(static_cast<double>(i + 1) / static_cast<double>(f.size()));
        return ok_status();
    };
    std::vector<double> omegas;
    omegas.reserve(f.size());
    for (double fi : f)
        omegas.push_back(kTwoPi * fi);
    if (c.shortcuts)
        return solve_small_signal_points(c, job.run, omegas, at, done);

    const NewtonLimits limits = newton_limits(job.options, job.options.itl1);
    for (size_t i = 0; i < f.size(); ++i) {
        const std::string context = at(i);
        // Each frequency starts from zero, not from its neighbour's solution.
        std::vector<std::complex<double>> x(static_cast<size_t>(c.size()), 0.0);
        if (Status s = newton_ac(c, job.run, omegas[i], limits, context, x); !s)
            return s;
        if (Status s = done(i, x); !s)
            return s;
    }
    return ok_status();
}

} // namespace ams
