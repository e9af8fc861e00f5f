/*
 * Runs one plug-in instance's model at an invented point and looks for signs that it touched guard
 * items. Trial::run does this in real mode and then in AC mode, calling evaluate three times in
 * each: twice with the guards armed and once with them holding plain numbers. evaluate sets up the
 * host context, installs the inputs, calls the model and gathers its results into one flat list of
 * doubles. run checks that list for guard marks and compares the lists bit for bit. The guards are
 * shared, so they are armed again after being filled.
 */
#include "engine/trial_evaluation.h"

#include <algorithm>
#include <complex>
#include <cstring>
#include <optional>

#include "engine/run_state.h"
#include "plugins/host_context.h"
#include "plugins/record_guards.h"

namespace ams {

namespace {

// Everything the model hands back or leaves in the instance's own records.
using Outputs = std::vector<double>;

void append(Outputs &out, double v) { out.push_back(v); }
// Complex values are stored as two doubles, so the mark check and the bit comparison treat both
// modes alike.
void append(Outputs &out, const std::complex<double> &v)
{
    out.push_back(v.real());
    out.push_back(v.imag());
}
void append(Outputs &out, const ac_complex &v)
{
    out.push_back(v.re);
    out.push_back(v.im);
}

// Compares bits instead of using ==, under which a NaN would differ from itself and make a
// repeatable model look unrepeatable. In return, 0.0 and -0.0 count as different.
bool same_bits(const Outputs &a, const Outputs &b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// A point with no zero in it, so a factor the model reads is not hidden by
// a zero it multiplies; unknown u is 0.5 + 0.25 (u mod 7).
double trial_value(int unknown) { return unknown < 0 ? 0.0 : 0.5 + 0.25 * (unknown % 7); }

class Trial {
public:
    Trial(Circuit &c, int index) : c_(c), index_(index), pi_(*c.instances[index])
    {
        // One value per unknown, with an imaginary part half the real one so that both parts are
        // nonzero: unknown 3 gets 0.5 + 0.25 * 3 = 1.25, and 1.25 + 0.625j for AC.
        for (int u = 0; u < c.size(); ++u) {
            x_.push_back(trial_value(u));
            xc_.emplace_back(trial_value(u), 0.5 * trial_value(u));
        }
    }

    Status run()
    {
        for (const bool ac : {false, true}) {
            RecordGuards &guards = RecordGuards::shared();
            Outputs first, again, filled;
            guards.arm();
            if (Status s = evaluate(ac, first); !s)
                return s;
            // A write to a guard need not show in the outputs, so it is asked for separately,
            // before the outputs are searched for marks.
            if (auto use = guards.written())
                return error(*use);
            for (double v : first)
                if (auto use = RecordGuards::marked(v))
                    return error(*use);
            // A model that reads a guard but loses its mark on the way (a
            // comparison, fmax) shows it by computing something else when
            // the guards hold plain numbers; a model with state of its own
            // may differ from one call to the next, and is not judged so.
            if (Status s = evaluate(ac, again); !s)
                return s;
            guards.fill(1.0);
            Status s = evaluate(ac, filled);
            // Armed again before the status is checked, so that a failed evaluation does not leave
            // plain numbers in the shared guards.
            guards.arm();
            if (!s)
                return s;
            if (same_bits(first, again) && !same_bits(again, filled))
                return Error{located(pi_.where, pi_.name + ": the model reads items its interface file " +
                                                    pi_.model->plugin->interface_path() + " does not declare (" +
                                                    counts() + ")")};
        }
        // Clears what the last trial call left in the flows and terms, so a successful trial ends
        // with them at zero.
        reset();
        return ok_status();
    }

private:
    Status evaluate(bool ac, Outputs &out)
    {
        // Names the trial in the messages of the services it calls.
        RunState trial;
        trial.point_label = ac ? "trial AC evaluation" : "trial evaluation";
        HostScope scope(c_, ac ? HostMode::Ac : HostMode::Real, &trial);
        HostContext &ctx = host_context();
        ctx.quiet = true;
        ctx.current = index_;
        if (ac)
            ctx.xc = &xc_;
        else
            ctx.x = &x_;
        // Inputs are installed again for each call because the model may have changed its
        // quantities in the previous one; the comparison in run relies on equal starting values.
        install(ac);
        // Flows and terms are zeroed too, so that nothing from the previous call can end up in
        // what collect gathers.
        reset();
        pi_.model->plugin->iteration(ac ? AMS_ITER_AC : AMS_ITER_REAL)(pi_.records->instance(), 1);
        // A fault raised during the call is picked up here, before any output is gathered, and
        // ends the trial with that error.
        if (Status s = take_fault(); !s)
            return s;
        collect(ac, out);
        return ok_status();
    }

    // What the engine installs before an evaluation, for this instance only.
    void install(bool ac)
    {
        // Node records are addressed by node id but valued by unknown; a ground pin has a negative
        // unknown and so gets 0. Real and AC values are both written, whatever the mode.
        for (size_t p = 0; p < pi_.pin_node.size(); ++p) {
            const int id = pi_.pin_node[p];
            const int u = pi_.pin_unknown[p];
            c_.node_records->value(static_cast<size_t>(id)) = trial_value(u);
            c_.node_records->ac_value(static_cast<size_t>(id)) = {trial_value(u), 0.5 * trial_value(u)};
        }
        for (const InputBindingResolved &in : pi_.inputs) {
            // A bound input is the difference of its two nodes, in step with the solution vectors:
            // unknown 1 against unknown 0 gives 0.75 - 0.5 = 0.25, and 0.25 + 0.125j in AC. A
            // constant input does not vary, so its AC value is zero.
            const double v = in.constant ? in.value : trial_value(in.plus) - trial_value(in.minus);
            if (ac)
                pi_.records->quantity_ac_value(in.quantity) = {in.constant ? 0.0 : v, in.constant ? 0.0 : 0.5 * v};
            else
                pi_.records->quantity_value(in.quantity) = v;
        }
    }

    // The order of gathering is fixed, since same_bits compares by position. Quantities are
    // included because a model may leave its result there rather than in a flow or term.
    void collect(bool ac, Outputs &out) const
    {
        if (ac) {
            for (const auto &f : pi_.pin_flow_ac)
                append(out, f);
            for (const auto &t : pi_.term_ac)
                append(out, t);
        } else {
            for (double f : pi_.pin_flow)
                append(out, f);
            for (double t : pi_.term)
                append(out, t);
        }
        for (int q = 0; q < pi_.records->quantity_count(); ++q) {
            if (ac)
                append(out, pi_.records->quantity_ac_value(q));
            else
                append(out, pi_.records->quantity_value(q));
        }
        for (int p = 0; p < pi_.records->pin_count(); ++p) {
            const ams_terminal *t = pi_.records->terminal(p);
            if (ac)
                append(out, t->ac_flow);
            else
                append(out, t->flow);
        }
    }

    void reset()
    {
        std::fill(pi_.pin_flow.begin(), pi_.pin_flow.end(), 0.0);
        std::fill(pi_.pin_flow_ac.begin(), pi_.pin_flow_ac.end(), 0.0);
        std::fill(pi_.term.begin(), pi_.term.end(), 0.0);
        std::fill(pi_.term_ac.begin(), pi_.term_ac.end(), 0.0);
    }

    Error error(const GuardUse &use) const { return guard_use_error(pi_, use); }

    // Builds the part of the message that lets the user compare the interface with the model, such
    // as "it declares 2 pins, 1 quantity and 0 generics".
    std::string counts() const
    {
        const ModelInterface &mi = pi_.model->interface;
        auto n = [](size_t k, const char *one, const char *many) {
            return std::to_string(k) + " " + (k == 1 ? one : many);
        };
        return "it declares " + n(mi.pins.size(), "pin", "pins") + ", " +
               n(mi.quantities.size(), "quantity", "quantities") + " and " +
               n(mi.generics.size(), "generic", "generics");
    }

    Circuit &c_;
    int index_;
    PluginInstance &pi_;
    // The host context is given pointers to these two vectors, so they must stay in place while
    // the model runs.
    std::vector<double> x_;
    std::vector<std::complex<double>> xc_;
};

} // namespace

// The temporary Trial lives until run has returned, which covers the model calls that use its
// vectors.
Status trial_evaluation(Circuit &c, int index) { return Trial(c, index).run(); }

Error guard_use_error(const PluginInstance &pi, const GuardUse &use)
{
    return Error{located(
        pi.where, pi.name + ": " + guard_use_message(use, pi.model->interface, pi.model->plugin->interface_path()))};
}

} // namespace ams
