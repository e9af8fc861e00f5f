/*
 * Warns when a temperature the deck sets changes no element, which is so when no resistor has a
 * nonzero tc1 or tc2.
 */
#include "netlist/temperature.h"

#include <algorithm>
#include <cstdio>

#include "netlist/lexer.h"

namespace ams {

std::vector<std::string> unused_temperature_notes(const Netlist &netlist, const StudyPlan &plan)
{
    // Nothing to say without a temperature the deck sets: no pass over the elements then.
    const bool steps_temperature = std::any_of(plan.steps.begin(), plan.steps.end(), [](const StepSweep &s) {
        return s.target == StepSweep::Target::Temperature;
    });
    if (!steps_temperature && netlist.temp_where.line <= 0)
        return {};
    // With both coefficients zero, resistance_at returns the plain value, so such a resistor does
    // not count as depending on temperature.
    const bool used = std::any_of(netlist.elements.begin(), netlist.elements.end(),
                                  [](const Element &e) { return e.type == 'R' && (e.tc1 != 0.0 || e.tc2 != 0.0); });
    if (used)
        return {};
    const char *why = "no element depends on the temperature, so it changes nothing (resistors take TC1= and TC2=)";
    std::vector<std::string> notes;
    for (const StepSweep &s : plan.steps)
        if (s.target == StepSweep::Target::Temperature)
            notes.push_back(note_at(s.where, std::string(".step temp: ") + why));
    // The deck-wide setting gets its note when no temperature step did: .temp with two temperature
    // steps yields two notes, not three.
    if (notes.empty() && netlist.temp_where.line > 0) {
        char degrees[32];
        std::snprintf(degrees, sizeof degrees, "%g", netlist.options.temp);
        notes.push_back(note_at(netlist.temp_where, std::string("temperature ") + degrees + " degC: " + why));
    }
    return notes;
}

} // namespace ams
