// The engine's API: option checks, signal selection, and dispatch to the
// analyses. build_circuit lives with the circuit construction.
#include "engine/simulator.h"

#include <cmath>

#include "analyses/analyses.h"
#include "engine/circuit.h"

namespace ams {

// Defined where circuit.h is included, because delete needs the complete type to run the
// destructor.
void CircuitDeleter::operator()(Circuit *c) const { delete c; }

const std::vector<std::string> &build_notes(const Circuit &circuit) { return circuit.notes; }

namespace {

Status check_options(const Options &o)
{
    // The comparison is written positively and then negated so that NaN, for which every
    // comparison is false, is rejected along with zero and negatives; isfinite rejects infinity.
    if (!(o.reltol > 0.0 && std::isfinite(o.reltol)))
        return Error{"option reltol must be a positive number"};
    if (!(o.abstol > 0.0 && std::isfinite(o.abstol)))
        return Error{"option abstol must be a positive number"};
    if (!(o.vntol > 0.0 && std::isfinite(o.vntol)))
        return Error{"option vntol must be a positive number"};
    if (o.itl1 < 1 || o.itl4 < 1)
        return Error{"options itl1 and itl4 must be at least 1"};
    return ok_status();
}

} // namespace

Expected<Results> run_analysis(Circuit &circuit, const Analysis &analysis, const Options &options,
                               const std::vector<std::string> &outputs, const Progress &progress)
{
    if (Status s = check_options(options); !s)
        return s.error();
    // Names are resolved before anything is run, so an unknown output ends the call without an
    // analysis. The error is given the analysis's location.
    auto signals = select_signals(circuit, outputs);
    if (!signals)
        return Error{located(analysis.where, signals.error().message)};

    Results results;
    results.title = circuit.title;
    // Copied rather than moved, since the job below still needs the selected set.
    results.signals = signals->signals;
    // The circuit outlives a run, so warnings from an earlier analysis are dropped here; otherwise
    // they would be listed again in these results.
    circuit.warnings.clear();
    const AnalysisJob job{circuit, analysis, options, *signals, progress};
    Status status = ok_status();
    switch (analysis.kind) {
    case Analysis::Kind::Op:
        status = run_op(job, results);
        break;
    case Analysis::Kind::Dc:
        status = run_dc(job, results);
        break;
    case Analysis::Kind::Ac:
        status = run_ac(job, results);
        break;
    case Analysis::Kind::Tran:
        status = run_tran(job, results);
        break;
    }
    // Done before the status is looked at, so the label of the last point does not stay on the
    // circuit after a failed analysis either.
    circuit.point_label.clear();
    if (!status)
        return status.error();
    results.warnings = circuit.warnings.lines();
    return results;
}

} // namespace ams
