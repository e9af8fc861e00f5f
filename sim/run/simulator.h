// Running analyses on a built circuit: the options checked, the signals
// picked, then the analysis itself.
#ifndef AMS_SIM_RUN_SIMULATOR_H
#define AMS_SIM_RUN_SIMULATOR_H

#include <string>
#include <vector>

#include "analyses/run_report.h"
#include "common/expected.h"
#include "engine/circuit_build.h"
#include "engine/run_state.h"
#include "netlist/netlist.h"
#include "plugins/plugin_loader.h"
#include "results/results.h"

namespace ams {

// Runs one analysis and streams its rows into `sink` (begin, add..., end).
// Sampled at each point: the `outputs` (the .print/.save list; empty: every
// signal), which the shape reports, then the `watched` signals not among
// them (for measurements). An unknown name is an error at the analysis.
// `run` is what the analysis changes as it goes (made with RunState(circuit));
// the analyses of one deck share one, so a later one starts from the
// solver's factors of the one before.
Expected<RunReport> run_analysis(Circuit &circuit, RunState &run, const Analysis &analysis, const Options &options,
                                 const std::vector<std::string> &outputs, const std::vector<std::string> &watched,
                                 ResultSink &sink, const Progress &progress);
// The same on a run state of its own.
Expected<RunReport> run_analysis(Circuit &circuit, const Analysis &analysis, const Options &options,
                                 const std::vector<std::string> &outputs, const std::vector<std::string> &watched,
                                 ResultSink &sink, const Progress &progress);

// The same, every point of the outputs kept in memory.
Expected<Results> run_analysis(Circuit &circuit, const Analysis &analysis, const Options &options,
                               const std::vector<std::string> &outputs, const Progress &progress);

} // namespace ams

#endif
