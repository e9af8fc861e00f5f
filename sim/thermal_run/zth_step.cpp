#include "thermal_run/zth_step.h"

#include <algorithm>
#include <cmath>

#include "common/names.h"
#include "engine/simulator.h"
#include "engine/waveforms.h"
#include "thermal_run/time_span.h"

namespace ams {

namespace {

constexpr const char *kSource = "i.zth.step"; // no deck's element name has a dot at the top level

// Every source holds its value at t = 0 and gives no AC stimulus, so the
// step's rise is the only one.
void freeze_sources(Netlist &netlist)
{
    for (Element &e : netlist.elements) {
        if (e.type != 'V' && e.type != 'I')
            continue;
        if (e.wave.kind != Waveform::Kind::None) {
            e.value = waveform_value(e.wave, e.dc_given ? e.value : 0.0, 0.0, TranTiming{1.0, 1.0});
            e.wave = Waveform{};
            e.dc_given = true;
        }
        e.has_ac = false;
    }
}

bool has_node(const Netlist &netlist, const std::string &node)
{
    for (const Element &e : netlist.elements)
        for (const std::string &n : e.nodes)
            if (n == node)
                return true;
    return false;
}

// Heat into `node`: a current source from the reference.
Element power_source(const std::string &node, const SourceLocation &where)
{
    Element e;
    e.type = 'I';
    e.name = kSource;
    e.nodes = {"0", node};
    e.value = 0.0;
    e.where = where;
    return e;
}

Analysis analysis_at(Analysis::Kind kind, const SourceLocation &where)
{
    Analysis a;
    a.kind = kind;
    a.where = where;
    return a;
}

Expected<Results> run(const Netlist &netlist, const Analysis &a, const std::vector<std::string> &outputs,
                      const std::vector<std::string> &model_dirs)
{
    Expected<CircuitPtr> circuit = build_circuit(netlist, model_search_path(netlist, model_dirs));
    if (!circuit)
        return circuit.error();
    return run_analysis(**circuit, a, netlist.options, outputs, nullptr);
}

// The impedance at `at` for heat into the power node, from 1e-15 to 1e15 Hz.
Expected<TimeSpan> span_of(Netlist netlist, const std::string &probe, const ZthStepRequest &rq)
{
    netlist.elements.back().has_ac = true;
    netlist.elements.back().ac_mag = 1.0;
    Analysis a = analysis_at(Analysis::Kind::Ac, netlist.elements.back().where);
    a.ac_sweep = Analysis::AcSweep::Dec;
    a.ac_points = 10;
    a.ac_fstart = 1e-15;
    a.ac_fstop = 1e15;
    Expected<Results> r = run(netlist, a, {probe}, rq.model_dirs);
    if (!r)
        return r.error();
    std::vector<std::complex<double>> z;
    for (const auto &row : r->cplx)
        z.push_back(row.at(0));
    return time_span(r->scale, z);
}

// The values at the grid's times, which are time points of the run (its
// source has a corner at each).
Expected<thermal::Curve> on_grid(const Results &r, const std::vector<double> &grid, double base, double power)
{
    thermal::Curve c;
    size_t k = 0;
    for (double t : grid) {
        while (k < r.scale.size() && r.scale[k] < t * (1 - 1e-12))
            ++k;
        if (k == r.scale.size() || std::abs(r.scale[k] - t) > 1e-9 * t)
            return Error{"internal: the transient has no time point at " + std::to_string(t) + " s"};
        c.t.push_back(t);
        c.zth.push_back((r.real[k].at(0) - base) / power);
    }
    return c;
}

} // namespace

Expected<ZthStepResult> run_zth_step(Netlist netlist, const ZthStepRequest &rq)
{
    const std::string power_node = lower_case(rq.power_node);
    const std::string at_node = rq.at_node.empty() ? power_node : lower_case(rq.at_node);
    for (const std::string &n : {power_node, at_node})
        if (n == "0" || n == "gnd" || !has_node(netlist, n))
            return Error{"node '" + n + "' is not a node of the deck"};
    if (!(std::isfinite(rq.power) && rq.power != 0.0))
        return Error{"the power step must be a nonzero number of watts"};
    if (!(rq.reltol > 0 && rq.reltol < 1))
        return Error{"--reltol must lie in (0, 1)"};
    const SourceLocation where{netlist.elements.empty() ? FileName() : netlist.elements.front().where.file, 0, 0};
    freeze_sources(netlist);
    netlist.analyses.clear();
    netlist.measurements.clear();
    netlist.initial_conditions.clear();
    netlist.elements.push_back(power_source(power_node, where));
    const std::string probe = "V(" + at_node + ")";

    TimeSpan span;
    if (rq.from > 0 && rq.to > rq.from) {
        span.from = rq.from;
        span.to = rq.to;
    } else {
        Expected<TimeSpan> s = span_of(netlist, probe, rq);
        if (!s)
            return s.error();
        span = *s;
    }
    if (span.to / span.from > 1e10)
        return Error{"the circuit spans more than 10 decades of time (" + std::to_string(span.from) + " to " +
                     std::to_string(span.to) + " s): give --from and --to"};

    // The operating point without the step: every node's value becomes an
    // initial condition, so the run starts there and the step is exact at 0.
    Expected<Results> op = run(netlist, analysis_at(Analysis::Kind::Op, where), {}, rq.model_dirs);
    if (!op)
        return op.error();
    double base = 0.0;
    for (size_t i = 0; i < op->signals.size(); ++i) {
        const std::string &name = op->signals[i].name;
        if (name.size() < 4 || name.compare(0, 2, "V(") != 0 || name.find(',') != std::string::npos)
            continue;
        NodeValue v;
        v.node = lower_case(name.substr(2, name.size() - 3));
        v.value = op->real.at(0).at(i);
        v.where = where;
        netlist.initial_conditions.push_back(v);
        if (v.node == at_node)
            base = v.value;
    }
    for (Element &e : netlist.elements) // inductors carry their operating current
        if (e.type == 'L' && !e.has_ic)
            for (size_t i = 0; i < op->signals.size(); ++i)
                if (same_name(op->signals[i].name, "I(" + e.name + ")")) {
                    e.has_ic = true;
                    e.ic = op->real.at(0).at(i);
                }

    const std::vector<double> grid = thermal::log_grid(span.from, span.to, rq.per_decade);
    Element &step = netlist.elements.back();
    step.value = rq.power;
    step.wave.kind = Waveform::Kind::Pwl;
    step.wave.params = {0.0, rq.power};
    for (double t : grid) {
        step.wave.params.push_back(t);
        step.wave.params.push_back(rq.power);
    }
    // Tolerances to match: relative reltol, and absolute ones a reltol of
    // the rise the step will bring.
    const double rise = std::max(std::abs(rq.power) * span.dc, 1e-300);
    netlist.options.reltol = rq.reltol;
    netlist.options.vntol = std::min(netlist.options.vntol, rq.reltol * rise);
    netlist.options.abstol = std::min(netlist.options.abstol, rq.reltol * std::abs(rq.power));
    Analysis tran = analysis_at(Analysis::Kind::Tran, where);
    tran.tstep = span.to / 50;
    tran.tstop = span.to;
    tran.uic = true;
    Expected<Results> r = run(netlist, tran, {probe}, rq.model_dirs);
    if (!r)
        return r.error();
    Expected<thermal::Curve> curve = on_grid(*r, grid, base, rq.power);
    if (!curve)
        return curve.error();
    ZthStepResult out;
    out.curve = std::move(*curve);
    out.time_points = static_cast<long>(r->scale.size());
    return out;
}

} // namespace ams
