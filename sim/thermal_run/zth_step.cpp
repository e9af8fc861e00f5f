#include "thermal_run/zth_step.h"

#include <algorithm>
#include <cmath>

#include "common/names.h"
#include "run/simulator.h"
#include "engine/waveforms.h"
#include "thermal_run/time_span.h"

namespace ams {

namespace {

// A deck's own names have no dot, and flattened ones read "i.x<instance>...":
// this one meets neither.
constexpr const char *kSource = "i.zth.step";

// Every source holds its value at t = 0 and gives no AC stimulus, so the
// step's rise is the only one. A circuit of linear elements only rises the
// same from any bias: there every source is zero, and the run holds the
// rise alone, not the rise on top of an ambient temperature, which would
// spend digits the truncation error estimate needs.
void freeze_sources(Netlist &netlist, bool linear)
{
    for (Element &e : netlist.elements) {
        if (e.type != 'V' && e.type != 'I')
            continue;
        if (linear) {
            e.value = 0.0;
            e.wave = {};
            e.dc_given = true;
        } else if (e.wave->kind != Waveform::Kind::None) {
            e.value = waveform_value(*e.wave, e.dc_given ? e.value : 0.0, 0.0, TranTiming{1.0, 1.0});
            e.wave = {};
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

// The impedance at `at` for heat into the power node, swept in pieces of
// three decades out from 1 Hz, down until a decade has settled and up until
// a decade is capacitive: sweeping far beyond either makes the matrix
// singular at no gain.
Expected<TimeSpan> span_of(Netlist netlist, const std::string &probe, const ZthStepRequest &rq)
{
    netlist.elements.back().has_ac = true;
    netlist.elements.back().ac_mag = 1.0;
    Expected<CircuitPtr> circuit = build_circuit(netlist, model_search_path(netlist, rq.model_dirs));
    if (!circuit)
        return circuit.error();
    constexpr int kPerDecade = 10, kPieces = 5; // 1e-15 to 1e15 Hz at most
    std::vector<double> f;
    std::vector<std::complex<double>> z;
    auto sweep = [&](double f0, double f1) -> Status {
        Analysis a = analysis_at(Analysis::Kind::Ac, netlist.elements.back().where);
        a.ac_sweep = Analysis::AcSweep::Dec;
        a.ac_points = kPerDecade;
        a.ac_fstart = f0;
        a.ac_fstop = f1;
        Expected<Results> r = run_analysis(**circuit, a, netlist.options, {probe}, nullptr);
        if (!r)
            return r.error();
        std::vector<double> nf;
        std::vector<std::complex<double>> nz;
        for (size_t k = 0; k < r->scale.size(); ++k) {
            nf.push_back(r->scale[k]);
            nz.push_back(r->cplx[k].at(0));
        }
        // joined in order, the shared end once
        if (!f.empty() && f0 >= f.back()) {
            f.insert(f.end(), nf.begin() + 1, nf.end());
            z.insert(z.end(), nz.begin() + 1, nz.end());
        } else {
            if (!f.empty()) {
                nf.insert(nf.end(), f.begin() + 1, f.end());
                nz.insert(nz.end(), z.begin() + 1, z.end());
            }
            f = std::move(nf);
            z = std::move(nz);
        }
        return ok_status();
    };
    if (Status s = sweep(1e-3, 1e3); !s)
        return s.error();
    for (int k = 1; k <= kPieces; ++k) {
        Expected<SpanEnds> ends = span_ends(f, z);
        if (!ends)
            return ends.error();
        if (ends->settled < kPerDecade)
            if (Status s = sweep(f.front() * 1e-3, f.front()); !s)
                return s.error();
        if (ends->capacitive < kPerDecade)
            if (Status s = sweep(f.back(), f.back() * 1e3); !s)
                return s.error();
    }
    return time_span(f, z);
}

// What a run hands on to the next: every node's value and every
// inductor's current, named as the analyses name them.
struct State {
    std::vector<std::string> signals; // "V(node)"..., then "I(inductor)"...
    std::vector<double> values;
    size_t probe = 0; // the index of V(at)
};

Expected<State> operating_state(const Netlist &netlist, const std::string &at_node, const ZthStepRequest &rq,
                                const SourceLocation &where)
{
    Expected<Results> op = run(netlist, analysis_at(Analysis::Kind::Op, where), {}, rq.model_dirs);
    if (!op)
        return op.error();
    State st;
    bool found = false;
    for (size_t i = 0; i < op->signals.size(); ++i) {
        const std::string &name = op->signals[i].name;
        const bool node = name.size() > 3 && name.compare(0, 2, "V(") == 0 && name.find(',') == std::string::npos;
        bool inductor = false;
        for (const Element &e : netlist.elements)
            inductor = inductor || (e.type == 'L' && same_name(name, "I(" + e.name + ")"));
        if (!node && !inductor)
            continue;
        if (node && lower_case(name.substr(2, name.size() - 3)) == at_node) {
            st.probe = st.signals.size();
            found = true;
        }
        st.signals.push_back(name);
        st.values.push_back(op->real.at(0).at(i));
    }
    if (!found)
        return Error{"node '" + at_node + "' has no value in the operating point"};
    return st;
}

// The circuit starts in `st`: nodes as initial conditions, inductors with
// their currents, every capacitor from its nodes.
void start_in(Netlist &netlist, const State &st, const SourceLocation &where)
{
    netlist.initial_conditions.clear();
    for (size_t i = 0; i < st.signals.size(); ++i) {
        const std::string &name = st.signals[i];
        if (name[0] == 'V') {
            NodeValue v;
            v.node = lower_case(name.substr(2, name.size() - 3));
            v.value = st.values[i];
            v.where = where;
            netlist.initial_conditions.push_back(v);
        }
    }
    for (Element &e : netlist.elements) {
        if (e.type == 'C')
            e.has_ic = false;
        if (e.type == 'L')
            for (size_t i = 0; i < st.signals.size(); ++i)
                if (same_name(st.signals[i], "I(" + e.name + ")")) {
                    e.has_ic = true;
                    e.ic = st.values[i];
                }
    }
}

// A transient holds some eleven decades between its longest and shortest
// step; runs of six decades each stay well inside, each starting from the
// state the one before ended in (the circuit does not change after 0).
constexpr double kDecadesPerRun = 1e6;

// One run from `start` through the grid times grid[first..last], every one a
// corner of the step's source and so a time point of the run.
Status run_piece(Netlist netlist, const ZthStepRequest &rq, const std::vector<double> &grid, size_t first, size_t last,
                 double start, State &st, thermal::Curve &curve, long &points, const SourceLocation &where, double base)
{
    start_in(netlist, st, where);
    Element &step = netlist.elements.back();
    step.value = rq.power;
    step.wave->kind = Waveform::Kind::Pwl;
    step.wave->params = {0.0, rq.power};
    for (size_t k = first; k <= last; ++k) {
        step.wave->params.push_back(grid[k] - start);
        step.wave->params.push_back(rq.power);
    }
    Analysis tran = analysis_at(Analysis::Kind::Tran, where);
    tran.tstep = grid[first] - start; // the first step below the first grid time
    tran.tstop = grid[last] - start;
    tran.tmax = tran.tstop / 50;
    tran.uic = true;
    Expected<Results> r = run(netlist, tran, st.signals, rq.model_dirs);
    if (!r)
        return r.error();
    size_t row = 0;
    for (size_t k = first; k <= last; ++k) {
        const double t = grid[k] - start;
        while (row < r->scale.size() && r->scale[row] < t * (1 - 1e-12))
            ++row;
        if (row == r->scale.size() || std::abs(r->scale[row] - t) > 1e-9 * t)
            return Error{"internal: the transient has no time point at " + std::to_string(grid[k]) + " s"};
        curve.t.push_back(grid[k]);
        curve.zth.push_back((r->real[row].at(st.probe) - base) / rq.power);
    }
    st.values = r->real.back();
    points += static_cast<long>(r->scale.size());
    return ok_status();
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
    if (!(rq.reltol >= 0 && rq.reltol < 1))
        return Error{"--reltol must lie in (0, 1)"};
    bool linear = true;
    for (const Element &e : netlist.elements)
        linear = linear && e.type != 'N';
    const double reltol = rq.reltol > 0 ? rq.reltol : linear ? kLinearReltol : kBiasedReltol;
    const SourceLocation where{netlist.elements.empty() ? FileName() : netlist.elements.front().where.file, 0, 0};
    freeze_sources(netlist, linear);
    netlist.analyses.clear();
    netlist.measurements.clear();
    netlist.initial_conditions.clear();
    netlist.elements.push_back(power_source(power_node, where));

    TimeSpan span;
    if (rq.from > 0 && rq.to > rq.from) {
        span.from = rq.from;
        span.to = rq.to;
    } else {
        Expected<TimeSpan> s = span_of(netlist, "V(" + at_node + ")", rq);
        if (!s)
            return s.error();
        span = *s;
    }
    if (span.to / span.from > 1.001e14)
        return Error{"the circuit spans more than 14 decades of time (" + std::to_string(span.from) + " to " +
                     std::to_string(span.to) + " s): give --from and --to"};

    // The operating point without the step is where the first run starts,
    // so the step is exact at 0.
    Expected<State> st = operating_state(netlist, at_node, rq, where);
    if (!st)
        return st.error();
    const double base = st->values[st->probe];
    // Tolerances to match: relative reltol, and absolute ones a reltol of
    // the rise the step will bring.
    const double rise = std::max(std::abs(rq.power) * span.dc, 1e-300);
    netlist.options.reltol = reltol;
    netlist.options.vntol = std::min(netlist.options.vntol, reltol * rise);
    netlist.options.abstol = std::min(netlist.options.abstol, reltol * std::abs(rq.power));

    const std::vector<double> grid = thermal::log_grid(span.from, span.to, rq.per_decade);
    ZthStepResult out;
    double start = 0.0;
    for (size_t first = 0; first < grid.size();) {
        const double reach = (start > 0 ? start : grid[first]) * kDecadesPerRun;
        size_t last = first;
        while (last + 1 < grid.size() && grid[last + 1] <= reach * (1 + 1e-12))
            ++last;
        if (Status s = run_piece(netlist, rq, grid, first, last, start, *st, out.curve, out.time_points, where, base);
            !s)
            return s.error();
        start = grid[last];
        first = last + 1;
    }
    return out;
}

} // namespace ams
