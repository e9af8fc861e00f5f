// Elaboration of a plug-in instance: its entries run with the instance
// current, then each Jacobian location it reserved is tied to a matrix row
// (the pin's node) and columns (the unknowns its input is bound to), and a
// trial evaluation checks the model against its interface file.
#ifndef AMS_SIM_ENGINE_ELABORATE_H
#define AMS_SIM_ENGINE_ELABORATE_H

#include "engine/circuit.h"
#include "common/expected.h"

namespace ams {

Status elaborate_instance(Circuit &c, int index);

} // namespace ams

#endif
