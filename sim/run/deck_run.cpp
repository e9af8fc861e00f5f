/*
 * Runs a deck's analyses in turn, sending each point both to the destination's sink and to the
 * measurements. Points pass through the par() columns first, when the deck has some, and then
 * reach the fan-out, so both receivers see the same rows.
 */
#include "run/deck_run.h"

#include <memory>

#include "engine/run_state.h"
#include "output/sinks.h"
#include "results/computed_columns.h"
#include "run/simulator.h"

namespace ams {

Status run_deck_analyses(Circuit &circuit, const Netlist &netlist, DeckDestination &destination, size_t threads)
{
    RunState state(circuit, threads); // one for the deck: each analysis starts from the last one's factors
    for (size_t i = 0; i < netlist.analyses.size(); ++i) {
        const Analysis &a = netlist.analyses[i];
        ResultSink *points = nullptr;
        Progress progress;
        if (Status s = destination.begin_analysis(i, a, points, progress); !s)
            return s;
        MeasurementSink measurements(netlist.measurements, a.kind);
        SinkFanout all;
        // The destination may leave points null; the analysis still runs, for the measurements
        // alone or just for its report.
        if (points)
            all.attach(*points);
        if (!measurements.empty())
            all.attach(measurements);
        // par() outputs are computed from the columns the analysis samples.
        std::unique_ptr<ComputedColumns> computed;
        if (!netlist.computed_outputs.empty())
            computed = std::make_unique<ComputedColumns>(netlist.outputs, netlist.computed_outputs, all);
        ResultSink &sink = computed ? static_cast<ResultSink &>(*computed) : all;
        const Expected<RunReport> run =
            run_analysis(circuit, state, a, netlist.options, computed ? computed->sampled() : netlist.outputs,
                         measurements.watched(), sink, progress);
        // Called before the run's own error is looked at, so the destination hears of a failed run
        // too. If both fail, the destination's error is the one returned.
        if (Status s = destination.end_analysis(i, run, measurements.results()); !s)
            return s;
        if (!run)
            return run.error();
    }
    return ok_status();
}

std::vector<bool> measured_analyses(const Netlist &netlist)
{
    std::vector<bool> flags;
    // The sink is built only to ask whether it would measure anything, the same test the run makes
    // before attaching it.
    for (const Analysis &a : netlist.analyses)
        flags.push_back(!MeasurementSink(netlist.measurements, a.kind).empty());
    return flags;
}

} // namespace ams
