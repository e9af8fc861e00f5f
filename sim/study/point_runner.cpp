#include "study/point_runner.h"

#include "engine/circuit.h"
#include "netlist/lexer.h"
#include "netlist/tolerance_functions.h"
#include "output/sinks.h"

namespace ams {

namespace {

// A stepped source must be one of the deck's V or I sources, and a .dc
// sweep of it would overwrite the stepped value.
Status set_source(Netlist &n, const StepSweep &step, double value)
{
    for (Element &e : n.elements) {
        if ((e.type != 'V' && e.type != 'I') || !same_name(e.name, step.name))
            continue;
        for (const Analysis &a : n.analyses)
            if (a.kind == Analysis::Kind::Dc && (same_name(a.dc_source, e.name) || same_name(a.dc_source2, e.name)))
                return error_at(step.where, "swept by .dc, so it cannot be stepped too", step.name);
        e.value = value;
        e.dc_given = true;
        return ok_status();
    }
    return error_at(step.where, "unknown V or I source in .step", step.name);
}

// Fails the analysis at the first point after a stop was asked for.
class StopCheck : public ResultSink {
public:
    explicit StopCheck(const std::function<bool()> &stop) : stop_(stop) {}
    Status begin(const ResultShape &) override { return check(); }
    Status add(double, double, const std::vector<double> &) override { return check(); }
    Status add(double, double, const std::vector<std::complex<double>> &) override { return check(); }
    Status end() override { return ok_status(); }

private:
    Status check() const { return stop_ && stop_() ? Status(Error{kStopped}) : ok_status(); }
    const std::function<bool()> &stop_;
};

} // namespace

const char *const kStopped = "stopped";

std::vector<StepAxis> step_axes(const StudyPlan &plan)
{
    std::vector<StepAxis> axes;
    for (const StepSweep &s : plan.steps)
        axes.push_back({s.name, s.values});
    return axes;
}

Expected<Netlist> netlist_at(const StudySetup &setup, size_t index)
{
    const StudyPlan &plan = setup.plan;
    const std::vector<double> values = setup.points.values(index);
    ReadOptions options;
    for (size_t k = 0; k < plan.steps.size(); ++k)
        if (plan.steps[k].target == StepSweep::Target::Parameter)
            options.parameters[plan.steps[k].name] = values[k];
    ExpressionEvaluator evaluator;
    RandomDraws draws(plan.seed, plan.run_step >= 0 ? values[static_cast<size_t>(plan.run_step)] : plan.fixed_run);
    define_tolerance_functions(evaluator, draws);
    options.evaluator = &evaluator;
    Expected<Netlist> netlist = read_prepared(setup.deck, options);
    if (!netlist)
        return netlist;
    for (size_t k = 0; k < plan.steps.size(); ++k) {
        const StepSweep &step = plan.steps[k];
        if (step.target == StepSweep::Target::Temperature)
            netlist->options.temp = values[k];
        if (step.target == StepSweep::Target::Source)
            if (Status s = set_source(*netlist, step, values[k]); !s)
                return s.error();
    }
    return netlist;
}

PointRecord run_point(const StudySetup &setup, size_t index)
{
    Expected<Netlist> netlist = netlist_at(setup, index);
    if (!netlist) {
        PointRecord record;
        record.failed = true;
        record.error = netlist.error().message;
        record.index = index;
        return record;
    }
    PointRecord record = run_netlist(*netlist, setup.model_search);
    record.index = index;
    return record;
}

PointRecord run_netlist(const Netlist &netlist, const std::vector<std::string> &model_search, const PointHooks &hooks)
{
    PointRecord record;
    auto fail = [&](const Error &e) {
        record.failed = true;
        record.error = e.message;
        return record;
    };
    Expected<CircuitPtr> circuit = build_circuit(netlist, model_search);
    if (!circuit)
        return fail(circuit.error());
    record.notes = build_notes(**circuit);
    for (size_t i = 0; i < netlist.analyses.size(); ++i) {
        const Analysis &a = netlist.analyses[i];
        // The outputs kept whole (one run's memory), the measurements made
        // as the points come.
        Results results;
        ResultTable table(results);
        MeasurementSink measurements(netlist.measurements, a.kind);
        StopCheck stop(hooks.stop);
        SinkFanout all;
        if (hooks.stop)
            all.attach(stop);
        all.attach(table);
        if (!measurements.empty())
            all.attach(measurements);
        Progress progress;
        if (hooks.progress)
            progress = [&hooks, i](double fraction) { hooks.progress(i, fraction); };
        Expected<RunReport> run =
            run_analysis(**circuit, a, netlist.options, netlist.outputs, measurements.watched(), all, progress);
        if (!run)
            return fail(run.error());
        results.warnings = std::move(run->warnings);
        record.analyses.push_back(std::move(results));
        record.measurements.push_back(measurements.results());
    }
    return record;
}

} // namespace ams
