#include "engine/evaluate.h"

#include <algorithm>
#include <type_traits>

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

} // namespace

double source_value(const IndependentSource &s, const RealPoint &point)
{
    if (!point.use_waveforms)
        return s.dc;
    return waveform_value(s.wave, s.dc, point.time, point.timing, &s.cursor);
}

namespace {

using Kind = RealPoint::Kind;

// The matrix entries of the built-in elements: they depend on the kind of
// point and the integration formula's weight ag0 only.
void stamp_built_in_matrix(const Circuit &c, const RealPoint &point, Stamper<double> &s)
{
    stamp_static(c, s);
    for (const Capacitor &cap : c.capacitors) {
        s.element(cap.element);
        if (point.kind == Kind::Transient)
            s.conductance(cap.pos, point.companion->ag0 * cap.capacitance);
        else if (point.kind == Kind::UicStart)
            s.conductance(cap.pos, point.uic_conductance);
    }
    for (const Inductor &l : c.inductors) {
        s.element(l.element);
        s.matrix(l.pos[0], 1.0);
        s.matrix(l.pos[1], -1.0);
        if (point.kind == Kind::UicStart) {
            s.matrix(l.pos[4], 1.0);
            continue;
        }
        s.matrix(l.pos[2], 1.0);
        s.matrix(l.pos[3], -1.0);
        if (point.kind == Kind::Transient)
            s.matrix(l.pos[4], -point.companion->ag0 * l.inductance);
    }
    for (const IndependentSource &src : c.sources) {
        s.element(src.element);
        if (src.type == 'V')
            s.branch(src.pos);
    }
}

// Their right-hand side: the sources at the point's time and the companion
// models' history.
void stamp_capacitor_rhs(const Circuit &c, const RealPoint &point, Stamper<double> &s)
{
    for (size_t k = 0; k < c.capacitors.size(); ++k) {
        const Capacitor &cap = c.capacitors[k];
        s.element(cap.element);
        if (point.kind == Kind::Transient) {
            s.current(cap.a, cap.b, point.companion->cap_history(k));
        } else if (point.kind == Kind::UicStart) {
            s.current(cap.a, cap.b, -point.uic_conductance * cap.ic);
        }
    }
}

// The capacitors' transient currents row by row, each row's in capacitor
// order as the stamps above add them onto zero, so with the same sums; every
// row is written.
// True when every sum is finite, told in the same pass.
template <Companion::Form F>
bool gather_capacitor_rhs_in(const Circuit &c, const Companion &formula, std::vector<double> &rhs)
{
    // A copy the stores below cannot be taken to change.
    const Companion companion = formula;
    const CapacitorRows &rows = c.capacitor_rows;
    const int *start = rows.start.data(), *entries = rows.entries.data();
    double nan_if_not_finite = 0.0; // a sum of x - x: zero, or NaN after an infinity or NaN
    for (size_t row = 0; row < rhs.size(); ++row) {
        double sum = 0.0;
        for (int k = start[row]; k < start[row + 1]; ++k) {
            const int entry = entries[k];
            // A current leaving the row's node enters as its negative.
            sum += entry < 0 ? -companion.history_in<F>(static_cast<size_t>(~entry))
                             : companion.history_in<F>(static_cast<size_t>(entry));
        }
        rhs[row] = sum;
        nan_if_not_finite += sum - sum;
    }
    return nan_if_not_finite == 0.0;
}

bool gather_capacitor_rhs(const Circuit &c, const RealPoint &point, std::vector<double> &rhs)
{
    using Form = Companion::Form;
    const Companion &companion = *point.companion;
    switch (companion.form) {
    case Form::LastTwo:
        return gather_capacitor_rhs_in<Form::LastTwo>(c, companion, rhs);
    case Form::LastAndDerivative:
        return gather_capacitor_rhs_in<Form::LastAndDerivative>(c, companion, rhs);
    case Form::Last:
        break;
    }
    return gather_capacitor_rhs_in<Form::Last>(c, companion, rhs);
}

bool all_finite_values(const std::vector<double> &v)
{
    bool finite = true;
    for (double x : v)
        finite &= x - x == 0.0;
    return finite;
}

// The rows the sources and inductors write, after the capacitors' sums.
bool other_rows_finite(const Circuit &c, const std::vector<double> &rhs)
{
    auto finite = [&rhs](int row) { return row == kGround || std::isfinite(rhs[static_cast<size_t>(row)]); };
    for (const Inductor &l : c.inductors)
        if (!finite(l.branch))
            return false;
    for (const IndependentSource &src : c.sources)
        if (!(src.type == 'V' ? finite(src.branch) : finite(src.a) && finite(src.b)))
            return false;
    return true;
}

// Everything but the capacitors, after them.
void stamp_other_rhs(const Circuit &c, const RealPoint &point, Stamper<double> &s)
{
    for (size_t k = 0; k < c.inductors.size(); ++k) {
        const Inductor &l = c.inductors[k];
        s.element(l.element);
        if (point.kind == Kind::UicStart) {
            s.rhs(l.branch, l.ic);
        } else if (point.kind == Kind::Transient) {
            s.rhs(l.branch, point.companion->ind_history(k));
        }
    }
    for (const IndependentSource &src : c.sources) {
        s.element(src.element);
        const double v = source_value(src, point);
        if (src.type == 'V')
            s.rhs(src.branch, v);
        else
            s.current(src.a, src.b, v);
    }
}

void stamp_built_in_rhs(const Circuit &c, const RealPoint &point, Stamper<double> &s)
{
    stamp_capacitor_rhs(c, point, s);
    stamp_other_rhs(c, point, s);
}

// Only what a point's kind and step decide goes into the key.
bool same_key(const BuiltInMatrix &m, const RealPoint &p)
{
    if (!m.valid || m.kind != static_cast<int>(p.kind))
        return false;
    if (p.kind == Kind::Transient)
        return m.ag0 == p.companion->ag0;
    if (p.kind == Kind::UicStart)
        return m.uic_conductance == p.uic_conductance;
    return true;
}

const std::vector<double> &built_in_matrix(const Circuit &c, RunState &run, const RealPoint &point)
{
    BuiltInMatrix &m = run.built_in_matrix;
    if (!c.shortcuts || !same_key(m, point)) {
        m.valid = false;
        m.values.assign(static_cast<size_t>(c.pattern.nonzeros()), 0.0);
        std::vector<double> no_rhs;
        Stamper<double> s(m.values, no_rhs, nullptr);
        stamp_built_in_matrix(c, point, s);
        m.finite = !s.wrote_non_finite();
        m.kind = static_cast<int>(point.kind);
        m.ag0 = point.kind == Kind::Transient ? point.companion->ag0 : 0.0;
        m.uic_conductance = point.uic_conductance;
        ++m.generation;
        m.valid = true;
    }
    return m.values;
}

} // namespace

bool built_in_rhs(const Circuit &c, const RealPoint &point, std::vector<double> &rhs)
{
    std::vector<double> no_values;
    Stamper<double> s(no_values, rhs, nullptr);
    if (point.kind == Kind::Transient && c.shortcuts) {
        rhs.resize(static_cast<size_t>(c.size()));
        const bool capacitors_finite = gather_capacitor_rhs(c, point, rhs);
        stamp_other_rhs(c, point, s);
        return capacitors_finite && other_rows_finite(c, rhs);
    }
    rhs.assign(static_cast<size_t>(c.size()), 0.0);
    stamp_capacitor_rhs(c, point, s);
    stamp_other_rhs(c, point, s);
    return all_finite_values(rhs);
}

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

namespace {

using cd = std::complex<double>;

// The built-in elements in AC; `omega` multiplies every reactive entry.
template <class T>
void stamp_built_in_ac(const Circuit &c, T omega, Stamper<T> &s)
{
    stamp_static(c, s);
    for (const Capacitor &cap : c.capacitors) {
        s.element(cap.element);
        s.conductance(cap.pos, omega * cap.capacitance);
    }
    for (const Inductor &l : c.inductors) {
        s.element(l.element);
        s.branch(l.pos);
        s.matrix(l.pos[4], -omega * l.inductance);
    }
    for (const IndependentSource &src : c.sources) {
        s.element(src.element);
        if (src.type == 'V') {
            s.branch(src.pos);
            s.rhs(src.branch, T(src.ac));
        } else {
            s.current(src.a, src.b, T(src.ac));
        }
    }
}

const BuiltInAc &built_in_ac(const Circuit &c, RunState &run)
{
    BuiltInAc &m = run.built_in_ac;
    if (!m.valid) {
        const size_t nnz = static_cast<size_t>(c.pattern.nonzeros());
        // The real part, then the reactive coefficients; the phasors with them.
        std::vector<cd> parts(nnz, 0.0), rhs(static_cast<size_t>(c.size()), 0.0), no_rhs(rhs.size(), 0.0);
        Stamper<cd> real(parts, no_rhs, nullptr);
        stamp_built_in_ac(c, cd(0.0, 0.0), real);
        m.g_finite = !real.wrote_non_finite();
        m.g.resize(nnz);
        for (size_t k = 0; k < nnz; ++k)
            m.g[k] = parts[k].real();
        std::fill(parts.begin(), parts.end(), 0.0);
        Stamper<cd> reactive(parts, rhs, nullptr);
        stamp_built_in_ac(c, cd(0.0, 1.0), reactive);
        m.b.resize(nnz);
        for (size_t k = 0; k < nnz; ++k)
            m.b[k] = parts[k].imag();
        m.rhs = std::move(rhs);
        m.valid = true;
    }
    return m;
}

} // namespace

Status assemble_ac(Circuit &c, RunState &run, double omega, const std::vector<std::complex<double>> &x,
                   std::vector<std::complex<double>> &values, std::vector<std::complex<double>> &rhs, StampLog *log,
                   bool *matrix_finite)
{
    Stamper<cd> s(values, rhs, log);
    bool base_finite = false;
    if (log || !c.shortcuts) {
        values.assign(static_cast<size_t>(c.pattern.nonzeros()), 0.0);
        rhs.assign(static_cast<size_t>(c.size()), 0.0);
        stamp_built_in_ac(c, cd(0.0, omega), s);
    } else {
        // One pass instead of every element's stamps; each reactive entry is
        // omega times the sum of its coefficients rather than the sum of
        // omega times each, the same to rounding.
        const BuiltInAc &m = built_in_ac(c, run);
        values.resize(m.g.size());
        bool reactive_finite = true;
        for (size_t k = 0; k < values.size(); ++k) {
            const double im = omega * m.b[k];
            reactive_finite &= std::isfinite(im);
            values[k] = cd(m.g[k], im);
        }
        rhs = m.rhs;
        base_finite = m.g_finite && reactive_finite;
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
