// Option checks, signal selection, and dispatch to the analyses.
#include "run/simulator.h"

#include <cmath>

#include "analyses/analyses.h"
#include "engine/circuit.h"

namespace ams {

namespace {

Status check_options(const Options &o)
{
    // Written as a negated "greater than" because NaN fails every comparison: "reltol <= 0" would
    // let it through. isfinite then turns away infinity.
    if (!(o.reltol > 0.0 && std::isfinite(o.reltol)))
        return Error{"option reltol must be a positive number"};
    if (!(o.abstol > 0.0 && std::isfinite(o.abstol)))
        return Error{"option abstol must be a positive number"};
    if (!(o.vntol > 0.0 && std::isfinite(o.vntol)))
        return Error{"option vntol must be a positive number"};
    if (o.itl1 < 1 || o.itl4 < 1)
        return Error{"options itl1 and itl4 must be at least 1"};
    if (!(o.trtol > 0.0 && std::isfinite(o.trtol)) || !(o.chgtol > 0.0 && std::isfinite(o.chgtol)))
        return Error{"options trtol and chgtol must be positive numbers"};
    if (o.maxord < 1)
        return Error{"option maxord must be at least 1"};
    return ok_status();
}

// The outputs, then each watched signal that is not one of them.
Expected<SignalSet> sampled_signals(Circuit &c, const std::vector<std::string> &outputs,
                                    const std::vector<std::string> &watched)
{
    auto signals = select_signals(c, outputs);
    if (!signals || watched.empty())
        return signals;
    auto extra = select_signals(c, watched);
    if (!extra)
        return extra;
    // Outputs V(a), V(b) with watched V(b), V(c) become V(a), V(b), V(c). The outputs keep their
    // places at the front, which the reported count in run_analysis depends on.
    for (size_t k = 0; k < extra->signals.size(); ++k) {
        bool known = false;
        // Searches the list as it grows, so a signal watched twice is also added once.
        for (const Signal &s : signals->signals)
            known = known || same_name(s.name, extra->signals[k].name);
        if (!known) {
            // A signal and its probe share an index, so the two lists must be extended together.
            signals->signals.push_back(extra->signals[k]);
            signals->probes.push_back(extra->probes[k]);
        }
    }
    return signals;
}

} // namespace

// Checks the options and resolves the signal names before any analysis starts, so an error there
// reaches the caller without the sink having been called. After that the analysis for the kind
// gets everything through one job.
Expected<RunReport> run_analysis(Circuit &circuit, RunState &run, const Analysis &analysis, const Options &options,
                                 const std::vector<std::string> &outputs, const std::vector<std::string> &watched,
                                 ResultSink &sink, const Progress &progress)
{
    if (Status s = check_options(options); !s)
        return s.error();
    // Selected on their own for their count, which becomes shape.reported; the sampled set below
    // starts with these same signals and may go on with watched ones.
    auto reported = select_signals(circuit, outputs);
    if (!reported)
        return Error{located(analysis.where, reported.error().message)};
    auto signals = sampled_signals(circuit, outputs, watched);
    if (!signals)
        return Error{located(analysis.where, signals.error().message)};

    ResultShape shape;
    shape.title = circuit.title;
    shape.signals = signals->signals;
    shape.reported = reported->signals.size();
    // The run state can serve several analyses in a row, so warnings left from an earlier one are
    // dropped here and the report lists only this one's.
    run.warnings.clear();
    RunReport report;
    const AnalysisJob job{circuit, run, analysis, options, *signals, shape, sink, progress, report};
    Status status = ok_status();
    switch (analysis.kind) {
    case Analysis::Kind::Op:
        status = run_op(job);
        break;
    case Analysis::Kind::Dc:
        status = run_dc(job);
        break;
    case Analysis::Kind::Ac:
        status = run_ac(job);
        break;
    case Analysis::Kind::Tran:
        status = run_tran(job);
        break;
    }
    // Done whether or not the analysis succeeded, so its label does not stay in a run state that
    // the next analysis uses.
    run.point_label.clear();
    // The sink is ended only after a successful analysis, and an error from ending it fails the
    // run as well. A sink must therefore cope with never being ended.
    if (status)
        status = sink.end();
    if (!status)
        return status.error();
    report.warnings = run.warnings.lines();
    return report;
}

// Uses a run state of its own, so nothing carries over from one call to the next.
Expected<RunReport> run_analysis(Circuit &circuit, const Analysis &analysis, const Options &options,
                                 const std::vector<std::string> &outputs, const std::vector<std::string> &watched,
                                 ResultSink &sink, const Progress &progress)
{
    RunState run(circuit);
    return run_analysis(circuit, run, analysis, options, outputs, watched, sink, progress);
}

Expected<Results> run_analysis(Circuit &circuit, const Analysis &analysis, const Options &options,
                               const std::vector<std::string> &outputs, const Progress &progress)
{
    Results results;
    ResultTable table(results);
    // Nothing is watched, so every sampled signal is a reported one and the table keeps them all.
    auto report = run_analysis(circuit, analysis, options, outputs, {}, table, progress);
    if (!report)
        return report.error();
    // Set only after the run, because the table's begin resets the whole of results, warnings
    // included.
    results.warnings = std::move(report->warnings);
    return results;
}

} // namespace ams
