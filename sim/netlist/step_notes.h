// Notes on a study's .step lines that change nothing where the user meant
// them to: a parameter no expression uses, or one a subcircuit's default of
// the same name hides.
#ifndef AMS_SIM_NETLIST_STEP_NOTES_H
#define AMS_SIM_NETLIST_STEP_NOTES_H

#include <string>
#include <vector>

#include "netlist/netlist.h"
#include "netlist/study_plan.h"

namespace ams {

// `netlist`: the deck read at a point of the plan.
std::vector<std::string> step_notes(const Netlist &netlist, const StudyPlan &plan);

} // namespace ams

#endif
