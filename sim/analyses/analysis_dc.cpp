#include "analyses/analyses.h"

#include <cmath>

namespace ams {

namespace {

// Puts the swept source's own value back however the sweep ends.
class RestoreValue {
public:
    explicit RestoreValue(double &v) : ref_(v), saved_(v) {}
    ~RestoreValue() { ref_ = saved_; }
    RestoreValue(const RestoreValue &) = delete;
    RestoreValue &operator=(const RestoreValue &) = delete;

private:
    double &ref_;
    double saved_;
};

} // namespace

Status run_dc(const AnalysisJob &job, Results &results)
{
    Circuit &c = job.circuit;
    const Analysis &a = job.analysis;
    auto fail = [&](const std::string &m) -> Status { return Error{located(a.where, m)}; };

    IndependentSource *src = c.find_source(a.dc_source);
    if (!src)
        return fail("unknown DC sweep source '" + a.dc_source + "' (a V or I source of the circuit)");
    if (!(std::isfinite(a.dc_start) && std::isfinite(a.dc_stop) && std::isfinite(a.dc_step)))
        return fail(".dc start, stop and step must be finite numbers");
    double count = 1.0;
    if (a.dc_start != a.dc_stop) {
        if (a.dc_step == 0.0)
            return fail(".dc step must be nonzero");
        const double ratio = (a.dc_stop - a.dc_start) / a.dc_step;
        if (ratio < 0.0)
            return fail(".dc step goes away from the stop value");
        if (!(ratio < kMaxPoints))
            return fail(".dc sweep has too many points");
        // Slack so that a stop value on the grid is reached despite rounding.
        count = std::floor(ratio + 1e-9) + 1.0;
    }
    const long points = static_cast<long>(count); // count < kMaxPoints + 1: in range

    results.analysis = "dc";
    results.scale_name = src->name;
    RestoreValue restore(src->dc);
    std::vector<double> x(static_cast<size_t>(c.size()), 0.0);
    for (long i = 0; i < points; ++i) {
        const double v = a.dc_start + static_cast<double>(i) * a.dc_step;
        src->dc = v;
        c.point_label = src->name + "=" + format_number(v);
        if (Status s = solve_operating_point(job, RealPoint{}, x); !s)
            return s;
        results.scale.push_back(v);
        results.real.push_back(sample(c, job.signals, x));
        if (job.progress)
            job.progress(static_cast<double>(i + 1) / static_cast<double>(points));
    }
    return ok_status();
}

} // namespace ams
