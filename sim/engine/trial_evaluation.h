// One evaluation of a freshly elaborated instance in each mode, at a
// made-up point, with the guard items armed: a model that uses a pin,
// quantity or generic its interface file does not declare is named here,
// before any analysis, rather than giving a wrong result later.
#ifndef AMS_SIM_ENGINE_TRIAL_EVALUATION_H
#define AMS_SIM_ENGINE_TRIAL_EVALUATION_H

#include "common/expected.h"
#include "engine/circuit.h"
#include "plugins/record_guards.h"

namespace ams {

// The instance's flows, terms and quantity values are left for the first
// real evaluation to overwrite; messages the model sends are dropped.
Status trial_evaluation(Circuit &c, int index);

// A guard's use as an error at the instance, naming its interface file.
Error guard_use_error(const PluginInstance &pi, const GuardUse &use);

} // namespace ams

#endif
