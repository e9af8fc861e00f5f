#include "engine/evaluate.h"

#include <algorithm>
#include <type_traits>

#include "engine/built_in_system.h"
#include "engine/evaluation_checks.h"
#include "engine/stamper.h"
#include "plugins/host_context.h"

namespace ams {

namespace {

template <class T>
T at(const std::vector<T> &x, int unknown)
{
    return unknown == kGround ? T(0.0) : x[unknown];
}

// Mirrors the solution into the node records and the input quantities, so
// the plug-in sees what VPin would tell it. A plug-in reaches only the
// records of its pins' nodes, so only those are kept up to date.
void install_real(Circuit &c, const std::vector<double> &x)
{
    for (int id : c.pin_nodes)
        c.node_records->value(static_cast<size_t>(id)) = at(x, c.node_unknown[static_cast<size_t>(id)]);
    for (auto &pi : c.instances)
        for (const InputBindingResolved &in : pi->inputs)
            pi->records->quantity_value(in.quantity) = in.constant ? in.value : at(x, in.plus) - at(x, in.minus);
}

void install_ac(Circuit &c, const std::vector<std::complex<double>> &x)
{
    for (int id : c.pin_nodes) {
        const std::complex<double> v = at(x, c.node_unknown[static_cast<size_t>(id)]);
        c.node_records->ac_value(static_cast<size_t>(id)) = {v.real(), v.imag()};
    }
    for (auto &pi : c.instances) {
        for (const InputBindingResolved &in : pi->inputs) {
            // A constant has no small-signal part.
            const std::complex<double> v = in.constant ? 0.0 : at(x, in.plus) - at(x, in.minus);
            pi->records->quantity_ac_value(in.quantity) = {v.real(), v.imag()};
        }
    }
}

// One iteration entry per instance: its flows go into the KCL rows and its
// terms into the Jacobian; rhs gets J x so that solving gives the new
// estimate rather than a correction.
// In a transient a model's pin charges join its flows as the integration
// formula's companion, i = ag0 q + history, their derivatives its terms.
void add_charge_currents(PluginInstance &pi, const Companion &companion)
{
    const double ag0 = companion.ag0;
    for (size_t p = 0; p < pi.pin_flow.size(); ++p)
        pi.pin_flow[p] += ag0 * pi.pin_charge[p] + companion.charge_history(static_cast<size_t>(pi.first_charge) + p);
    for (size_t l = 0; l < pi.term.size(); ++l)
        pi.term[l] += ag0 * pi.charge_term[l];
}

// `point` (real mode only) says whether model charges count: only in a
// transient step.
template <class T>
Status evaluate_plugins(Circuit &c, const RunState &run, int slot, const std::vector<T> &x, Stamper<T> &s,
                        const RealPoint *point)
{
    HostContext &ctx = host_context();
    for (size_t i = 0; i < c.instances.size(); ++i) {
        PluginInstance &pi = *c.instances[i];
        std::vector<T> &flows = [&]() -> std::vector<T> & {
            if constexpr (std::is_same_v<T, double>)
                return pi.pin_flow;
            else
                return pi.pin_flow_ac;
        }();
        std::vector<T> &terms = [&]() -> std::vector<T> & {
            if constexpr (std::is_same_v<T, double>)
                return pi.term;
            else
                return pi.term_ac;
        }();
        std::fill(flows.begin(), flows.end(), T(0.0));
        std::fill(terms.begin(), terms.end(), T(0.0));
        forget_given(pi);
        if constexpr (std::is_same_v<T, double>)
            std::fill(pi.charge_term.begin(), pi.charge_term.end(), 0.0);

        ctx.current = static_cast<int>(i);
        pi.model->plugin->iteration(slot)(pi.records->instance(), 1);
        if (Status st = take_fault(); !st)
            return st;
        if (Status st = check_flows_given(pi, run.point_label, slot == AMS_ITER_AC); !st)
            return st;
        if constexpr (std::is_same_v<T, double>) {
            if (pi.has_charges && point && point->kind == RealPoint::Kind::Transient)
                add_charge_currents(pi, *point->companion);
        }

        s.element(pi.element);
        for (size_t p = 0; p < flows.size(); ++p)
            s.rhs(pi.pin_unknown[p], -flows[p]);
        for (size_t l = 0; l < pi.locations.size(); ++l) {
            const JacobianLocation &loc = pi.locations[l];
            for (int k = 0; k < loc.ncols; ++k) {
                const T d = terms[l] * loc.sign[k];
                s.matrix(loc.pos[k], d);
                s.rhs(loc.row, d * x[loc.col[k]]);
            }
        }
    }
    return ok_status();
}

// A held node's row becomes V(node) = value. Its node-voltage entries give
// way; when branch currents enter the row they stay, and a stiff diagonal
// makes the value win, as SPICE does.
void apply_holds(const std::vector<NodeHold> &holds, std::vector<double> &values, std::vector<double> &rhs,
                 std::vector<int> *touched)
{
    constexpr double kStiff = 1e10;
    for (const NodeHold &h : holds) {
        for (int slot : h.voltage_slots)
            values[static_cast<size_t>(slot)] = 0.0;
        const double g = h.current_slots.empty() ? 1.0 : kStiff;
        values[static_cast<size_t>(h.diagonal)] = g;
        rhs[static_cast<size_t>(h.unknown)] = g * h.value;
        if (touched) {
            touched->insert(touched->end(), h.voltage_slots.begin(), h.voltage_slots.end());
            touched->push_back(h.diagonal);
        }
    }
}

using Kind = RealPoint::Kind;
using cd = std::complex<double>;

} // namespace

Status assemble_real(Circuit &c, RunState &run, const RealPoint &point, const std::vector<double> &x,
                     std::vector<double> &values, std::vector<double> &rhs, StampLog *log,
                     const std::vector<double> *built_in, bool *matrix_finite, const BuiltInRows *rows_only)
{
    Stamper<double> s(values, rhs, log);
    bool base_finite = false;
    std::vector<int> *touched = nullptr;
    // A logged assembly stamps everything so that each entry has its element.
    if (log) {
        if (&values == &run.real_system.values)
            run.real_system.forget();
        values.assign(static_cast<size_t>(c.pattern.nonzeros()), 0.0);
        rhs.assign(static_cast<size_t>(c.size()), 0.0);
        stamp_built_in_matrix(c, point, s);
        stamp_built_in_rhs(c, point, s);
    } else {
        const std::vector<double> &matrix = built_in_matrix(c, run, point);
        // The run's own system starts from what it already holds.
        RealSystem &kept = run.real_system;
        if (&values == &kept.values && c.shortcuts) {
            kept.start_from(matrix, run.built_in_matrix.generation);
            s.track(kept.touched());
            touched = kept.touched();
        } else {
            if (&values == &kept.values)
                kept.forget();
            values = matrix;
        }
        base_finite = run.built_in_matrix.finite;
        if (rows_only)
            for (size_t k = 0; k < rows_only->rows->size(); ++k)
                rhs[static_cast<size_t>((*rows_only->rows)[k])] = (*rows_only->values)[k];
        else if (built_in)
            rhs = *built_in;
        else
            built_in_rhs(c, point, rhs);
    }

    if (!c.behavioural.empty()) {
        const double time = point.kind == Kind::Transient || point.use_waveforms ? point.time : 0.0;
        if (Status st = stamp_behavioural_real(c, time, x, s, run.point_label); !st)
            return st;
    }
    if (!c.instances.empty()) {
        HostScope scope(c, HostMode::Real, &run);
        host_context().x = &x;
        install_real(c, x);
        if (Status st = evaluate_plugins<double>(c, run, AMS_ITER_REAL, x, s, &point); !st)
            return st;
    }
    // .ic after .nodeset: a node given both keeps its .ic value.
    if (point.hold_nodesets)
        apply_holds(c.nodesets, values, rhs, touched);
    if (point.hold_initial_conditions)
        apply_holds(c.initial_conditions, values, rhs, touched);
    if (matrix_finite) // the holds write finite values
        *matrix_finite = base_finite && !s.wrote_non_finite();
    return ok_status();
}

Status assemble_ac(Circuit &c, RunState &run, double omega, const std::vector<std::complex<double>> &x,
                   std::vector<std::complex<double>> &values, std::vector<std::complex<double>> &rhs, StampLog *log,
                   bool *matrix_finite, bool *formed)
{
    Stamper<cd> s(values, rhs, log);
    bool base_finite = false;
    bool forming = false;
    // Where the other stamps write: to be found, or checked to be given.
    std::vector<int> stamped;
    BuiltInAc *m = nullptr;
    if (log || !c.shortcuts) {
        values.assign(static_cast<size_t>(c.pattern.nonzeros()), 0.0);
        rhs.assign(static_cast<size_t>(c.size()), 0.0);
        stamp_built_in_ac(c, cd(0.0, omega), s);
    } else {
        m = &built_in_ac(c, run);
        values.resize(m->g.size());
        forming = formed && m->given_known;
        if (forming) {
            for (int q : m->given_entries)
                values[static_cast<size_t>(q)] = cd(m->g[static_cast<size_t>(q)], omega * m->b[static_cast<size_t>(q)]);
            // As the whole pass's test of every omega b, told by the largest.
            base_finite = m->g_finite && (m->b.empty() || (m->b_finite && std::isfinite(omega * m->b_largest)));
        } else {
            // One pass instead of every element's stamps; each reactive entry
            // is omega times the sum of its coefficients rather than the sum
            // of omega times each, the same to rounding.
            bool reactive_finite = true;
            for (size_t k = 0; k < values.size(); ++k) {
                const double im = omega * m->b[k];
                reactive_finite &= std::isfinite(im);
                values[k] = cd(m->g[k], im);
            }
            base_finite = m->g_finite && reactive_finite;
        }
        rhs = m->rhs;
        if (forming || !m->given_known)
            s.track(&stamped);
    }
    stamp_behavioural_ac(c, s);
    if (!c.instances.empty()) {
        HostScope scope(c, HostMode::Ac, &run);
        host_context().xc = &x;
        host_context().omega = omega;
        install_ac(c, x);
        if (Status st = evaluate_plugins<cd>(c, run, AMS_ITER_AC, x, s, nullptr); !st)
            return st;
    }
    bool follows = false;
    if (m && !m->given_known) {
        m->given.assign(m->g.size(), 0);
        for (int q : stamped)
            m->given[static_cast<size_t>(q)] = 1;
        m->given_entries.clear();
        for (size_t q = 0; q < m->given.size(); ++q)
            if (m->given[q])
                m->given_entries.push_back(static_cast<int>(q));
        m->given_known = true;
        follows = true;
    } else if (forming) {
        // An entry stamped that was not given sits on a stale value: the
        // system is assembled whole, and is not the formula's. (The given
        // entries stay as they are: a solver may be reading them.)
        bool outside = false;
        for (int q : stamped)
            outside = outside || !m->given[static_cast<size_t>(q)];
        if (outside) {
            *formed = false;
            return assemble_ac(c, run, omega, x, values, rhs, log, matrix_finite, nullptr);
        }
        follows = true;
    }
    if (formed)
        *formed = follows;
    if (matrix_finite)
        *matrix_finite = base_finite && !s.wrote_non_finite();
    return ok_status();
}

namespace {

Status run_callbacks(Circuit &c)
{
    HostContext &ctx = host_context();
    for (const EndComputed &e : c.end_computed) {
        ctx.current = e.instance;
        e.callback(c.instances[e.instance]->records->instance());
        if (Status s = take_fault(); !s)
            return s;
    }
    return ok_status();
}

} // namespace

Status end_of_computation(Circuit &c, RunState &run, const std::vector<double> &x)
{
    if (c.instances.empty())
        return ok_status();
    HostScope scope(c, HostMode::Real, &run);
    host_context().x = &x;
    install_real(c, x);
    return run_callbacks(c);
}

Status end_of_computation_ac(Circuit &c, RunState &run, double omega, const std::vector<std::complex<double>> &x)
{
    if (c.instances.empty())
        return ok_status();
    HostScope scope(c, HostMode::Ac, &run);
    host_context().xc = &x;
    host_context().omega = omega;
    install_ac(c, x);
    return run_callbacks(c);
}

} // namespace ams
