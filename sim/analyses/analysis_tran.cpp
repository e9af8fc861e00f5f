// Transient analysis with a fixed maximum step and no truncation-error
// control. As SPICE does at a breakpoint (t = 0 and every source corner),
// integration restarts with a backward Euler step a tenth of the maximum
// long; the following steps use the chosen method and double up to the
// maximum, and the span is shared out so that the corner itself is a time
// point. A step whose Newton iteration fails to converge is halved a few
// times.
#include "analyses/analyses.h"

#include <algorithm>
#include <cmath>

#include "solver/newton.h"

namespace ams {

namespace {

constexpr int kMaxHalvings = 6;
constexpr size_t kMaxBreakpoints = 10000000;
constexpr double kMaxSteps = 5e7;

class Transient {
public:
    Transient(const AnalysisJob &job, Results &results) : job_(job), c_(job.circuit), results_(results) {}

    Status run()
    {
        const Analysis &a = job_.analysis;
        if (Status s = check_times(); !s)
            return s;
        timing_ = TranTiming{a.tstep, a.tstop};
        trapezoidal_ = job_.options.method == Options::Method::Trapezoidal;

        hmax_ = std::min(a.tstep, a.tmax > 0.0 ? a.tmax : (a.tstop - a.tstart) / 50.0);
        if (!(a.tstop / hmax_ < kMaxPoints))
            return fail("transient needs more than " + format_number(kMaxPoints) + " time points");
        std::vector<double> corners;
        if (Status s = breakpoints(corners); !s)
            return s;

        results_.analysis = "tran";
        results_.scale_name = "time";
        std::vector<double> x(static_cast<size_t>(c_.size()), 0.0);
        if (Status s = initial_point(x); !s)
            return s;
        if (Status s = accept(0.0, x); !s)
            return s;

        double t = 0.0;
        double steps = 0.0;
        for (double corner : corners) {
            double h = 0.0;
            for (bool restart = true; t < corner; restart = false) {
                const double remaining = corner - t;
                const double want = restart ? std::min(hmax_, remaining) / 10.0 : std::min(2.0 * h, hmax_);
                double t_next = t + want;
                if (remaining <= want * (1.0 + 1e-9))
                    t_next = corner;
                else if (remaining < 2.0 * want) // two even steps, not one and a sliver
                    t_next = t + remaining / 2.0;
                if (!(t_next > t))
                    t_next = corner;
                if (++steps > kMaxSteps)
                    return fail("transient needs more than " + format_number(kMaxSteps) + " steps");
                if (Status s = advance(t, t_next, restart, 0, x); !s)
                    return s;
                h = t_next - t;
                t = t_next;
            }
        }
        return ok_status();
    }

private:
    Status fail(const std::string &m) const { return Error{located(job_.analysis.where, m)}; }

    Status check_times() const
    {
        const Analysis &a = job_.analysis;
        if (!(std::isfinite(a.tstep) && std::isfinite(a.tstop) && std::isfinite(a.tstart) && std::isfinite(a.tmax)))
            return fail(".tran times must be finite numbers");
        if (!(a.tstep > 0.0))
            return fail(".tran step must be positive");
        if (!(a.tstop > 0.0))
            return fail(".tran stop time must be positive");
        if (a.tstart < 0.0 || a.tstart >= a.tstop)
            return fail(".tran start time must lie in [0, tstop)");
        if (a.tmax < 0.0)
            return fail(".tran maximum step must not be negative");
        return ok_status();
    }

    // Source corners and the stop time, sorted, with near-duplicates merged
    // so that no step is vanishingly short.
    Status breakpoints(std::vector<double> &out) const
    {
        for (const IndependentSource &s : c_.sources)
            if (!waveform_breakpoints(s.wave, timing_, kMaxBreakpoints, out))
                return fail("source " + s.name + " has more corners than a transient can step through");
        out.push_back(job_.analysis.tstop);
        std::sort(out.begin(), out.end());
        const double min_gap = hmax_ * 1e-6;
        std::vector<double> merged;
        for (double t : out) {
            if (t <= min_gap)
                continue;
            if (!merged.empty() && t - merged.back() < min_gap)
                merged.back() = std::max(merged.back(), t);
            else
                merged.push_back(t);
        }
        if (merged.size() > kMaxBreakpoints)
            return fail("transient has too many source corners");
        out.swap(merged);
        return ok_status();
    }

    // The operating point at t = 0 with the .ic nodes held at their values,
    // or with uic the point where every capacitor holds its IC (from the .ic
    // node values when it has none of its own) and every inductor carries
    // its IC.
    Status initial_point(std::vector<double> &x)
    {
        c_.point_label = job_.analysis.uic ? "time=0 (uic)" : "operating point";
        state_.cap_v.assign(c_.capacitors.size(), 0.0);
        state_.cap_i.assign(c_.capacitors.size(), 0.0);
        state_.ind_i.assign(c_.inductors.size(), 0.0);
        state_.ind_v.assign(c_.inductors.size(), 0.0);

        RealPoint p;
        p.use_waveforms = true;
        p.time = 0.0;
        p.timing = timing_;
        if (job_.analysis.uic) {
            p.kind = RealPoint::Kind::UicStart;
            p.uic_conductance = uic_conductance();
        } else {
            p.hold_nodesets = true;
            p.hold_initial_conditions = true;
        }
        if (Status s = solve_operating_point(job_, p, x); !s)
            return s;
        auto v = [&](int a, int b) { return (a == kGround ? 0.0 : x[a]) - (b == kGround ? 0.0 : x[b]); };
        for (size_t k = 0; k < c_.capacitors.size(); ++k) {
            const Capacitor &cap = c_.capacitors[k];
            state_.cap_v[k] = job_.analysis.uic ? cap.ic : v(cap.a, cap.b);
        }
        for (size_t k = 0; k < c_.inductors.size(); ++k) {
            const Inductor &l = c_.inductors[k];
            state_.ind_i[k] = job_.analysis.uic ? l.ic : x[l.branch];
            state_.ind_v[k] = v(l.a, l.b);
        }
        return ok_status();
    }

    // Far stiffer than anything else in the circuit, so the IC wins.
    double uic_conductance() const
    {
        double g = 1.0;
        for (const Resistor &r : c_.resistors)
            g = std::max(g, std::fabs(r.conductance));
        for (const Vccs &v : c_.vccs)
            g = std::max(g, std::fabs(v.gm));
        return 1e9 * g;
    }

    Status advance(double t0, double t1, bool first_order, int depth, std::vector<double> &x)
    {
        RealPoint p;
        p.kind = RealPoint::Kind::Transient;
        p.use_waveforms = true;
        p.time = t1;
        p.timing = timing_;
        p.h = t1 - t0;
        p.trapezoidal = trapezoidal_ && !first_order;
        p.previous = &state_;

        c_.point_label = "time=" + format_number(t1);
        std::vector<double> guess = x;
        bool no_convergence = false;
        const NewtonLimits limits = newton_limits(job_.options, job_.options.itl4);
        Status s = newton_real(c_, p, limits, located(job_.analysis.where, c_.point_label), guess, &no_convergence);
        if (!s) {
            if (!no_convergence || depth >= kMaxHalvings)
                return s;
            const double mid = t0 + 0.5 * (t1 - t0);
            if (Status h = advance(t0, mid, first_order, depth + 1, x); !h)
                return h;
            return advance(mid, t1, false, depth + 1, x);
        }
        x.swap(guess);
        update_state(p, x);
        if (Status e = end_of_computation(c_, x); !e)
            return e;
        return accept(t1, x);
    }

    void update_state(const RealPoint &p, const std::vector<double> &x)
    {
        auto v = [&](int a, int b) { return (a == kGround ? 0.0 : x[a]) - (b == kGround ? 0.0 : x[b]); };
        const double order = p.trapezoidal ? 2.0 : 1.0;
        for (size_t k = 0; k < c_.capacitors.size(); ++k) {
            const Capacitor &cap = c_.capacitors[k];
            const double v1 = v(cap.a, cap.b);
            const double geq = order * cap.capacitance / p.h;
            state_.cap_i[k] = geq * (v1 - state_.cap_v[k]) - (p.trapezoidal ? state_.cap_i[k] : 0.0);
            state_.cap_v[k] = v1;
        }
        for (size_t k = 0; k < c_.inductors.size(); ++k) {
            const Inductor &l = c_.inductors[k];
            state_.ind_i[k] = x[l.branch];
            state_.ind_v[k] = v(l.a, l.b);
        }
    }

    Status accept(double t, const std::vector<double> &x)
    {
        const Analysis &a = job_.analysis;
        if (t >= a.tstart) {
            results_.scale.push_back(t);
            results_.real.push_back(sample(c_, job_.signals, x));
        }
        if (job_.progress)
            job_.progress(t / a.tstop);
        return ok_status();
    }

    const AnalysisJob &job_;
    Circuit &c_;
    Results &results_;
    TranTiming timing_;
    bool trapezoidal_ = true;
    double hmax_ = 0.0;
    ReactiveState state_;
};

} // namespace

Status run_tran(const AnalysisJob &job, Results &results) { return Transient(job, results).run(); }

} // namespace ams
