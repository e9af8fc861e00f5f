#include "engine/evaluate.h"

#include <algorithm>
#include <type_traits>

#include "plugins/host_context.h"

namespace ams {

namespace {

template <class T>
T at(const std::vector<T> &x, int unknown)
{
    return unknown == kGround ? T(0.0) : x[unknown];
}

template <class T>
void add(std::vector<T> &values, int pos, T v)
{
    if (pos >= 0)
        values[pos] += v;
}

template <class T>
void add_rhs(std::vector<T> &rhs, int unknown, T v)
{
    if (unknown != kGround)
        rhs[unknown] += v;
}

template <class T>
void stamp_conductance(std::vector<T> &values, const int pos[4], T g)
{
    add(values, pos[0], g);
    add(values, pos[1], -g);
    add(values, pos[2], -g);
    add(values, pos[3], g);
}

// Current leaving node a into the element, entering node b.
template <class T>
void stamp_current(std::vector<T> &rhs, int a, int b, T i)
{
    add_rhs(rhs, a, -i);
    add_rhs(rhs, b, i);
}

// KCL coupling of a branch current and the branch row V(a) - V(b).
template <class T>
void stamp_branch(std::vector<T> &values, const int pos[4])
{
    add(values, pos[0], T(1.0));
    add(values, pos[1], T(-1.0));
    add(values, pos[2], T(1.0));
    add(values, pos[3], T(-1.0));
}

template <class T>
void stamp_vccs(std::vector<T> &values, const Vccs &g)
{
    const T gm(g.gm);
    add(values, g.pos[0], gm);
    add(values, g.pos[1], -gm);
    add(values, g.pos[2], -gm);
    add(values, g.pos[3], gm);
}

// Mirrors the solution into the node records and the input quantities, so
// the plug-in sees what VPin would tell it.
void install_real(Circuit &c, const std::vector<double> &x)
{
    for (size_t id = 0; id < c.node_records->size(); ++id)
        c.node_records->value(id) = at(x, c.node_unknown[id]);
    for (auto &pi : c.instances)
        for (const InputBindingResolved &in : pi->inputs)
            pi->records->quantity_value(in.quantity) = in.constant ? in.value : at(x, in.plus) - at(x, in.minus);
}

void install_ac(Circuit &c, const std::vector<std::complex<double>> &x)
{
    for (size_t id = 0; id < c.node_records->size(); ++id) {
        const std::complex<double> v = at(x, c.node_unknown[id]);
        c.node_records->ac_value(id) = {v.real(), v.imag()};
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
template <class T>
Status evaluate_plugins(Circuit &c, int slot, const std::vector<T> &x, std::vector<T> &values, std::vector<T> &rhs)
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

        ctx.current = static_cast<int>(i);
        pi.model->plugin->iteration(slot)(pi.records->instance(), 1);
        if (Status s = take_fault(); !s)
            return s;

        for (size_t p = 0; p < flows.size(); ++p)
            add_rhs(rhs, pi.pin_unknown[p], -flows[p]);
        for (size_t l = 0; l < pi.locations.size(); ++l) {
            const JacobianLocation &loc = pi.locations[l];
            for (int k = 0; k < loc.ncols; ++k) {
                const T d = terms[l] * loc.sign[k];
                add(values, loc.pos[k], d);
                add_rhs(rhs, loc.row, d * x[loc.col[k]]);
            }
        }
    }
    return ok_status();
}

} // namespace

double source_value(const IndependentSource &s, const RealPoint &point)
{
    if (!point.use_waveforms)
        return s.dc;
    return waveform_value(s.wave, s.dc, point.time, point.timing);
}

Status assemble_real(Circuit &c, const RealPoint &point, const std::vector<double> &x,
                     std::vector<double> &values, std::vector<double> &rhs)
{
    values.assign(static_cast<size_t>(c.pattern.nonzeros()), 0.0);
    rhs.assign(static_cast<size_t>(c.size()), 0.0);
    using Kind = RealPoint::Kind;

    for (const Resistor &r : c.resistors)
        stamp_conductance(values, r.pos, r.conductance);

    for (size_t k = 0; k < c.capacitors.size(); ++k) {
        const Capacitor &cap = c.capacitors[k];
        if (point.kind == Kind::Transient) {
            // Trapezoidal: i1 = 2C/h (v1 - v0) - i0; backward Euler: i1 = C/h (v1 - v0).
            const double geq = (point.trapezoidal ? 2.0 : 1.0) * cap.capacitance / point.h;
            const double ieq = geq * point.previous->cap_v[k] + (point.trapezoidal ? point.previous->cap_i[k] : 0.0);
            stamp_conductance(values, cap.pos, geq);
            stamp_current(rhs, cap.a, cap.b, -ieq);
        } else if (point.kind == Kind::UicStart) {
            stamp_conductance(values, cap.pos, point.uic_conductance);
            stamp_current(rhs, cap.a, cap.b, -point.uic_conductance * cap.ic);
        }
    }

    for (size_t k = 0; k < c.inductors.size(); ++k) {
        const Inductor &l = c.inductors[k];
        add(values, l.pos[0], 1.0);
        add(values, l.pos[1], -1.0);
        if (point.kind == Kind::UicStart) {
            add(values, l.pos[4], 1.0);
            add_rhs(rhs, l.branch, l.ic);
            continue;
        }
        add(values, l.pos[2], 1.0);
        add(values, l.pos[3], -1.0);
        if (point.kind == Kind::Transient) {
            // Trapezoidal: v1 - 2L/h i1 = -2L/h i0 - v0; backward Euler: v1 - L/h i1 = -L/h i0.
            const double req = (point.trapezoidal ? 2.0 : 1.0) * l.inductance / point.h;
            add(values, l.pos[4], -req);
            add_rhs(rhs, l.branch,
                    -req * point.previous->ind_i[k] - (point.trapezoidal ? point.previous->ind_v[k] : 0.0));
        }
    }

    for (const Vccs &g : c.vccs)
        stamp_vccs(values, g);

    for (const IndependentSource &s : c.sources) {
        const double v = source_value(s, point);
        if (s.type == 'V') {
            stamp_branch(values, s.pos);
            add_rhs(rhs, s.branch, v);
        } else {
            stamp_current(rhs, s.a, s.b, v);
        }
    }

    if (c.instances.empty())
        return ok_status();
    HostScope scope(c, HostMode::Real);
    host_context().x = &x;
    install_real(c, x);
    return evaluate_plugins<double>(c, AMS_ITER_REAL, x, values, rhs);
}

Status assemble_ac(Circuit &c, double omega, const std::vector<std::complex<double>> &x,
                   std::vector<std::complex<double>> &values, std::vector<std::complex<double>> &rhs)
{
    using cd = std::complex<double>;
    values.assign(static_cast<size_t>(c.pattern.nonzeros()), 0.0);
    rhs.assign(static_cast<size_t>(c.size()), 0.0);

    for (const Resistor &r : c.resistors)
        stamp_conductance(values, r.pos, cd(r.conductance));
    for (const Capacitor &cap : c.capacitors)
        stamp_conductance(values, cap.pos, cd(0.0, omega * cap.capacitance));
    for (const Inductor &l : c.inductors) {
        const int pos[4] = {l.pos[0], l.pos[1], l.pos[2], l.pos[3]};
        stamp_branch(values, pos);
        add(values, l.pos[4], cd(0.0, -omega * l.inductance));
    }
    for (const Vccs &g : c.vccs)
        stamp_vccs(values, g);
    for (const IndependentSource &s : c.sources) {
        if (s.type == 'V') {
            stamp_branch(values, s.pos);
            add_rhs(rhs, s.branch, s.ac);
        } else {
            stamp_current(rhs, s.a, s.b, s.ac);
        }
    }

    if (c.instances.empty())
        return ok_status();
    HostScope scope(c, HostMode::Ac);
    host_context().xc = &x;
    install_ac(c, x);
    return evaluate_plugins<cd>(c, AMS_ITER_AC, x, values, rhs);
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

Status end_of_computation(Circuit &c, const std::vector<double> &x)
{
    if (c.instances.empty())
        return ok_status();
    HostScope scope(c, HostMode::Real);
    host_context().x = &x;
    install_real(c, x);
    return run_callbacks(c);
}

Status end_of_computation_ac(Circuit &c, const std::vector<std::complex<double>> &x)
{
    if (c.instances.empty())
        return ok_status();
    HostScope scope(c, HostMode::Ac);
    host_context().xc = &x;
    install_ac(c, x);
    return run_callbacks(c);
}

} // namespace ams
