/*
 * Steps one or two sources over a grid and solves the operating point at each combination, handing
 * the sink a row per point. Both sweeps are checked and counted before the sink is begun, so a
 * rejected sweep leaves it untouched. The loops write straight into the sources' dc fields of the
 * shared circuit, and one solution vector runs through them all, so each solve starts from the
 * point before it.
 */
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

struct Sweep {
    IndependentSource *source = nullptr;
    double start = 0.0, step = 0.0;
    // A double, so that a huge or infinite quotient can be compared with the limit before it is
    // cast to long.
    double count = 1.0; // whole number of points
    // Multiplied out from the index rather than summed, so rounding does not build up along the
    // sweep.
    double value(long i) const { return start + static_cast<double>(i) * step; }
};

Expected<Sweep> sweep_of(Circuit &c, const std::string &name, double start, double stop, double step)
{
    Sweep s;
    s.source = c.find_source(name);
    if (!s.source)
        return Error{"unknown DC sweep source '" + name + "' (a V or I source of the circuit)"};
    if (!(std::isfinite(start) && std::isfinite(stop) && std::isfinite(step)))
        return Error{".dc start, stop and step must be finite numbers"};
    s.start = start;
    s.step = step;
    // Equal ends give one point whatever the step, zero included.
    if (start != stop) {
        if (step == 0.0)
            return Error{".dc step must be nonzero"};
        // From 0 to 1 by 0.3 the ratio is 3.33, giving 4 points that end at 0.9. From 0 to 0.3 by
        // 0.1 it comes out just under 3, and the slack still makes 4.
        const double ratio = (stop - start) / step;
        if (ratio < 0.0)
            return Error{".dc step goes away from the stop value"};
        // Slack so that a stop value on the grid is reached despite rounding.
        s.count = std::floor(ratio + 1e-9) + 1.0;
    }
    return s;
}

} // namespace

Status run_dc(const AnalysisJob &job)
{
    Circuit &c = job.circuit;
    const Analysis &a = job.analysis;
    auto fail = [&](const std::string &m) -> Status { return Error{located(a.where, m)}; };

    auto inner = sweep_of(c, a.dc_source, a.dc_start, a.dc_stop, a.dc_step);
    if (!inner)
        return fail(inner.error().message);
    // The second source, when given, is the outer loop, as in SPICE.
    Sweep outer;
    double outer_saved = 0.0;
    // With no second source this local stands in, so the restorer below has something to write to;
    // the default count of 1 runs the outer loop once.
    double *outer_value = &outer_saved;
    if (!a.dc_source2.empty()) {
        auto second = sweep_of(c, a.dc_source2, a.dc_start2, a.dc_stop2, a.dc_step2);
        if (!second)
            return fail(second.error().message);
        // The inner loop would overwrite the outer value on the same source.
        if (second->source == inner->source)
            return fail("the second .dc sweep repeats the first source");
        outer = *second;
        outer_value = &outer.source->dc;
    }
    const double total = inner->count * outer.count;
    if (!(total <= kMaxPoints))
        return fail(too_many_points(".dc", total));
    const long inner_points = static_cast<long>(inner->count); // both at most kMaxPoints: in range
    const long outer_points = static_cast<long>(outer.count);

    ResultShape shape = job.shape;
    shape.analysis = Analysis::Kind::Dc;
    shape.scale_name = inner->source->name;
    if (outer.source)
        shape.outer_name = outer.source->name;
    shape.scale_first = inner->value(0);
    shape.scale_last = inner->value(inner_points - 1);
    if (Status s = job.sink.begin(shape); !s)
        return s;
    // Must precede the loops, which overwrite both values; the early returns inside them restore
    // too.
    RestoreValue restore(inner->source->dc), restore_outer(*outer_value);
    std::vector<double> x(static_cast<size_t>(c.size()), 0.0);
    long done = 0;
    RealPoint point;
    point.hold_nodesets = true; // until the first point has converged
    for (long j = 0; j < outer_points; ++j) {
        if (outer.source)
            outer.source->dc = outer.value(j);
        for (long i = 0; i < inner_points; ++i) {
            const double v = inner->value(i);
            inner->source->dc = v;
            std::string label = inner->source->name + "=" + format_number(v);
            if (outer.source)
                label += " " + outer.source->name + "=" + format_number(outer.source->dc);
            // Set before the solve, because error messages name the point by this label.
            job.run.point_label = std::move(label);
            if (Status s = solve_operating_point(job, point, x); !s)
                return s;
            point.hold_nodesets = false;
            if (Status s = emit(job, v, outer.source ? outer.source->dc : 0.0, sample(c, job.signals, x)); !s)
                return s;
            if (job.progress)
                job.progress(static_cast<double>(++done) / total);
        }
    }
    return ok_status();
}

} // namespace ams
