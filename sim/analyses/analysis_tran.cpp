// Transient analysis with its steps chosen by the local truncation error,
// as SPICE chooses them: a step whose error estimate exceeds the tolerances
// is tried again shorter, the next step grows at most twofold and never
// beyond the maximum step, and a step whose Newton iteration fails is cut
// to an eighth. Every source corner, tstart and tstop is a time point;
// after each the integration restarts with short backward Euler steps.
// Each step's Newton iteration starts from the last two points
// extrapolated. Only an accepted step runs the end-of-computation
// callbacks, enters the history and reaches the output; a rejected one
// leaves nothing behind, not even its plug-ins' messages.
#include "analyses/analyses.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "integration/breakpoints.h"
#include "integration/integrator.h"
#include "analyses/tran_output.h"
#include "engine/blame.h"
#include "solver/newton.h"

namespace ams {

namespace {

constexpr double kMaxForcedSteps = 1e12;

class Transient {
public:
    explicit Transient(const AnalysisJob &job)
        : job_(job), c_(job.circuit), run_(job.run), a_(job.analysis), integrator_(job.circuit, job.options),
          limits_(newton_limits(job.options, job.options.itl4)),
          output_(job, job.options.interp, job.options.log_points)
    {
    }

    Status run()
    {
        if (Status s = check_times(); !s)
            return s;
        timing_ = TranTiming{a_.tstep, a_.tstop};
        if (Status s = step_limits(); !s)
            return s;

        ResultShape shape = job_.shape;
        shape.analysis = Analysis::Kind::Tran;
        shape.scale_name = "time";
        shape.scale_first = a_.tstart;
        shape.scale_last = a_.tstop;
        if (Status s = job_.sink.begin(shape); !s)
            return s;

        x_.assign(static_cast<size_t>(c_.size()), 0.0);
        if (Status s = initial_point(); !s)
            return s;
        integrator_.start(x_, a_.uic, hmax_);
        if (Status s = accept_point(0.0); !s)
            return s;
        return step_to_the_end();
    }

private:
    Status fail(const std::string &m) const { return Error{located(a_.where, m)}; }

    Status step_limits()
    {
        // As ngspice: the maximum step is tmax, else the smaller of tstep
        // and a fiftieth of the span; the smallest is far below it. A tmax
        // above that usual limit (beyond the span: no limit at all) does not
        // raise the smallest step with it, or a fast edge in a long run
        // could not be followed.
        const double usual = std::min(a_.tstep, (a_.tstop - a_.tstart) / 50.0);
        hmax_ = a_.tmax > 0.0 ? a_.tmax : usual;
        delmin_ = 1e-11 * std::min(hmax_, usual);
        // However long a run may be, one that the maximum step alone makes
        // longer than days is taken for a mistake.
        const double least = (a_.tstop - a_.tstart) / hmax_;
        if (least > kMaxForcedSteps)
            return fail("transient needs at least " + format_number(least) + " time points (maximum step " +
                        format_number(hmax_) + " s); a larger tstep or tmax shortens it");
        // A pulse train faster than the smallest step could never be followed.
        for (const IndependentSource &s : c_.sources) {
            const double period = repeat_period(s.wave, timing_);
            const char *what = s.wave.kind == Waveform::Kind::Pwl ? ": PWL repeat period " : ": PULSE period ";
            if (period <= delmin_)
                return Error{located(s.where, s.name + what + format_number(period) +
                                                  " s is below the smallest time step (" + format_number(delmin_) +
                                                  " s)")};
        }
        return ok_status();
    }

    Status check_times() const
    {
        if (!(std::isfinite(a_.tstep) && std::isfinite(a_.tstop) && std::isfinite(a_.tstart) && std::isfinite(a_.tmax)))
            return fail(".tran times must be finite numbers");
        if (!(a_.tstep > 0.0))
            return fail(".tran step must be positive");
        if (!(a_.tstop > 0.0))
            return fail(".tran stop time must be positive");
        if (a_.tstart < 0.0 || a_.tstart >= a_.tstop)
            return fail(".tran start time must lie in [0, tstop)");
        if (a_.tmax < 0.0)
            return fail(".tran maximum step must not be negative");
        return ok_status();
    }

    // The operating point at t = 0 with the .ic nodes held at their values,
    // or with uic the point where every capacitor holds its IC (from the .ic
    // node values when it has none of its own) and every inductor carries
    // its IC. Either ends with the callbacks.
    Status initial_point()
    {
        run_.point_label = a_.uic ? "time=0 (uic)" : "operating point";
        RealPoint p;
        p.use_waveforms = true;
        p.time = 0.0;
        p.timing = timing_;
        if (a_.uic) {
            p.kind = RealPoint::Kind::UicStart;
            p.uic_conductance = uic_conductance();
            // A model's charge has no IC of its own: the .ic node values
            // give it its start, as they give a capacitor without one.
            p.hold_initial_conditions = !c_.model_charges.empty();
        } else {
            p.hold_nodesets = true;
            p.hold_initial_conditions = true;
        }
        return solve_operating_point(job_, p, x_);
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

    Status step_to_the_end()
    {
        Breakpoints breaks(c_, timing_, a_.tstart, delmin_);
        double delta = std::min(a_.tstop / 100.0, a_.tstep) / 10.0;
        double saved_delta = a_.tstop / 50.0; // the step before one cut to land on a breakpoint
        int order = 1;
        bool first = true;
        bool at_break = true; // t = 0
        while (t_ < a_.tstop) {
            const double next = breaks.next_after(t_);
            delta = std::min(delta, hmax_);
            if (at_break) {
                // The past says nothing about what follows a corner: restart
                // at first order with a step short against the next span.
                order = 1;
                delta = std::min(delta, 0.1 * std::min(saved_delta, next - t_));
                if (first)
                    delta /= 10.0;
                delta = std::max(delta, 2.0 * smallest(t_));
            }
            delta = std::max(delta, smallest(t_));
            bool land = false;
            if (t_ + delta >= next - smallest(next)) {
                saved_delta = delta;
                delta = next - t_;
                land = true;
            }
            Expected<bool> landed = take_step(next, land, first, order, delta);
            if (!landed)
                return landed.error();
            at_break = *landed;
            first = false;
        }
        return ok_status();
    }

    // Tries the step until one is accepted; delta and order come back as
    // the next step should take them. True when it landed on `next`.
    Expected<bool> take_step(double next, bool land, bool first, int &order, double &delta)
    {
        for (;;) {
            const double t_new = land ? next : t_ + delta;
            const double h = t_new - t_;
            // Judged on the step meant, not on h: t_ + delta rounds, and a
            // step tried at the smallest size must not look longer than it.
            const bool at_smallest = (land ? h : delta) <= smallest(t_);
            integrator_.prepare(h, order, companion_);
            // The messages to go back to if the step is not taken: most runs
            // have none, which need no copy.
            const std::optional<WarningLog> warnings_before =
                run_.warnings.empty() ? std::nullopt : std::optional<WarningLog>(run_.warnings);
            auto forget_step_messages = [&] {
                if (warnings_before)
                    run_.warnings = *warnings_before;
                else
                    run_.warnings.clear();
            };
            bool no_convergence = false;
            if (Status s = watched_solve(t_new, h, no_convergence); !s) {
                if (!no_convergence)
                    return s.error();
                forget_step_messages();
                ++job_.report.steps.newton_failures;
                delta = h / 8.0;
                order = 1;
                land = false;
                if (Status small = shorter_step(at_smallest, delta, "Newton's iteration does not converge"); !small)
                    return small.error();
                continue;
            }
            integrator_.evaluate(trial_);
            if (!first) {
                double allowed = integrator_.allowed_step(order);
                if (!(allowed > 0.9 * h)) {
                    forget_step_messages();
                    ++job_.report.steps.rejected;
                    delta = allowed;
                    land = false;
                    if (Status small = shorter_step(at_smallest, delta, "the truncation error stays too large"); !small)
                        return small.error();
                    continue;
                }
                if (order == 1 && integrator_.max_order() > 1) {
                    // Second order when it allows a clearly longer step.
                    allowed = integrator_.allowed_step(2);
                    order = allowed > 1.05 * h ? 2 : 1;
                }
                delta = allowed;
            }
            integrator_.accept();
            x_last_.swap(x_);
            x_.swap(trial_);
            h_last_ = h;
            if (Status s = accept_point(t_new); !s)
                return s.error();
            return land;
        }
    }

    // The solves of the step tell the integrator their unknowns as they
    // become final.
    Status watched_solve(double t_new, double h, bool &no_convergence)
    {
        struct Watching {
            SparseLu &lu;
            SolutionWatcher *watcher;
            ~Watching()
            {
                if (watcher)
                    lu.watch(nullptr);
            }
        } watching{*run_.lu, integrator_.solution_watcher()};
        if (watching.watcher)
            run_.lu->watch(watching.watcher);
        return solve(t_new, h, limits_, no_convergence);
    }

    // A step cut below the smallest one is tried once at that size.
    Status shorter_step(bool at_smallest, double &delta, const char *why) const
    {
        if (at_smallest)
            return fail("time step too small at " + run_.point_label.text() + " (" + why + ")" + check_model_hint(c_));
        delta = std::max(delta, smallest(t_));
        return ok_status();
    }

    double smallest(double t) const { return time_resolution(t, delmin_); }

    // Newton at t_new, from the last two points extrapolated: where the
    // estimate counts, which may be only where the elements that depend on
    // it read.
    Status solve(double t_new, double h, const NewtonLimits &limits, bool &no_convergence)
    {
        const double ratio = h_last_ > 0.0 ? h / h_last_ : 0.0;
        auto predict = [&](size_t i) { trial_[i] = h_last_ > 0.0 ? x_[i] + ratio * (x_[i] - x_last_[i]) : x_[i]; };
        trial_.resize(x_.size());
        if (estimate_counts_only_where_read(limits))
            for (int u : run_.dependence.reads)
                predict(static_cast<size_t>(u));
        else
            for (size_t i = 0; i < trial_.size(); ++i)
                predict(i);
        RealPoint p;
        p.kind = RealPoint::Kind::Transient;
        p.use_waveforms = true;
        p.time = t_new;
        p.timing = timing_;
        p.companion = &companion_;
        run_.point_label.set_time(t_new);
        return newton_real(
            c_, run_, p, limits, [this] { return located(a_.where, run_.point_label); }, trial_, &no_convergence);
    }

    // The callbacks, then the output. x_ is the solution at t.
    Status accept_point(double t)
    {
        t_ = t;
        if (t > 0.0) {
            ++job_.report.steps.accepted;
            if (Status s = end_of_computation(c_, run_, x_); !s)
                return s;
        }
        if (Status s = output_.accepted(t, x_); !s)
            return s;
        if (job_.progress)
            job_.progress(t / a_.tstop);
        return ok_status();
    }

    const AnalysisJob &job_;
    Circuit &c_;
    RunState &run_;
    const Analysis &a_;
    Integrator integrator_;
    NewtonLimits limits_;
    TransientOutput output_;
    Companion companion_;
    TranTiming timing_;
    double hmax_ = 0.0, delmin_ = 0.0;
    double t_ = 0.0;
    std::vector<double> x_, x_last_, trial_; // the last two accepted solutions, the one tried
    double h_last_ = 0.0;                    // the step to x_; 0 before the first
};

} // namespace

Status run_tran(const AnalysisJob &job) { return Transient(job).run(); }

} // namespace ams
