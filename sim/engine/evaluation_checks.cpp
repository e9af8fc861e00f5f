/*
 * Brackets one plug-in evaluation with flags: they are cleared beforehand, set by the host
 * services as values arrive, and the flow flags are read back afterwards.
 */
#include "engine/evaluation_checks.h"

#include <algorithm>

namespace ams {

void forget_given(PluginInstance &pi)
{
    std::fill(pi.flow_given.begin(), pi.flow_given.end(), 0);
    std::fill(pi.term_given.begin(), pi.term_given.end(), 0);
}

Status check_flows_given(const PluginInstance &pi, const std::string &point, bool ac)
{
    for (size_t p = 0; p < pi.flow_given.size(); ++p) {
        // The flag decides, not the number, so a flow explicitly set to 0.0 passes.
        if (pi.flow_given[p])
            continue;
        const std::string &pin = pi.model->interface.pins[p].name;
        const std::string where = point.empty() ? "" : " at " + point;
        // Pins are numbered from 1 in messages, so p = 0 is reported as pin 1.
        return Error{located(pi.where, pi.name + where + ": the model did not set the flow of pin " +
                                           std::to_string(p + 1) + " (" + pin + ") in its " +
                                           (ac ? "AC" : "real-mode") + " evaluation (" +
                                           (ac ? "Set_Ipin_Complex" : "Set_Ipin_Real") + " was not called for it)")};
    }
    return ok_status();
}

} // namespace ams
