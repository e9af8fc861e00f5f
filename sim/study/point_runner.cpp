/*
 * Runs a single point of a study from the prepared deck to a filled PointRecord. run_point has
 * netlist_at read the deck with the point's values, builds the circuit from that netlist and runs
 * the analyses into a KeptAnalyses, which moves each finished result into the record. A failure at
 * any of these stages doesn't leave as an Error but is noted in the record, beside whatever was
 * gathered before it.
 */
#include "study/point_runner.h"

#include "engine/circuit.h"
#include "netlist/lexer.h"
#include "netlist/tolerance_functions.h"
#include "run/deck_run.h"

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

} // namespace

Status KeptAnalyses::begin_analysis(size_t, const Analysis &, ResultSink *&points, Progress &)
{
    // table_ holds a reference to results_ and so is reused for each analysis. results_ has to be
    // reset here because end_analysis moved the previous contents out, and a failed run may have
    // left partial rows in it.
    results_ = Results{};
    points = &table_;
    return ok_status();
}

Status KeptAnalyses::end_analysis(size_t, const Expected<RunReport> &run,
                                  const std::vector<MeasureResult> &measurements)
{
    // A failed analysis adds nothing and isn't an error here. Results and measurements are pushed
    // together, so entry i of both lists belongs to the same analysis.
    if (!run)
        return ok_status();
    results_.warnings = run->warnings;
    record_.analyses.push_back(std::move(results_));
    record_.measurements.push_back(measurements);
    return ok_status();
}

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
    // One value per step, in the order of plan.steps, which is why k indexes both below.
    const std::vector<double> values = setup.points.values(index);
    ReadOptions options;
    // Parameters go in before the deck is read, so that expressions using them are evaluated with
    // the stepped values. Sources and temperature are set on the finished netlist instead, where
    // they replace what the deck gave.
    for (size_t k = 0; k < plan.steps.size(); ++k)
        if (plan.steps[k].target == StepSweep::Target::Parameter)
            options.parameters[plan.steps[k].name] = values[k];
    ExpressionEvaluator evaluator;
    // The run number is the point's own value when a step supplies it (run_step is that step's
    // index) and the plan's fixed one when run_step is negative.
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

PointRecord run_point(const StudySetup &setup, size_t index, size_t threads)
{
    PointRecord record;
    record.index = index;
    // Returns a copy of the record as it stands, so the index, the notes and the analyses already
    // completed survive a failure.
    auto fail = [&](const Error &e) {
        record.failed = true;
        record.error = e.message;
        return record;
    };
    Expected<Netlist> netlist = netlist_at(setup, index);
    if (!netlist)
        return fail(netlist.error());
    Expected<CircuitPtr> circuit = build_circuit(*netlist, setup.model_search);
    if (!circuit)
        return fail(circuit.error());
    record.notes = build_notes(**circuit);
    KeptAnalyses kept(record);
    if (Status s = run_deck_analyses(**circuit, *netlist, kept, threads); !s)
        return fail(s.error());
    return record;
}

} // namespace ams
