#include "engine/built_in_system.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace ams {

namespace {

using Kind = RealPoint::Kind;
using cd = std::complex<double>;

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

// What stamp_static leaves to the kind of point, in the order the whole
// is stamped.
void stamp_built_in_rest(const Circuit &c, const RealPoint &point, Stamper<double> &s)
{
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

} // namespace

double source_value(const IndependentSource &s, const RealPoint &point)
{
    if (!point.use_waveforms)
        return s.dc;
    return waveform_value(s.wave, s.dc, point.time, point.timing, &s.cursor);
}

// The matrix entries of the built-in elements: they depend on the kind of
// point and the integration formula's weight ag0 only.
void stamp_built_in_matrix(const Circuit &c, const RealPoint &point, Stamper<double> &s)
{
    stamp_static(c, s);
    stamp_built_in_rest(c, point, s);
}

void stamp_built_in_rhs(const Circuit &c, const RealPoint &point, Stamper<double> &s)
{
    stamp_capacitor_rhs(c, point, s);
    stamp_other_rhs(c, point, s);
}

const std::vector<double> &built_in_matrix(const Circuit &c, RunState &run, const RealPoint &point)
{
    BuiltInMatrix &m = run.built_in_matrix;
    if (!c.shortcuts || !same_key(m, point)) {
        m.valid = false;
        const size_t nnz = static_cast<size_t>(c.pattern.nonzeros());
        std::vector<double> no_rhs;
        // From the second rebuild on (a transient's change of step), the
        // static elements' share is kept and copied: the sums that follow
        // start from the same values as when stamped afresh.
        if (c.shortcuts && m.generation > 0) {
            if (m.static_values.size() != nnz) {
                m.static_values.assign(nnz, 0.0);
                Stamper<double> s(m.static_values, no_rhs, nullptr);
                stamp_static(c, s);
                m.static_finite = !s.wrote_non_finite();
            }
            m.values = m.static_values;
            Stamper<double> s(m.values, no_rhs, nullptr);
            stamp_built_in_rest(c, point, s);
            m.finite = m.static_finite && !s.wrote_non_finite();
        } else {
            m.values.assign(nnz, 0.0);
            Stamper<double> s(m.values, no_rhs, nullptr);
            stamp_built_in_matrix(c, point, s);
            m.finite = !s.wrote_non_finite();
        }
        m.kind = static_cast<int>(point.kind);
        m.ag0 = point.kind == Kind::Transient ? point.companion->ag0 : 0.0;
        m.uic_conductance = point.uic_conductance;
        ++m.generation;
        m.valid = true;
    }
    return m.values;
}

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

// The built-in elements in AC; `omega` multiplies every reactive entry.
void stamp_built_in_ac(const Circuit &c, std::complex<double> omega, Stamper<std::complex<double>> &s)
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
            s.rhs(src.branch, std::complex<double>(src.ac));
        } else {
            s.current(src.a, src.b, std::complex<double>(src.ac));
        }
    }
}

BuiltInAc &built_in_ac(const Circuit &c, RunState &run)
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
        m.b_finite = true;
        m.b_largest = 0.0;
        for (size_t k = 0; k < nnz; ++k) {
            m.b[k] = parts[k].imag();
            m.b_finite = m.b_finite && std::isfinite(m.b[k]);
            m.b_largest = std::max(m.b_largest, std::fabs(m.b[k]));
        }
        m.given_known = false;
        m.rhs = std::move(rhs);
        m.valid = true;
    }
    return m;
}

} // namespace ams
