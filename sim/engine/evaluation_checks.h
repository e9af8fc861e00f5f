// What the host checks after each evaluation of a plug-in instance, so a
// model that forgets part of its job is named instead of solved with zeros.
#ifndef AMS_SIM_ENGINE_EVALUATION_CHECKS_H
#define AMS_SIM_ENGINE_EVALUATION_CHECKS_H

#include <string>

#include "common/expected.h"
#include "engine/circuit.h"

namespace ams {

// Clears what the services record as handed over, before an evaluation.
void forget_given(PluginInstance &pi);

// An error at the instance naming the first pin whose flow the evaluation
// did not hand over (Set_Ipin_Real, or Set_Ipin_Complex when `ac`); `point`
// says where the run is.
Status check_flows_given(const PluginInstance &pi, const std::string &point, bool ac);

} // namespace ams

#endif
