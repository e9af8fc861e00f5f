// The four analyses, one file each, and the operating point they share.
#ifndef AMS_SIM_ANALYSES_ANALYSES_H
#define AMS_SIM_ANALYSES_ANALYSES_H

#include <string>
#include <vector>

#include "engine/circuit.h"
#include "engine/evaluate.h"
#include "engine/run_state.h"
#include "common/expected.h"
#include "netlist/netlist.h"
#include "results/results.h"
#include "engine/signals.h"
#include "analyses/run_report.h"
#include "common/number_text.h"

namespace ams {

struct AnalysisJob {
    Circuit &circuit;
    RunState &run; // what the analysis changes as it goes
    const Analysis &analysis;
    const Options &options;
    const SignalSet &signals;
    // Title and signals filled in; each analysis completes it before begin().
    const ResultShape &shape;
    ResultSink &sink;
    const Progress &progress;
    RunReport &report;
};

// More points than this is taken for a mistake rather than run.
constexpr double kMaxPoints = 1e7;
// ".dc sweep has too many points: N, at most M"
std::string too_many_points(const char *analysis, double count);

// Newton to the DC solution at `point` (x: guess in, solution out), then the
// end-of-computation callbacks. Errors lead with the analysis' location.
// With point.hold_nodesets the .nodeset nodes are held until a first
// solution is found, then released.
Status solve_operating_point(const AnalysisJob &job, const RealPoint &point, std::vector<double> &x);
// The DC bias point of the circuit as it stands, from zero, with the
// .nodeset nodes held at first: the .op result and the point AC linearises at.
Status solve_bias_point(const AnalysisJob &job, std::vector<double> &x);

// "file:line:col: <point>" for the solver's messages at the current point.
std::string point_context(const AnalysisJob &job);

// One point to the sink, counted.
template <class T>
Status emit(const AnalysisJob &job, double scale, double outer, const std::vector<T> &values)
{
    ++job.report.points;
    return job.sink.add(scale, outer, values);
}

// Each streams its points to job.sink, from begin() to the last add(); the
// caller ends the sink.
Status run_op(const AnalysisJob &job);
Status run_dc(const AnalysisJob &job);
Status run_ac(const AnalysisJob &job);
Status run_tran(const AnalysisJob &job);

} // namespace ams

#endif
