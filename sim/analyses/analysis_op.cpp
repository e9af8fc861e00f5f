/*
 * Finds a circuit's operating point by Newton's iteration, both for the analysis of that name and
 * as a step other analyses call. The shared solve starts from whatever x holds, so a sweep can
 * carry on from its last solution. The bias point wraps it with a start from zero and a final
 * settling of the behavioural sources.
 */
#include "analyses/analyses.h"

#include <cstdio>

#include "engine/behavioural_source.h"
#include "solver/newton.h"

namespace ams {

std::string point_context(const AnalysisJob &job) { return located(job.analysis.where, job.run.point_label); }

std::string too_many_points(const char *analysis, double count)
{
    auto whole = [](double n) {
        char buf[48];
        // Whole digits below 1e15, six significant ones from there: 2e20 prints as 2e+20, which
        // keeps the text within the buffer.
        std::snprintf(buf, sizeof buf, n < 1e15 ? "%.0f" : "%.6g", n);
        return std::string(buf);
    };
    return std::string(analysis) + " sweep has too many points: " + whole(count) + ", at most " + whole(kMaxPoints);
}

Status solve_operating_point(const AnalysisJob &job, const RealPoint &point, std::vector<double> &x)
{
    const NewtonLimits limits = newton_limits(job.options, job.options.itl1);
    const MessageLead context = [&job] { return point_context(job); };
    if (point.hold_nodesets && !job.circuit.nodesets.empty()) {
        // As SPICE does: converge with the .nodeset nodes held first, then
        // let them go and converge again from there.
        if (Status s = newton_real(job.circuit, job.run, point, limits, context, x); !s)
            return s;
        RealPoint released = point;
        released.hold_nodesets = false;
        if (Status s = newton_real(job.circuit, job.run, released, limits, context, x); !s)
            return s;
    } else if (Status s = newton_real(job.circuit, job.run, point, limits, context, x); !s) {
        return s;
    }
    // Reached only after the last solve has converged, so the held pass does not trigger it.
    return end_of_computation(job.circuit, job.run, x);
}

Status solve_bias_point(const AnalysisJob &job, std::vector<double> &x)
{
    job.run.point_label = "operating point";
    // Sizes the vector too, so callers may pass an empty one.
    x.assign(static_cast<size_t>(job.circuit.size()), 0.0);
    RealPoint point;
    point.hold_nodesets = true;
    if (Status s = solve_operating_point(job, point, x); !s)
        return s;
    // AC linearises the behavioural sources here.
    return settle_behavioural(job.circuit, x, job.run.point_label);
}

Status run_op(const AnalysisJob &job)
{
    Circuit &c = job.circuit;
    ResultShape shape = job.shape;
    shape.analysis = Analysis::Kind::Op;
    // Begun before the solve, so a failed solve leaves a begun result with no row.
    if (Status s = job.sink.begin(shape); !s)
        return s;
    std::vector<double> x;
    if (Status s = solve_bias_point(job, x); !s)
        return s;
    return emit(job, 0.0, 0.0, sample(c, job.signals, x));
}

} // namespace ams
