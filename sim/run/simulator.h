// The engine's face to the CLI: build a circuit from a netlist (loading and
// elaborating every plug-in instance), then run analyses on it.
#ifndef AMS_SIM_SIMULATOR_H
#define AMS_SIM_SIMULATOR_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/expected.h"
#include "netlist/netlist.h"
#include "results/results.h"

namespace ams {

class Circuit; // owns the loaded plug-ins, the instance records and the unknowns

// Folders searched for NAME.so and NAME.json, in order: the --models folders,
// then AMS_MODEL_PATH (colon-separated), the netlist's folder, the models
// installed beside the executable (../lib/ams-models), and the folder where
// the project's own plug-in is built.
std::vector<std::string> model_search_path(const Netlist &netlist,
                                           const std::vector<std::string> &cli_dirs);

struct CircuitDeleter {
    void operator()(Circuit *c) const;
};
using CircuitPtr = std::unique_ptr<Circuit, CircuitDeleter>;

Expected<CircuitPtr> build_circuit(const Netlist &netlist, const std::vector<std::string> &search_path);

// One-line notes about the circuit as built (e.g. a negative resistance),
// located; it still simulates.
const std::vector<std::string> &build_notes(const Circuit &circuit);

// fraction in [0, 1]; called now and then during sweeps (a transient: the
// fraction of its simulated time)
using Progress = std::function<void(double fraction)>;

// How a transient got through its time: steps accepted (time points), and
// steps tried again smaller because their error was too large or Newton's
// iteration did not converge.
struct StepCounts {
    long accepted = 0;
    long rejected = 0;
    long newton_failures = 0;
};

struct RunReport {
    size_t points = 0;                 // rows handed to the sink
    std::vector<std::string> warnings; // host messages, already counted
    StepCounts steps;                  // transient only
};

// Runs one analysis and streams its rows into `sink` (begin, add..., end).
// Sampled at each point: the `outputs` (the .print/.save list; empty: every
// signal), which the shape reports, then the `watched` signals not among
// them (for measurements). An unknown name is an error at the analysis.
Expected<RunReport> run_analysis(Circuit &circuit, const Analysis &analysis, const Options &options,
                                 const std::vector<std::string> &outputs, const std::vector<std::string> &watched,
                                 ResultSink &sink, const Progress &progress);

// The same, every point of the outputs kept in memory.
Expected<Results> run_analysis(Circuit &circuit, const Analysis &analysis, const Options &options,
                               const std::vector<std::string> &outputs, const Progress &progress);

} // namespace ams

#endif
