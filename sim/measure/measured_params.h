// .meas ... PARAM='expression': a value computed from the measurements made
// before it in the same analysis and the deck's parameters.
#ifndef AMS_SIM_MEASURE_MEASURED_PARAMS_H
#define AMS_SIM_MEASURE_MEASURED_PARAMS_H

#include <vector>

#include "measure/measurements.h"

namespace ams {

// Not made when a measurement it names was not made, or its expression
// fails (the reason says which).
MeasureResult measured_param(const Measurement &m, const std::vector<MeasureResult> &before);

} // namespace ams

#endif
