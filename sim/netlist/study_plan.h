// What a deck asks of a study, found before any point is read: its .step
// lines, and the seed and run number that key the tolerance functions'
// draws (which are made while the deck is read, so they must be known
// first).
#ifndef AMS_SIM_NETLIST_STUDY_PLAN_H
#define AMS_SIM_NETLIST_STUDY_PLAN_H

#include <string>
#include <vector>

#include "common/expected.h"
#include "netlist/netlist_reader.h"
#include "netlist/step_lines.h"

namespace ams {

struct StudyPlan {
    std::vector<StepSweep> steps; // in deck order; the last varies fastest
    long long seed = 1;           // .options seed=
    // The run number: the value of the parameter `run` at each point when it
    // is stepped (run_step is its step), else its .param value, else 1.
    int run_step = -1;
    double fixed_run = 1.0;
};

// The .step lines are evaluated with the deck's top-level parameters; the
// .options lines with the stepped parameters at their first values.
Expected<StudyPlan> read_study_plan(const PreparedDeck &deck);

} // namespace ams

#endif
