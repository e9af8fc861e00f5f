#include "analyses/analyses.h"

#include <cstdio>

#include "solver/newton.h"

namespace ams {

std::string format_number(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

std::string point_context(const AnalysisJob &job)
{
    return located(job.analysis.where, job.circuit.point_label);
}

Status solve_operating_point(const AnalysisJob &job, const RealPoint &point, std::vector<double> &x)
{
    const NewtonLimits limits = newton_limits(job.options, job.options.itl1);
    if (Status s = newton_real(job.circuit, point, limits, point_context(job), x); !s)
        return s;
    return end_of_computation(job.circuit, x);
}

Status run_op(const AnalysisJob &job, Results &results)
{
    Circuit &c = job.circuit;
    results.analysis = "op";
    results.scale_name.clear();
    c.point_label = "operating point";
    std::vector<double> x(static_cast<size_t>(c.size()), 0.0);
    if (Status s = solve_operating_point(job, RealPoint{}, x); !s)
        return s;
    results.scale.push_back(0.0);
    results.real.push_back(sample(c, job.signals, x));
    return ok_status();
}

} // namespace ams
