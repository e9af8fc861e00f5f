// What the circuit temperature changes: the resistors' values through their
// temperature coefficients, and a note when it changes nothing.
#ifndef AMS_SIM_NETLIST_TEMPERATURE_H
#define AMS_SIM_NETLIST_TEMPERATURE_H

#include <string>
#include <vector>

#include "netlist/netlist.h"
#include "netlist/study_plan.h"

namespace ams {

// A resistor's value at the circuit temperature.
inline double resistance_at(const Element &e, const Options &o)
{
    const double dt = o.temp - o.tnom;
    if (e.tc1 == 0.0 && e.tc2 == 0.0)
        return e.value;
    return e.value * (1.0 + e.tc1 * dt + e.tc2 * dt * dt);
}

// A located note for a temperature set (.temp, .options temp=, .step temp)
// in a circuit where no element depends on it; none otherwise.
std::vector<std::string> unused_temperature_notes(const Netlist &netlist, const StudyPlan &plan);

} // namespace ams

#endif
