// A deck's analyses run one after another on its circuit, each streamed to
// where the caller sends it, with the deck's measurements made as its points
// come. A single run writes its files as the points come; a study point keeps
// them; a program using the host as a library sends them where it likes.
#ifndef AMS_SIM_RUN_DECK_RUN_H
#define AMS_SIM_RUN_DECK_RUN_H

#include <cstddef>
#include <vector>

#include "analyses/run_report.h"
#include "common/expected.h"
#include "engine/circuit_build.h"
#include "measure/measurements.h"
#include "netlist/netlist.h"
#include "results/results.h"

namespace ams {

// Where each analysis goes.
class DeckDestination {
public:
    virtual ~DeckDestination() = default;
    // Before analysis `index` (of netlist.analyses) runs: the sink of its
    // points, which sees every sampled signal (the shape's first `reported`
    // are the deck's outputs, the rest are only for the measurements), and
    // how its progress is told (may be empty). An error stops the run.
    virtual Status begin_analysis(size_t index, const Analysis &analysis, ResultSink *&points, Progress &progress) = 0;
    // After it ran, also when it failed (the error then ends the run once
    // this returns): what it reported and its measurements, one per
    // measurement of its kind in the deck's order. An error stops the run.
    virtual Status end_analysis(size_t index, const Expected<RunReport> &run,
                                const std::vector<MeasureResult> &measurements) = 0;
};

// The deck's analyses, in its order, on `circuit` (built from `netlist`), on
// at most `threads` threads (0: every core the process may use); the first
// error stops them and is returned. The netlist's elements are not used: a
// caller may free them once the circuit is built.
Status run_deck_analyses(Circuit &circuit, const Netlist &netlist, DeckDestination &destination, size_t threads = 0);

// One flag per analysis of the deck: whether any measurement is of its kind.
std::vector<bool> measured_analyses(const Netlist &netlist);

} // namespace ams

#endif
