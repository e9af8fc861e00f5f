/*
 * Checks each stepped parameter against two records in the netlist, the given parameters that were
 * hidden and those that went unused, and words a note at the .step line's name. Sources and
 * temperature are passed over. A step gets at most one note, and being hidden takes precedence
 * over being unused.
 */
#include "netlist/step_notes.h"

#include <algorithm>

#include "netlist/lexer.h"

namespace ams {

std::vector<std::string> step_notes(const Netlist &netlist, const StudyPlan &plan)
{
    std::vector<std::string> notes;
    for (size_t k = 0; k < plan.steps.size(); ++k) {
        const StepSweep &s = plan.steps[k];
        if (s.target != StepSweep::Target::Parameter)
            continue;
        const auto hidden = std::find_if(netlist.hidden_given.begin(), netlist.hidden_given.end(),
                                         [&](const auto &h) { return h.first == s.name; });
        if (hidden != netlist.hidden_given.end())
            notes.push_back(note_at(s.where, "stepped parameter " + s.name +
                                                 " is hidden by a subcircuit default of "
                                                 "the same name at " +
                                                 hidden->second.file.str() + ":" + std::to_string(hidden->second.line) +
                                                 ":" + std::to_string(hidden->second.column) +
                                                 " (pass it on the instance, " + s.name + "={" + s.name + "})"));
        // The tolerance functions' draws take the run number without naming it.
        const bool draws = static_cast<int>(k) == plan.run_step;
        // This list alone does not settle it: a stepped run can be missing from every expression
        // and still change the draws, so the step at plan.run_step gets no such note.
        const bool unused =
            std::find(netlist.unused_given.begin(), netlist.unused_given.end(), s.name) != netlist.unused_given.end();
        if (unused && !draws && hidden == netlist.hidden_given.end())
            notes.push_back(note_at(s.where, "stepped parameter " + s.name +
                                                 " is used by no expression, so every point is the same"));
    }
    return notes;
}

} // namespace ams
